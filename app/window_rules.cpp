/*
 * Holds the window's editing rules for a TAKE_VIEW: which notes the cursor visits, where markers
 * (onset frames) may go, how keys map to effects, and conversions between frames, score positions,
 * bars and beats, plus the slider scales of the mix settings. Notes come from the score's solo
 * notes. Marker writes go to own_notes when that is set, otherwise through the score's placement
 * calls. The cursor runs from first - 1, meaning no note is selected, up to last. With no note
 * selected, most operations refuse.
 */
#include "app/window_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/clock.h"
#include "engine/score/note_times.h"
#include "engine/score/positions.h"
#include "engine/score/rat.h"

namespace {

bool in_range(const TAKE_VIEW& v, int note) { return note >= v.first && note <= v.last; }

int clamp(int x, int lo, int hi) { return std::max(lo, std::min(hi, x)); }

// Sets the marker, refusing what would leave the take or pass a confirmed
// neighbour.
bool place_marker(TAKE_VIEW* v, int frame, int* old_frame) {
  // Requires a selected note inside both the range and the note array, and a frame inside the
  // take.
  if (!in_range(*v, v->current) || v->current >= v->num_notes) return false;
  if (frame < 0 || frame > v->num_frames - 1) return false;
  // For example, fixed neighbours at frames 100 (before) and 200 (after) allow 101 to 199, and
  // refuse 100 or 200. Neighbours that are not fixed impose no limit.
  for (int j = v->first; j <= v->last && j < v->num_notes; ++j) {
    if (j == v->current || !v->notes[j].fixed) continue;
    if (j < v->current && v->notes[j].frame >= frame) return false;
    if (j > v->current && v->notes[j].frame <= frame) return false;
  }
  // Reports the frame before the change, so the caller can undo it.
  if (old_frame) *old_frame = v->notes[v->current].frame;
  if (v->own_notes) {
    SOLO_NOTE& note = v->own_notes[v->current];
    note.frame = frame;
    // In the view's own copy, the onset is exactly the frame and the note becomes fixed.
    note.onset_frame = static_cast<float>(frame);
    note.fixed = 1;
    return true;
  }
  // A hand correction is placed to the frame: its seconds are the frame's.
  place_solo_note(v->current, frame, static_cast<float>(frame), static_cast<float>(frames_to_secs(frame)));
  fix_solo_note(v->current, 1);
  return true;
}

}  // namespace

void view_reset_for_take(TAKE_VIEW* v, int first, int last, int frames) {
  v->notes = score.solo;
  v->own_notes = nullptr;
  v->num_notes = score.num_solo;
  // The range is clipped to the score, so with an empty score last ends up below first.
  v->first = std::max(0, first);
  v->last = std::min(last, score.num_solo - 1);
  v->num_frames = std::max(0, frames);
  v->take_loaded = frames > 0;
  v->ensemble = false;
  v->marker_mode = MARKERS_IN;
  v->inc_num = 0;
  v->inc_den = 1;
  v->playing = false;
  // The cursor starts before the range, with no note selected.
  v->current = v->first - 1;
}

bool note_is_rest(const SOLO_NOTE& note) { return note.sounding.num == 0; }

bool note_visited(const TAKE_VIEW& v, int note) {
  if (note < 0 || note >= v.num_notes) return false;
  const SOLO_NOTE& n = v.notes[note];
  // Rests are skipped unless rest markers are shown.
  if (note_is_rest(n) && v.marker_mode != MARKERS_IN_REST) return false;
  if (v.inc_num == 0) return true;
  // On a multiple of num/den: position x den / num is whole.
  RAT steps = rat_div(n.wholerat, rat_make(v.inc_num, v.inc_den));
  return steps.den == 1;
}

