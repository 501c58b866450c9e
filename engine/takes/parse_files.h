// A take's parse: where each solo note was found in its audio.
//
// ".times" (text): "start_pos = %s", "end_pos = %s", "firstnote = %d",
// "lastnote = %d", then one line per solo note of the range: name, onset
// frame ("%6.3f"), the hand-placed flag (older files have no flag column),
// then "accomp_on_speakers = %d". A take stopped early has only the two
// range lines. ".atm": name and onset in seconds per note, the attack as
// heard (within or just after its frame, which ".times" keeps).
//
// Every file is written whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The parse's fields of the score's solo notes (frame, onset_frame,
// onset_secs, fixed) change through the score's note_times.h.

// Writes the current take's ".times" and ".atm" from the solo notes of the
// range. A file that cannot be written stops the program ("couldn't open %s").
void write_parse();

// Reads the current take's ".times" into the score, leniently: sets the
// range from the file and places every note line whose name it finds in the
// range, skipping the others; each note the alignment placed then gets its
// attack's seconds back from ".atm", finer than its frame. 1 or 0.
int read_parse();

// Reads take `take_name`'s ".times" into the score, requiring one line per
// solo note from the file's firstnote to its lastnote, in order. A missing
// file or a wrong header stops the program; a name that differs from the
// score's gives 0 ("score inconsistent with parse file (2) %s --- parse
// again").
int read_parse_strict(const std::string& take_name, int* firstnote, int* lastnote);

// Onset values of a take's parse, indexed from `firstnote`.
struct PARSE_VALUES {
  int firstnote = 0;
  int lastnote = -1;
  std::vector<float> frames;  // frames[k - firstnote] for solo note k; -1 unplaced
};

// Like the strict reader, into `out` instead of the score; a missing file
// gives 0 ("couldn't find %s"), a disagreeing name 0 with message (1).
int read_parse_values(const std::string& take_name, PARSE_VALUES* out);
// The same for the parse file at `path`.
int read_parse_values_at(const std::string& path, PARSE_VALUES* out);

// For parses whose notes are named "solo_" + position: each line's value
// goes to the solo note at that position; notes between the first and the
// last line's positions that have no line get -1. 1, or 0 for a missing file.
int read_parse_by_position(const std::string& take_name, PARSE_VALUES* out);
