// What a MIDI file says about a piece, in the piece files' terms: measures
// with an optional pickup, tempo changes, and the solo and accompaniment
// note events at exact positions in whole notes.
//
// Parts: in a format 1 file a part is a track (its chunk index, 0 first);
// in a format 0 file, whose one track holds every part, a part is a MIDI
// channel numbered 1 to 16.
//
// The pickup: a first bar that the time signatures make short, or a first
// bar whose first note comes after its downbeat (MIDI files often pad a
// pickup to a full bar with rests). In the second case the silent lead-in
// is dropped, so position 0 is the first note, as in the printed score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/score/rat.h"
#include "engine/import/midi_file.h"

struct PIECE_EVENT {
  RAT pos;
  int status = 0x90;  // 0x90 sounding note-on, 0x80 note-off
  int pitch = 0;
  int velocity = 0;
};

struct PIECE_TEMPO {
  RAT pos;
  double quarter_bpm = 120;  // quarter notes per minute
};

struct PIECE_LAYOUT {
  int solo_part = 0;
  std::vector<int> accomp_parts;
  int64_t lead_in_ticks = 0;  // dropped before position 0
  double lead_in_secs = 0;    // the same in the file's seconds: position 0's time in it
  int64_t ticks_per_whole = 0;
  RAT pickup{0, 1};
  std::vector<RAT> bars;    // lengths of measures 1, 2, ...
  std::vector<RAT> starts;  // where measures 1, 2, ... start, and the end
  // Each bar's length as its time signature writes it (6/8, not 3/4): the
  // loader finds the beat from the written numerator.
  std::vector<std::pair<int, int>> bar_meters;
  std::vector<PIECE_TEMPO> tempos;
  std::vector<PIECE_EVENT> solo, accomp;  // in the loader's sorting order
  int num_solo_notes = 0;
  int num_accomp_notes = 0;
};

// The part a note belongs to (see above).
int midi_note_part(const MIDI_FILE& midi, const MIDI_NOTE& note);
// The parts that hold notes, in increasing order.
std::vector<int> midi_parts_with_notes(const MIDI_FILE& midi);

// `accomp_parts` empty: every part with notes except the solo part. A part
// without notes, or the solo part among the accompaniment, stops.
PIECE_LAYOUT lay_out_piece(const MIDI_FILE& midi, int solo_part, std::vector<int> accomp_parts);

RAT tick_position(const PIECE_LAYOUT& layout, int64_t tick);
int64_t position_tick(const PIECE_LAYOUT& layout, RAT pos);

// The measure-index form of a position ("3+1/4", "1/8-pickup").
std::string position_text(const PIECE_LAYOUT& layout, RAT pos);
