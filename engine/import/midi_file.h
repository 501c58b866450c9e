// A small Standard MIDI File reader for importing pieces.
//
// Formats 0 and 1, metrical (ticks per quarter) time only. Keeps what a
// piece needs: the notes of each track (note-ons paired with their
// note-offs), the tempo map, the time signatures and the track names.
// Controllers, sysex and the other meta events are skipped by their
// stated lengths. Every read is bounds-checked: a truncated or malformed
// file stops with "<file>: byte <offset>: <what is wrong>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MIDI_NOTE {
  int track = 0;    // chunk index in the file, 0 first
  int channel = 0;  // 0 to 15
  int pitch = 0;
  int velocity = 0;
  int64_t on_tick = 0;
  int64_t off_tick = 0;  // the track's end when the note is never released
};

struct MIDI_TEMPO {
  int64_t tick = 0;
  int32_t usecs_per_quarter = 500000;
};

struct MIDI_TIME_SIG {
  int64_t tick = 0;
  int num = 4;
  int den = 4;  // the note value itself (4, 8, ...), not its power of two
};

struct MIDI_FILE {
  std::string path;
  int format = 0;
  int division = 0;  // ticks per quarter note
  int num_tracks = 0;
  std::vector<std::string> track_names;  // one per track, "" when unnamed
  std::vector<MIDI_NOTE> notes;          // by on_tick, then track, then pitch
  std::vector<MIDI_TEMPO> tempos;        // by tick; always one at tick 0
  std::vector<MIDI_TIME_SIG> time_sigs;  // by tick; always one at tick 0
  int64_t end_tick = 0;                  // the latest event of any track
  int dropped_notes = 0;                 // released at the tick they began
  // The instrument of each part (track, or channel 1 to 16 in a format 0
  // file) as its first program change names it.
  std::map<int, std::string> part_instruments;
};

MIDI_FILE read_midi_file(const std::string& path);
// `name` is the file name that messages carry.
MIDI_FILE parse_midi_bytes(const std::string& name, const uint8_t* bytes, size_t size);

// Seconds from the start of the file to `tick`, through the tempo map.
double midi_tick_seconds(const MIDI_FILE& midi, int64_t tick);