bool step_note(TAKE_VIEW* v, int n) {
  if (n == 0) return false;
  int target = v->current + n;
  // The target may be first - 1 (back to no note) but never beyond either end of the range.
  if (target > v->last || target < v->first - 1) return false;
  const int dir = n > 0 ? 1 : -1;
  // Slides past unvisited notes in the stepping direction, stopping at the edge of the range.
  while (target != v->first - 1 && !note_visited(*v, target)) {
    const int next = target + dir;
    if (next > v->last || next < v->first - 1) break;
    target = next;
  }
  // Landing on an unvisited note at the edge of the range refuses the step and leaves current
  // unchanged.
  if (target != v->first - 1 && !note_visited(*v, target)) return false;
  v->current = target;
  return true;
}

bool move_marker(TAKE_VIEW* v, int n, int* old_frame) {
  if (!in_range(*v, v->current) || v->current >= v->num_notes) return false;
  // Moves relative to the current frame; place_marker applies the take's limits and the limits set
  // by fixed neighbours.
  return place_marker(v, v->notes[v->current].frame + n, old_frame);
}

bool estimate_marker(TAKE_VIEW* v, int* old_frame) {
  if (!in_range(*v, v->current) || v->current >= v->num_notes) return false;
  constexpr int MAX_POINTS = 10;
  double pos[MAX_POINTS], frame[MAX_POINTS];
  int count = 0;
  // Walks back from the current note, collecting up to 10 visited notes that have a known frame.
  for (int j = v->current - 1; j >= v->first && count < MAX_POINTS; --j) {
    if (!note_visited(*v, j) || v->notes[j].frame <= 0) continue;
    pos[count] = rat_to_float(v->notes[j].wholerat);
    frame[count] = v->notes[j].frame;
    ++count;
  }
  // At least two points are needed to draw a line.
  if (count < 2) return false;
  double mean_pos = 0, mean_frame = 0;
  for (int k = 0; k < count; ++k) mean_pos += pos[k], mean_frame += frame[k];
  mean_pos /= count;
  mean_frame /= count;
  double sxx = 0, sxy = 0;
  for (int k = 0; k < count; ++k) {
    sxx += (pos[k] - mean_pos) * (pos[k] - mean_pos);
    sxy += (pos[k] - mean_pos) * (frame[k] - mean_frame);
  }
  if (sxx <= 0) return false;  // every note at one position: no line
  const double slope = sxy / sxx;
  const double at = rat_to_float(v->notes[v->current].wholerat);
  // A least-squares line from score position to frame. For example, positions 0 and 1 at frames
  // 100 and 300 give a slope of 200, so a note at 1.5 is estimated at frame 400.
  const double estimate = mean_frame + slope * (at - mean_pos);
  if (!std::isfinite(estimate)) return false;
  return place_marker(v, static_cast<int>(std::lround(estimate)), old_frame);
}

bool undo_mark(TAKE_VIEW* v) {
  if (!in_range(*v, v->current) || v->current >= v->num_notes) return false;
  // Undo only clears the fixed flag; the frame stays where it was.
  if (v->own_notes) v->own_notes[v->current].fixed = 0;
  else fix_solo_note(v->current, 0);
  return true;
}

void change_listen_window(TAKE_VIEW* v, int delta) {
  // Keeps the listening window between LISTEN_WINDOW_MIN and LISTEN_WINDOW_MAX.
  v->listen_window = clamp(v->listen_window + delta, LISTEN_WINDOW_MIN, LISTEN_WINDOW_MAX);
}

bool end_range_here(TAKE_VIEW* v) {
  // With no note selected (first - 1) the range end cannot be set.
  if (!in_range(*v, v->current)) return false;
  v->last = v->current;
  return true;
}

int note_at_frame(const TAKE_VIEW& v, int frame) {
  // Returns the last note in the range whose frame is set and not after the given frame, or first
  // - 1 when there is none.
  int found = v.first - 1;
  for (int j = v.first; j <= v.last && j < v.num_notes; ++j)
    if (v.notes[j].frame > 0 && v.notes[j].frame <= frame) found = j;
  return found;
}

int note_nearest_frame(const TAKE_VIEW& v, int frame) {
  int best = v.first - 1, distance = 0;
  for (int j = v.first; j <= v.last && j < v.num_notes; ++j) {
    if (v.notes[j].frame <= 0 || !note_visited(v, j)) continue;
    const int d = std::abs(v.notes[j].frame - frame);
    // Ties keep the earlier note, because the comparison is strict.
    if (best < v.first || d < distance) best = j, distance = d;
  }
  return best;
}

