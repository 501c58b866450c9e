// The steps of a piece load, in the order read_piece runs them. Steps that
// return int give 1 on success and 0 on failure (with score.failure set);
// the others succeed or stop the program.
#pragma once

#include "engine/score/rat.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

constexpr int MAX_REPEATS = 100;

// A jump in the printed measure numbers: measure `at` is printed `target`.
struct REPEAT {
  int32_t target = 0;
  int32_t at = 0;
};

struct REPEAT_LIST {
  int32_t num = 0;
  REPEAT repeat[MAX_REPEATS];
};

// Measures: ".info" (pickup), ".rpt", ".bar".
int read_info_pickup(const char* stem);
int read_repeats(const char* stem, REPEAT_LIST* repeats);
int read_bar_data(const char* stem, const REPEAT_LIST& repeats);

// ".tch" in any of its three formats.
int read_tempo_changes(const char* stem);

// ".solo" and ".acc" into the sevent and event lists.
int read_solo_file(const char* stem);
int read_accomp_file(const char* stem);

// Sorts an event list in the order notes are grouped in.
void sort_events(EVENT* events, int count);

void set_solo_events();
void set_measure_beats();

int build_accomp_notes();
int reduce_to_beats();
void name_accomp_notes();

void finish_solo_notes();
void mark_coincidences();
int attach_directives();
void solo_sounding_sets();
void trills_to_double_stops();
void report_doubled_notes();

// Annotations: ".xchg", the hand marks, the player's ".cue".
int read_exchange_points(const char* stem);
int read_hand_marks(const char* stem);
// Opens the hand marks in force: the player's ".hnd", else the piece's.
class PieceFile;
bool open_hand_marks(const char* stem, PieceFile* file, bool say_which);
// The accompaniment positions the exchange points will name (".xchg"
// "to_accomp", then the hand marks' "xchg_to_accomp" less their
// "remove_xchg"), so that reduce to beats keeps those notes.
int exchange_keepers(const char* stem, RAT* positions, int capacity);
int read_player_cues();

// Every solo note's meastime and tempo_change from the tempo list.
void set_solo_tempi();

void automatic_accomp_gates();
void automatic_solo_gates();

int make_voice_notes();
int read_velocities(const char* stem);

// The player's file `tag` + `extension`; empty text without a player.
struct PlayerPath {
  char text[1100];
  const char* c_str() const { return text; }
};
PlayerPath player_file(const char* extension);
