// The score model: measures, solo and accompaniment notes, the event lists
// and the marks of the one loaded piece.
//
// Fixed-capacity tables, filled by the piece loader in a fixed order
// (measures, events, notes, marks) and emptied by score_reset() before each
// load. Listening and playback add their own fields to SOLO_NOTE and
// ACCOMP_NOTE; between loads only those fields change.
#pragma once

#include <cstdint>

#include "engine/score/rat.h"

constexpr int MAX_MEASURES = 2000;        // including index 0 and the closing entry
constexpr int MAX_EVENTS = 40000;         // each of the event and sevent lists
constexpr int MAX_SOLO_NOTES = 5000;
constexpr int MAX_ACCOMP_NOTES = 15000;
constexpr int MAX_ACCOMP_VOICE_NOTES = 15000;
constexpr int MAX_MARKS = 200;
constexpr int MAX_ACCOMP_DIRS = 500;
constexpr int MAX_SOUNDING_NOTES = 15;
constexpr int SCORE_TEXT = 500;           // paths and tags
constexpr int MAX_TEMPO_CHANGES = 200;

struct MEASURE {
  RAT start;
  RAT length;
  RAT beat{0, 0};  // a zero denominator means "unknown"
  float start_time = 0;
  int32_t number = 0;  // the printed number; repeats reuse numbers
  int32_t pass = 1;    // 1 for the first pass through a repeated measure
};

// Note-on with velocity > 0.
inline bool is_sounding_note_on(uint8_t status, uint8_t velocity) {
  return (status & 0xF0) == 0x90 && velocity > 0;
}

struct EVENT {
  int32_t type = 2;
  int32_t extra = 0;     // solo events: the solo file's extra value
  uint8_t data1 = 0;     // pitch, or controller number
  uint8_t status = 0;    // 0x90 note on, 0x80 note off, 0xB0 controller
  uint8_t data2 = 0;     // velocity, or controller value
  float time = 0;        // whole notes
  int32_t note = -1;     // its ACCOMP_VOICE_NOTE, or -1
  RAT wholerat;
};

struct SOUNDING {
  int32_t num = 0;
  int32_t pitch[MAX_SOUNDING_NOTES] = {};
  int32_t velocity[MAX_SOUNDING_NOTES] = {};
  int32_t attacked[MAX_SOUNDING_NOTES] = {};   // 1 when it starts at this onset
  int32_t alt_pitch[MAX_SOUNDING_NOTES] = {};  // a trill's other pitch, else 0
};

struct SOLO_NOTE {
  float time = 0;          // whole notes
  float length = 0;        // whole notes to the next solo note; 0 for the last
  int32_t pitch = 0;       // unused by piece files: see `sounding`
  int32_t trill_pitch = 0; // upper pitch of a trill; non-zero marks a trill
  float obs_var_scale = 1; // +inf for a rest, 10 for a marked rest, 1 sounding
  int32_t cue = 0;         // 1 the soloist's cue, 2 an accompaniment cue
  int32_t xchg = 0;        // control passes to the soloist here
  int32_t piece_xchg = 0;  // the piece's ".xchg" puts an exchange here
  int32_t rhythmic_rest = 0;
  int32_t trigger = 0;
  int32_t tempo_change = 0;  // the next solo note has a different meastime
  float meastime = 0;        // seconds per whole note in force here
  char name[124] = {};       // "solo_" + position string
  RAT wholerat;
  int32_t num_events = 0;
  int32_t events = 0;        // index of its first event in the sevent list
  SOUNDING sounding;
  int32_t gate = -1;         // accompaniment note that must sound first, or -1

  // The take's parse places them (note_times.h).
  float onset_frame = 0;     // analysis frames of the take (32 ms each)
  int32_t frame = 0;         // onset_frame rounded; 0 means not parsed
  float onset_secs = 0;
  int32_t fixed = 0;         // 1 when placed by hand; alignment keeps it

  // --- Listening: the online detection of this note ---
  float online_onset_tokens = 0;  // +inf when given up after the lookback
  float online_onset_secs = 0;
  int32_t detect_lag = 0;         // tokens from the onset to its detection
  int32_t detect_token = 0;       // the token whose step detected it
  float detect_clock = 0;         // the performance clock then, seconds
  float onset_std_secs = 0;       // 10.05 when given up
  int32_t heard = 0;              // reported to prediction as heard
};

struct ACCOMP_NOTE {
  RAT wholerat;
  float time = 0;
  float length = 0;          // whole notes to the next accompaniment note
  char name[64] = {};        // "atm_" + position string
  char node_name[64] = {};   // its belief-network node
  int32_t on_solo = 0;       // a solo note starts at the same position
  int32_t cue = 0;
  int32_t xchg = 0;          // control passes to the accompaniment here
  int32_t piece_xchg = 0;    // the piece's ".xchg" puts an exchange here
  int32_t gate = -1;         // solo note that must be detected first, or -1
  int32_t removable = 0;     // shares its beat with both neighbours
  int32_t num_events = 0;
  int32_t events = 0;        // index of its first event in the event list

