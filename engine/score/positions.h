// Score positions as text, and the measure that holds a position.
//
// Two text forms: the printed-number form used in every file and message
// ("12+1/4", "3+0/1(2)" for the second pass of a repeat, "1/8-pickup"), and
// the measure-index form of piece files ("12+1/4", "7-1/8"), which counts
// measures by index and knows no passes. Both read the loaded score's
// measure list.
#pragma once

#include "engine/score/rat.h"

// A position text small enough to live on the stack of a real-time thread.
struct PosText {
  char text[48];
  const char* c_str() const { return text; }
};

int measure_of(RAT r);
PosText pos_string(RAT r);
PosText pos_string_index(RAT r);

// 0/0 (and the "%s not found in measure list" line) when the printed
// measure does not exist; -1/0 for a pickup form with a zero denominator.
RAT pos_from_string(const char* text);

// Measure-index form. Malformed text stops the program.
RAT string2wholerat(const char* text);
float meas2score_pos(const char* text);

// "c4", "cs4", "ef4", ...; 120 is "~" and 124 is "~!".
PosText pitch_name(int pitch);
// pos_string(r) + "_" + pitch_name(p)
PosText note_tag(int pitch, RAT r);