int printed_measure_of(RAT pos) {
  // Positions before the start of measure 1 give 0, meaning the pickup; so does a score with no
  // measures.
  if (score.num_measures < 1 || rat_cmp(pos, score.measure[1].start) < 0) return 0;
  return measure_of(pos);
}

int first_note_of_measure(const TAKE_VIEW& v, int number) {
  for (int j = v.first; j <= v.last && j < v.num_notes; ++j) {
    const int printed = printed_measure_of(v.notes[j].wholerat);
    if (printed == 0) continue;  // the pickup: measure 1 begins at its bar line
    const MEASURE& m = score.measure[printed];
    // Only a first pass (pass <= 1) matches, so a repeated bar is found where it is first played.
    if (m.number == number && m.pass <= 1 && note_visited(v, j)) return j;
  }
  return -1;
}

double position_at_frame(const TAKE_VIEW& v, int frame) {
  int before = -1, after = -1;
  for (int j = v.first; j <= v.last && j < v.num_notes; ++j) {
    if (v.notes[j].frame <= 0) continue;
    if (v.notes[j].frame <= frame) before = j;
    else if (after < 0) after = j;
  }
  // With no placed note in the range, returns the first note's time, or 0 when the range starts
  // past the notes.
  if (before < 0 && after < 0) return v.first < v.num_notes ? v.notes[v.first].time : 0;
  if (before < 0) return v.notes[after].time;
  if (after < 0) return v.notes[before].time;
  // Interpolates linearly between the nearest placed notes. For example, frames 100 and 200 at
  // times 2.0 and 3.0 put frame 150 at 2.5.
  const double f = double(frame - v.notes[before].frame) / (v.notes[after].frame - v.notes[before].frame);
  return v.notes[before].time + f * (v.notes[after].time - v.notes[before].time);
}

int play_start_frame(const TAKE_VIEW& v) {
  if (!in_range(v, v.current) || v.current >= v.num_notes) return 0;
  // A negative frame is treated as 0.
  return std::max(0, v.notes[v.current].frame);
}

KEY_EFFECT apply_key(TAKE_VIEW* v, int key, bool ctrl, int* old_frame) {
  // During a performance, any key stops it.
  if (v->performing) return KEY_STOP_PERFORMANCE;
  if (!v->take_loaded || v->busy) return KEY_IGNORED;
  // Ctrl+E, or the control character 5 that Ctrl+E produces, ends the range at the current note.
  if ((ctrl && (key == 'e' || key == 'E')) || key == 5)
    return end_range_here(v) ? KEY_REDRAW : KEY_IGNORED;
  // All other Ctrl combinations are ignored.
  if (ctrl) return KEY_IGNORED;
  auto redraw_if = [](bool changed) { return changed ? KEY_REDRAW : KEY_IGNORED; };
  switch (key) {
    // p starts playback only when the take is not already playing.
    case 'p': return v->playing ? KEY_IGNORED : KEY_PLAY;
    case 'q':
    case 's':  // the stop button's hint names "s"
      return KEY_STOP;
    case 'w': return KEY_PAUSE;
    case 'e': return KEY_TO_STOPPED;
    // Stepping and marking wait while the take plays.
    case 'f': return v->playing ? KEY_IGNORED : redraw_if(step_note(v, 1));
    case 'b': return v->playing ? KEY_IGNORED : redraw_if(step_note(v, -1));
    case 'F': return v->playing ? KEY_IGNORED : redraw_if(step_note(v, 10));
    case 'B': return v->playing ? KEY_IGNORED : redraw_if(step_note(v, -10));
    case 'r': return v->playing ? KEY_IGNORED : redraw_if(move_marker(v, 1, old_frame));
    case 'l': return v->playing ? KEY_IGNORED : redraw_if(move_marker(v, -1, old_frame));
    case 'R': return v->playing ? KEY_IGNORED : redraw_if(move_marker(v, 50, old_frame));
    case 'L': return v->playing ? KEY_IGNORED : redraw_if(move_marker(v, -50, old_frame));
    case 'u': return v->playing ? KEY_IGNORED : redraw_if(undo_mark(v));
    case 'x': return v->playing ? KEY_IGNORED : redraw_if(estimate_marker(v, old_frame));
    // The listening window can be changed even while the take plays.
    case '+': change_listen_window(v, 1); return KEY_REDRAW;
    case '-': change_listen_window(v, -1); return KEY_REDRAW;
    default: return KEY_IGNORED;
  }
}

