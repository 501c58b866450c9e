// The main window's rules, apart from drawing: which note is current, how
// a marker may move, what the keys do, which mix is heard and which mode
// may be entered. Plain functions on the plain state below; the window
// draws what they decide.
#pragma once

#include <string>

#include "engine/core/settings.h"
#include "engine/score/score_model.h"

enum MARKER_MODE { MARKERS_IN = 0, MARKERS_OUT = 1, MARKERS_IN_REST = 2 };

// The four output mixes, in the order of "parms.mix".
enum MIX_KIND { MIX_ACCOMP_ACCOMP = 0, MIX_SOLO_ACCOMP = 1, MIX_SOLO_MARKERS = 2, MIX_SOLO_SOLO = 3 };

constexpr int LISTEN_WINDOW_MIN = 10;
constexpr int LISTEN_WINDOW_MAX = 100;
// The mix track bars run 0..MIX_SCALE. The volume's bar spans the gains
// "parms.mix" can keep (0 to 2, both ends left out): position x 2 /
// MIX_SCALE, so unit gain sits in the middle.
constexpr int MIX_SCALE = 100;

struct TAKE_VIEW {
  const SOLO_NOTE* notes = nullptr;  // the score's solo notes: their frames and confirmed flags
  int num_notes = 0;
  // Notes of the view's own (the orchestra's onsets): markers move in
  // them, not in the score's solo notes. Null for a take.
  SOLO_NOTE* own_notes = nullptr;
  int num_frames = 0;  // of the loaded take; 0 without one
  bool take_loaded = false;
  int first = 0;   // the range's first and last solo notes
  int last = -1;
  int current = -1;  // first - 1: before the range's first note
  int marker_mode = MARKERS_IN;
  bool ensemble = false;  // the accompaniment mixed into playback
  bool playing = false;   // a take plays from the window
  bool live_mode = false;
  bool performing = false;  // a live performance runs
  bool busy = false;        // a performance or a realignment runs
  int inc_num = 0;          // 0: every note is visited
  int inc_den = 1;
  int listen_window = 50;
};

// Binds the view to the score's solo notes and the range's notes; a take
// with `frames` frames (0 for none) and every view setting reset as after
// a take is loaded: accompaniment out, markers in, rests unmarked,
// increment 0/1, not playing, before the range's first note.
void view_reset_for_take(TAKE_VIEW* v, int first, int last, int frames);

bool note_is_rest(const SOLO_NOTE& note);
// Whether stepping stops at `note`: not a rest (unless rests are marked),
// and on a multiple of the increment when it is set.
bool note_visited(const TAKE_VIEW& v, int note);

// Steps the current note by n notes, then on to the next visited note in
// that direction. False, nothing changed, when the step leaves the range or
// ends on a note that is not visited.
bool step_note(TAKE_VIEW* v, int n);

// Moves the current note's marker by n frames and confirms it. False,
// nothing changed, outside the range, outside the take's frames, or past a
// confirmed neighbour's marker. `old_frame` (may be null) gets the frame
// the marker left.
bool move_marker(TAKE_VIEW* v, int n, int* old_frame = nullptr);

// The marker placed where a straight line through up to ten earlier
// visited, marked notes (frame against score position) puts the current
// note; false with fewer than two such notes or when the move is refused.
bool estimate_marker(TAKE_VIEW* v, int* old_frame = nullptr);

// Clears the current note's confirmed flag; false outside the range.
bool undo_mark(TAKE_VIEW* v);

void change_listen_window(TAKE_VIEW* v, int delta);

// Ctrl+E: the current note becomes the range's last; false before the
// first note.
bool end_range_here(TAKE_VIEW* v);

// The last note of the range whose marker lies at or before `frame`;
// first - 1 when none does.
int note_at_frame(const TAKE_VIEW& v, int frame);
// The visited note of the range whose marker is nearest `frame`; first - 1
// when none is marked.
int note_nearest_frame(const TAKE_VIEW& v, int frame);
// The measure a position is printed in; 0 for a pickup, which comes
// before the first bar line.
int printed_measure_of(RAT pos);

// The range's first visited note in the measure printed `number` (its
// first pass); -1 when the range has none there.
int first_note_of_measure(const TAKE_VIEW& v, int number);

