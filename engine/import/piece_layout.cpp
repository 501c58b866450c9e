/*
 * Lays a MIDI_FILE out as a piece. It checks and picks the solo and accompaniment parts: tracks,
 * or channels plus one in format 0. It cuts time into bars from the time signatures and detects a
 * pickup or a lead-in. Tempos and notes are then turned into rational positions in whole notes,
 * counted from the start of the pickup. tick_position and position_tick convert between ticks and
 * positions through lead_in_ticks and ticks_per_whole, and position_text names a position by its
 * measure.
 */
#include "engine/import/piece_layout.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/stop.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"

namespace {

// Gives "none" for an empty list, for use in error messages.
std::string list_text(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += (s.empty() ? "" : ", ") + std::to_string(x);
  return s.empty() ? "none" : s;
}

bool contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Note-offs before note-ons at one position (the loader's order), then by pitch.
int kind_rank(const PIECE_EVENT& e) { return e.status == 0x90 ? 3 : 2; }

// Sorted by position, then note-offs (0x80) before note-ons (0x90), then pitch. The stable sort
// keeps the input order among equal events.
void sort_events(std::vector<PIECE_EVENT>& events) {
  std::stable_sort(events.begin(), events.end(), [](const PIECE_EVENT& a, const PIECE_EVENT& b) {
    int c = rat_cmp(a.pos, b.pos);
    if (c != 0) return c < 0;
    if (kind_rank(a) != kind_rank(b)) return kind_rank(a) < kind_rank(b);
    return a.pitch < b.pitch;
  });
}

// With division 480, ticks_per_whole is 1920, so 960 ticks gives the fraction 960/1920, half a
// whole note.
RAT whole_notes(const PIECE_LAYOUT& l, int64_t ticks) { return rat_make(ticks, l.ticks_per_whole); }

// Bars from tick 0 to `end_tick`, in whole notes; a time signature that
// changes inside a bar cuts it short.
std::vector<RAT> bars_from_time_signatures(const MIDI_FILE& midi, const PIECE_LAYOUT& l,
                                           int64_t end_tick,
                                           std::vector<std::pair<int, int>>* meters) {
  // Reads midi.time_sigs[0], so at least one time signature is needed. An end_tick of 0 gives no
  // bars.
  std::vector<RAT> bars;
  RAT pos{0, 1};
  RAT end = whole_notes(l, end_tick);
  size_t sig = 0;
  while (rat_cmp(pos, end) < 0) {
    // Moves to the last signature starting at or before the bar's start.
    while (sig + 1 < midi.time_sigs.size() &&
           rat_cmp(whole_notes(l, midi.time_sigs[sig + 1].tick), pos) <= 0)
      ++sig;
    std::pair<int, int> meter{midi.time_sigs[sig].num, midi.time_sigs[sig].den};
    // A bar lasts one meter's worth of whole notes, so 3/4 gives 3/4.
    RAT bar_end = rat_add(pos, rat_make(meter.first, meter.second));
    if (sig + 1 < midi.time_sigs.size()) {
      RAT next_sig = whole_notes(l, midi.time_sigs[sig + 1].tick);
      if (rat_cmp(next_sig, bar_end) < 0) bar_end = next_sig;
    }
    bars.push_back(rat_sub(bar_end, pos));
    // A bar cut short takes its own length as its meter.
    if (rat_cmp(bars.back(), rat_make(meter.first, meter.second)) != 0)
      meter = {bars.back().num, bars.back().den};
    meters->push_back(meter);
    pos = bar_end;
    // Stops once the bar count exceeds MAX_MEASURES - 2.
    if (bars.size() > MAX_MEASURES - 2)
      stop_program("%s: more than %d measures", midi.path.c_str(), MAX_MEASURES - 2);
  }
  return bars;
}

}  // namespace

// In format 0, parts are channels counted from 1, so part numbers start at 1 as track numbers do.
int midi_note_part(const MIDI_FILE& midi, const MIDI_NOTE& note) {
  return midi.format == 0 ? note.channel + 1 : note.track;
}

// Gives the distinct parts that have notes, in ascending order.
std::vector<int> midi_parts_with_notes(const MIDI_FILE& midi) {
  std::vector<int> parts;
  for (const MIDI_NOTE& n : midi.notes)
    if (!contains(parts, midi_note_part(midi, n))) parts.push_back(midi_note_part(midi, n));
  std::sort(parts.begin(), parts.end());
  return parts;
}

// Ticks inside the lead-in clamp to position 0. With a lead-in of 480 and 1920 ticks per whole,
// tick 2400 gives 1920/1920, one whole note.
RAT tick_position(const PIECE_LAYOUT& l, int64_t tick) {
  return whole_notes(l, std::max<int64_t>(0, tick - l.lead_in_ticks));
}

// Inverse of tick_position for positions from 0 on; the division truncates.
int64_t position_tick(const PIECE_LAYOUT& l, RAT pos) {
  return l.lead_in_ticks + int64_t{pos.num} * l.ticks_per_whole / pos.den;
}

// Before the pickup ends, a position is named by its distance to the first bar: pickup 1/4 at
// position 0 gives "1/4-pickup". Otherwise it is "measure+offset". With pickup 1/4 and whole-note
// bars, starts are 1/4, 5/4 and 9/4, so position 3/2 gives "2+1/4".
std::string position_text(const PIECE_LAYOUT& l, RAT pos) {
  char text[64];
  if (rat_cmp(pos, l.pickup) < 0) {
    RAT before = rat_sub(l.pickup, pos);
    std::snprintf(text, sizeof text, "%d/%d-pickup", before.num, before.den);
    return text;
  }
  // The last measure start at or before pos; the end belongs to the last measure.
  auto after = std::upper_bound(l.starts.begin(), l.starts.end() - 1, pos,
                                [](RAT a, RAT b) { return rat_cmp(a, b) < 0; });
  size_t m = static_cast<size_t>(after - l.starts.begin()) - 1;
  RAT offset = rat_sub(pos, l.starts[m]);
  std::snprintf(text, sizeof text, "%zu+%d/%d", m + 1, offset.num, offset.den);
  return text;
}

// With an empty accomp_parts, every part with notes other than the solo becomes accompaniment.
// Each chosen part must have notes and differ from the solo.
PIECE_LAYOUT lay_out_piece(const MIDI_FILE& midi, int solo_part, std::vector<int> accomp_parts) {
  PIECE_LAYOUT l;
  std::vector<int> with_notes = midi_parts_with_notes(midi);
  const char* part_word = midi.format == 0 ? "channel" : "track";
  if (!contains(with_notes, solo_part))
    stop_program("%s: solo %s %d has no notes (%ss with notes: %s)", midi.path.c_str(), part_word,
                 solo_part, part_word, list_text(with_notes).c_str());
  if (accomp_parts.empty())
    for (int p : with_notes)
      if (p != solo_part) accomp_parts.push_back(p);
  for (int p : accomp_parts) {
    if (p == solo_part)
      stop_program("%s: %s %d cannot be both solo and accompaniment", midi.path.c_str(), part_word,
                   p);
    if (!contains(with_notes, p))
      stop_program("%s: accompaniment %s %d has no notes (%ss with notes: %s)", midi.path.c_str(),
                   part_word, p, part_word, list_text(with_notes).c_str());
  }
  if (accomp_parts.empty())
    stop_program("%s: no accompaniment: the solo %s is the only one with notes", midi.path.c_str(),
                 part_word);
  l.solo_part = solo_part;
  l.accomp_parts = accomp_parts;
  // Ticks per whole note are four times the MIDI division, which counts ticks per quarter.
  l.ticks_per_whole = int64_t{4} * midi.division;

  std::vector<const MIDI_NOTE*> used;
  int64_t first_on = -1, last_off = 0;
  for (const MIDI_NOTE& n : midi.notes) {
    int part = midi_note_part(midi, n);
    if (part != solo_part && !contains(accomp_parts, part)) continue;
    used.push_back(&n);
    if (first_on < 0 || n.on_tick < first_on) first_on = n.on_tick;
    last_off = std::max(last_off, n.off_tick);
  }

  std::vector<std::pair<int, int>> meters;
  // Bars run to the last note-off of the chosen parts only.
  std::vector<RAT> bars = bars_from_time_signatures(midi, l, last_off, &meters);
  RAT first_note = whole_notes(l, first_on);
  RAT full_first = rat_make(midi.time_sigs[0].num, midi.time_sigs[0].den);
  // A first bar cut short by a time signature, or one bar of its own
  // meter shorter than the bars that follow, is a pickup.
  bool own_meter =
      midi.time_sigs.size() > 1 && rat_cmp(whole_notes(l, midi.time_sigs[1].tick), bars[0]) == 0;
  // A first bar cut short by the second signature, or cut by it exactly and shorter than the next
  // bar, becomes the pickup. A single-bar piece never gets one.
  if (bars.size() > 1 &&
      (rat_cmp(bars[0], full_first) < 0 || (own_meter && rat_cmp(bars[0], bars[1]) < 0))) {
    l.pickup = bars[0];
    bars.erase(bars.begin());
    meters.erase(meters.begin());
  } else if (bars.size() > 1 && first_on > 0 && rat_cmp(first_note, bars[0]) < 0) {
    l.lead_in_ticks = first_on;
    l.pickup = rat_sub(bars[0], first_note);
    bars.erase(bars.begin());
    meters.erase(meters.begin());
  }
  l.lead_in_secs = midi_tick_seconds(midi, l.lead_in_ticks);
  l.bars = bars;
  l.bar_meters = meters;
  // starts[0] is the pickup, and each later entry adds one bar, so the last entry is the piece's
  // end.
  l.starts.push_back(l.pickup);
  for (RAT b : bars) l.starts.push_back(rat_add(l.starts.back(), b));

  // Tempo changes in the lead-in all land at position 0, so the latest one replaces the earlier
  // ones there. A change that repeats the current tempo is dropped.
  for (const MIDI_TEMPO& t : midi.tempos) {
    PIECE_TEMPO pt{tick_position(l, t.tick), 60e6 / t.usecs_per_quarter};
    // A change inside the dropped lead-in sets the tempo at position 0.
    if (!l.tempos.empty() && rat_cmp(l.tempos.back().pos, pt.pos) == 0)
      l.tempos.back() = pt;
    else if (l.tempos.empty() || l.tempos.back().quarter_bpm != pt.quarter_bpm)
      l.tempos.push_back(pt);
  }

  for (const MIDI_NOTE* n : used) {
    bool solo = midi_note_part(midi, *n) == solo_part;
    auto& events = solo ? l.solo : l.accomp;
    // Each note gives a note-on at its velocity and a note-off with velocity 0, each placed by
    // tick_position.
    events.push_back({tick_position(l, n->on_tick), 0x90, n->pitch, n->velocity});
    events.push_back({tick_position(l, n->off_tick), 0x80, n->pitch, 0});
    ++(solo ? l.num_solo_notes : l.num_accomp_notes);
  }
  sort_events(l.solo);
  sort_events(l.accomp);
  return l;
}