  // Times in seconds: in the orchestra recording (the piece's parse), when
  // prediction wants it to sound, and when it was played (in a performance,
  // or in the take's ".acc"), on the output time line.
  float orchestra_time = 0;
  int32_t orchestra_flag = 0;  // kept with the piece's parse, not interpreted
  float target_time = 0;
  float played_time = 0;

  // (Its target_time is +infinity while prediction has no finite time.)
};

struct ACCOMP_VOICE_NOTE {
  int32_t pitch = 0;
  float time = 0;
  char tag[64] = {};         // note_tag(pitch, wholerat)
  int32_t event = -1;        // its note-on in the event list
  RAT wholerat;
};

struct MARK {
  float time = 0;
  RAT wholerat;
  char name[20] = {};
};

struct MARK_LIST {
  int32_t num = 0;
  MARK mark[MAX_MARKS];
};

struct ACCOMP_DIR {
  float time = 0;
  RAT wholerat;
  char name[100] = {};
  int32_t num_values = 0;
  float values[5] = {};
};

// One entry of the tempo list, which is kept sorted by position.
struct TEMPO_CHANGE {
  RAT wholerat;        // where the tempo starts
  float meastime = 0;  // seconds per whole note from here on
  RAT beat;            // the beat the tempo was given in
  int32_t bpm = 0;     // beats per minute, rounded
  int32_t flag = 0;    // kept and written back, not interpreted here
  int32_t from_piece = 0;  // the piece's ".tch" has a change here
};

constexpr int MAX_HAND_MARKS = 200;

// One line of a ".hnd": an action at a position. Cues and exchanges live
// on as note flags and tempo settings in the tempo list; the marks that no
// flag can give back (gates at the position the file named, rhythmic
// rests, the removal of a piece's tempo change) are kept as read.
struct HAND_MARK {
  char name[20] = {};  // "cue", "accomp_cue", "xchg_to_solo", "xchg_to_accomp", "set_tempo",
                       // "solo_gate", "accomp_gate", "rhythmic_rest", "remove_xchg", "remove_tempo"
  RAT wholerat;
  RAT beat;           // set_tempo only
  float bpm = 0;      // set_tempo only
};

struct SCORE {
  char full_path[SCORE_TEXT] = {};
  char score_folder[SCORE_TEXT] = {};
  char score_tag[SCORE_TEXT] = {};
  char piece_tag[SCORE_TEXT] = {};

  float meastime = 0;  // the piece loader leaves it 0

  int32_t num_solo = 0;
  SOLO_NOTE solo[MAX_SOLO_NOTES];

  int32_t num_accomp = 0;
  ACCOMP_NOTE accomp[MAX_ACCOMP_NOTES];

  int32_t num_voice_notes = 0;
  ACCOMP_VOICE_NOTE voice_note[MAX_ACCOMP_VOICE_NOTES];

  int32_t num_events = 0;
  EVENT event[MAX_EVENTS];
  int32_t num_sevents = 0;
  EVENT sevent[MAX_EVENTS];

  int32_t num_measures = 0;
  MEASURE measure[MAX_MEASURES];  // indexed from 1; num_measures + 1 closes
  RAT pickup;

  MARK_LIST marks;  // "cue", "sxchg", "axchg"
  MARK_LIST waits;  // "wait"

  int32_t num_dirs = 0;
  ACCOMP_DIR dir[MAX_ACCOMP_DIRS];

  int32_t num_tempo = 0;
  TEMPO_CHANGE tempo[MAX_TEMPO_CHANGES];

  // The marks of the ".hnd" in force that no note flag or tempo keeps.
  int32_t num_hand_kept = 0;
  HAND_MARK hand_kept[MAX_HAND_MARKS];

  // The player's own copy of the piece's marks (".hnd", ".cue"); empty when
  // the piece was loaded without a player.
  char player_folder[SCORE_TEXT] = {};
  // Accompaniment notes as built, before reduce to beats dropped any.
  int32_t num_accomp_built = 0;
  // Why the last load failed, for callers that show it.
  char failure[SCORE_TEXT] = {};
};

// The one score of the loaded piece, to read: only the score library's
// functions change it.
extern const SCORE& score;

// Empties the model, as before a piece load.
void score_reset();

// Appends to the event (accompaniment) and sevent (solo) lists; a float
// position that disagrees with num/den by more than 0.001, or a list that
// becomes full, stops the program.
void add_event(int type, int status, int data1, float time, int data2, int num, int den);
void add_sevent(int type, int status, int data1, float time, int data2, int num, int den,
                    int extra);

void add_float_list(int num, int den, float time, const char* name, MARK_LIST* list);