// The score position (whole notes) at `frame` of the take, between the
// range's marked notes on either side; the range's ends beyond them.
double position_at_frame(const TAKE_VIEW& v, int frame);

// Where playback from the current note begins: its frame, 0 before the
// first note.
int play_start_frame(const TAKE_VIEW& v);

// What a key does in the window.
enum KEY_EFFECT {
  KEY_IGNORED,
  KEY_REDRAW,          // the view changed; redraw and refresh the status
  KEY_PLAY,            // the window starts playing from the current note
  KEY_STOP,            // the window stops playing
  KEY_PAUSE,           // stop, then go to the note where playback stopped
  KEY_TO_STOPPED,      // go to the note where playback stopped
  KEY_STOP_PERFORMANCE,  // a live performance is asked to stop
};
// Applies the keyboard table to the view; what the window must do next.
// `ctrl` with "e" (or the control character 5) is Ctrl+E. Any key while a
// performance runs stops it and does nothing else.
KEY_EFFECT apply_key(TAKE_VIEW* v, int key, bool ctrl, int* old_frame = nullptr);

// Which of the four mixes is heard, and its caption in the Mix panel.
MIX_KIND mix_kind(const TAKE_VIEW& v);
std::string mix_description(MIX_KIND kind);  // "Output Mix of accomp/accomp", ...
// Balance and panning mean nothing for the live mix and the plain solo.
bool mix_balance_enabled(MIX_KIND kind);
// Track bar positions (0..MIX_SCALE) to the mix's values and back. The
// volume's track bar stops short of the values "parms.mix" cannot keep.
void set_mix_balance(MIX_KIND kind, int position);
void set_mix_pan(MIX_KIND kind, int position);
void set_mix_volume(MIX_KIND kind, int position);
int mix_balance_position(MIX_KIND kind);
int mix_pan_position(MIX_KIND kind);
int mix_volume_position(MIX_KIND kind);
constexpr int MIX_VOLUME_MIN_POSITION = 1;
constexpr int MIX_VOLUME_MAX_POSITION = MIX_SCALE - 1;

// Navigate mode needs a loaded take and no performance; live mode needs
// the piece's orchestra recording and nothing playing.
bool can_enter_navigate(const TAKE_VIEW& v);
bool can_enter_live(const TAKE_VIEW& v, bool orchestra_present);

// "showing all notes", "showing barlines", "showing multiples of %d/%d".
std::string increment_description(int num, int den);

// A position as a musician counts it: the printed bar (a second pass
// primed, 12'), the beat from 1 in the beat of the bar's meter (a dotted
// quarter in 6/8; a pickup counted as the end of a whole bar), and what
// is left past the beat as a fraction of it.
struct BAR_BEAT {
  int bar = 0;  // 0: the pickup
  int pass = 1;
  int beat = 1;
  RAT past_beat{0, 1};
};
BAR_BEAT bar_beat(RAT pos);
// The beat a bar is counted in, from its meter as written: a dotted quarter
// in 6/8, a half in 2/2, else the meter's note value. The measure's `beat`
// is the engine's tracking beat, which a slow piece subdivides; a musician
// does not count in it.
RAT counting_beat(const MEASURE& m);
// "bar 12, beat 2", "bar 12', beat 3 + 1/2", "pickup, beat 4".
std::string bar_beat_text(RAT pos);

// A pitch as a musician writes it: "C4", "F#5", "Bb3" (middle C is C4).
std::string pitch_text(int pitch);
// The pitches a solo note starts ("A4", "C#5 E5"), "rest" for a rest;
// `attacked_only` leaves out held pitches, and a note that starts none is "".
std::string chord_names(const SOUNDING& sounding, bool attacked_only);

// The status bar: the current note's position ("" before the first note),
// its frame ("unknown" when not found), and the status line
// " note(s) %s at pos %s (frame %d)".
std::string status_position(const TAKE_VIEW& v);
std::string status_frame(const TAKE_VIEW& v);
std::string status_line(const TAKE_VIEW& v);

// The marker colour bits: 1 blue, 2 green, 4 red. The current note green,
// every other red, a confirmed one adds blue.
int marker_colour_bits(const TAKE_VIEW& v, int note);