MIX_KIND mix_kind(const TAKE_VIEW& v) {
  // Precedence is live, then ensemble, then markers, then the soloist alone.
  if (v.live_mode) return MIX_ACCOMP_ACCOMP;
  if (v.ensemble) return MIX_SOLO_ACCOMP;
  if (v.marker_mode != MARKERS_OUT) return MIX_SOLO_MARKERS;
  return MIX_SOLO_SOLO;
}

std::string mix_description(MIX_KIND kind) {
  return std::string("Output Mix of ") + mix_mode_names[kind];
}

bool mix_balance_enabled(MIX_KIND kind) {
  return kind != MIX_ACCOMP_ACCOMP && kind != MIX_SOLO_SOLO;
}

void set_mix_balance(MIX_KIND kind, int position) {
  // A slider position from 0 to MIX_SCALE maps to a value from 0 to 1.
  settings.mix[kind].balance = clamp(position, 0, MIX_SCALE) / float(MIX_SCALE);
}
void set_mix_pan(MIX_KIND kind, int position) {
  settings.mix[kind].pan = clamp(position, 0, MIX_SCALE) / float(MIX_SCALE);
}
void set_mix_volume(MIX_KIND kind, int position) {
  position = clamp(position, MIX_VOLUME_MIN_POSITION, MIX_VOLUME_MAX_POSITION);
  // A position of MIX_SCALE / 2 gives volume 1.0, and MIX_SCALE gives 2.0.
  settings.mix[kind].volume = position * 2.0f / MIX_SCALE;
}
int mix_balance_position(MIX_KIND kind) {
  return static_cast<int>(std::lround(settings.mix[kind].balance * MIX_SCALE));
}
int mix_pan_position(MIX_KIND kind) {
  return static_cast<int>(std::lround(settings.mix[kind].pan * MIX_SCALE));
}
int mix_volume_position(MIX_KIND kind) {
  // The inverse of set_mix_volume, clamped to the slider's limits.
  return clamp(static_cast<int>(std::lround(settings.mix[kind].volume * MIX_SCALE / 2.0f)),
               MIX_VOLUME_MIN_POSITION, MIX_VOLUME_MAX_POSITION);
}

bool can_enter_navigate(const TAKE_VIEW& v) { return v.take_loaded && !v.performing && !v.busy; }

bool can_enter_live(const TAKE_VIEW& v, bool orchestra_present) {
  // Unlike navigation, live mode needs the orchestra but not a loaded take.
  return orchestra_present && !v.playing && !v.busy;
}

std::string increment_description(int num, int den) {
  if (num == 0) return "showing all notes";
  // An increment equal to 1 counts as bar lines.
  if (num == den) return "showing barlines";
  char text[64];
  std::snprintf(text, sizeof text, "showing multiples of %d/%d", num, den);
  return text;
}

RAT counting_beat(const MEASURE& m) {
  const int64_t num = m.length.num, den = m.length.den;
  // A length with a non-positive numerator or a denominator below 2 counts in quarters.
  if (num <= 0 || den < 2) return rat_make(1, 4);  // a bar's length alone: count quarters
  // A length of 6 over 8 counts in beats of 3/8, and 12 over 16 in beats of 3/16. A length of 3
  // over 8 fails num > 3 and counts in eighths.
  if (num > 3 && num % 3 == 0 && den >= 8) return rat_make(3, den);
  return rat_make(1, den);
}

BAR_BEAT bar_beat(RAT pos) {
  BAR_BEAT b;
  if (score.num_measures < 1) return b;
  const int m = printed_measure_of(pos);
  // A pickup is the end of a whole bar of measure 1's meter.
  const MEASURE& bar = score.measure[m == 0 ? 1 : m];
  // A pickup is counted back from the end of a full bar before measure 1. For example, in 4/4 with
  // measure 1 starting at 1/4, a note at 0 is 1 - 1/4 = 3/4 into the bar, which is 3 beats, so it
  // falls on beat 4.
  RAT into = m == 0 ? rat_sub(bar.length, rat_sub(bar.start, pos)) : rat_sub(pos, bar.start);
  // A negative offset is clamped to the start of the bar.
  if (rat_cmp(into, rat_make(0, 1)) < 0) into = rat_make(0, 1);
  const RAT beat = counting_beat(bar);
  const RAT beats = rat_div(into, beat);  // beats into the bar
  // Integer division of the rational gives the whole beats; the remainder becomes past_beat.
  const int whole = beats.num / beats.den;
  b.bar = m == 0 ? 0 : bar.number;
  b.pass = m == 0 ? 1 : bar.pass;
  b.beat = whole + 1;
  b.past_beat = rat_sub(beats, rat_make(whole, 1));
  return b;
}

std::string bar_beat_text(RAT pos) {
  const BAR_BEAT b = bar_beat(pos);
  // A second or later pass is marked with a prime.
  std::string text = b.bar == 0 ? "pickup" : "bar " + std::to_string(b.bar) + (b.pass > 1 ? "'" : "");
  text += ", beat " + std::to_string(b.beat);
  if (b.past_beat.num != 0) text += " + " + std::to_string(b.past_beat.num) + "/" + std::to_string(b.past_beat.den);
  return text;
}

std::string pitch_text(int pitch) {
  static const char* const NAMES[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
  if (pitch < 0 || pitch > 127) return "?";
  // The octave is pitch / 12 - 1, so 60 is C4 and 69 is A4.
  return std::string(NAMES[pitch % 12]) + std::to_string(pitch / 12 - 1);
}

std::string chord_names(const SOUNDING& sounding, bool attacked_only) {
  // With nothing sounding, returns "rest", or "" when only attacked pitches were asked for.
  if (sounding.num == 0) return attacked_only ? "" : "rest";
  std::string names;
  for (int k = 0; k < sounding.num; ++k) {
    if (attacked_only && !sounding.attacked[k]) continue;
    if (!names.empty()) names += " ";
    names += pitch_text(sounding.pitch[k]);
  }
  return names;
}

std::string status_position(const TAKE_VIEW& v) {
  if (!in_range(v, v.current) || v.current >= v.num_notes) return "";
  const RAT pos = v.notes[v.current].wholerat;
  return bar_beat_text(pos) + "  (" + pos_string(pos).c_str() + ")";
}

std::string status_frame(const TAKE_VIEW& v) {
  if (!in_range(v, v.current) || v.current >= v.num_notes) return "";
  const int frame = v.notes[v.current].frame;
  // Frame 0 means the note has not been placed.
  return frame == 0 ? std::string("unknown") : std::to_string(frame);
}

std::string status_line(const TAKE_VIEW& v) {
  if (!in_range(v, v.current) || v.current >= v.num_notes) return "";
  const SOLO_NOTE& note = v.notes[v.current];
  std::string pitches = chord_names(note.sounding, true);
  // A note that sounds but attacks nothing is shown as "(held)".
  if (pitches.empty()) pitches = note_is_rest(note) ? "rest" : "(held)";
  char text[256];
  std::snprintf(text, sizeof text, " note(s) %s at pos %s (frame %d)", pitches.c_str(),
                pos_string(note.wholerat).c_str(), note.frame);
  return text;
}

int marker_colour_bits(const TAKE_VIEW& v, int note) {
  // The current note gets 2 and any other note gets 4; a fixed note adds 1, so a fixed current
  // note is 3.
  int bits = note == v.current ? 2 : 4;
  if (note >= 0 && note < v.num_notes && v.notes[note].fixed) bits |= 1;
  return bits;
}
