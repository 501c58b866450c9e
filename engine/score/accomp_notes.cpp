// Accompaniment notes: one per distinct onset time of the accompaniment's
// events, with their lengths, tags and coincidences with the solo part.
#include <cstdio>
#include <cstring>

#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/positions.h"
#include "engine/score/writable_score.h"

namespace {

// A linear scan of the marks for a "cue" mark at exactly this position; it runs once for each note
// built.
bool cue_mark_at(RAT r) {
  for (int i = 0; i < score.marks.num; ++i)
    if (std::strcmp(score.marks.mark[i].name, "cue") == 0 &&
        rat_cmp(score.marks.mark[i].wholerat, r) == 0)
      return true;
  return false;
}

}  // namespace

int build_accomp_notes() {
  // Sorting first puts the events that share a position next to each other, which the grouping
  // below relies on.
  sort_events(writable_score.event, writable_score.num_events);
  writable_score.num_accomp = 0;
  for (int i = 0; i < score.num_events; ++i) {
    const EVENT& e = score.event[i];
    // An event at the previous event's position joins that note. Events at 0, 0 and 1/4 give two
    // notes: the first with events 0 and num_events 2, the second with events 2.
    if (i > 0 && rat_cmp(e.wholerat, score.event[i - 1].wholerat) == 0) {
      ++writable_score.accomp[writable_score.num_accomp - 1].num_events;
      continue;
    }
    ACCOMP_NOTE& note = writable_score.accomp[writable_score.num_accomp++];
    note = ACCOMP_NOTE{};
    note.wholerat = e.wholerat;
    note.time = e.time;
    note.events = i;
    note.num_events = 1;
    note.cue = cue_mark_at(e.wholerat);
    // The check comes after the increment, so the load fails as soon as the count reaches
    // MAX_ACCOMP_NOTES.
    if (score.num_accomp >= MAX_ACCOMP_NOTES)
      return load_failed("out of room for MIDI notes (%d) at %d/%d", score.num_accomp,
                         e.wholerat.num, e.wholerat.den);
  }
  writable_score.num_accomp_built = writable_score.num_accomp;
  return 1;
}

void name_accomp_notes() {
  for (int i = 0; i < score.num_accomp; ++i) {
    ACCOMP_NOTE& note = writable_score.accomp[i];
    // A note's length is the time to the next onset; the last note gets 0.
    note.length = i + 1 < score.num_accomp ? score.accomp[i + 1].time - note.time : 0;
    PosText position = pos_string(note.wholerat);
    std::snprintf(note.name, sizeof note.name, "atm_%s", position.c_str());
    // The first note and cued notes get "acc_start" node names; every other note gets
    // "acc_update".
    const char* kind = i == 0 || note.cue ? "acc_start" : "acc_update";
    std::snprintf(note.node_name, sizeof note.node_name, "%s_%s", kind, position.c_str());
  }
}

void mark_coincidences() {
  int s = 0;
  for (int a = 0; a < score.num_accomp; ++a) {
    ACCOMP_NOTE& note = writable_score.accomp[a];
    note.on_solo = 0;
    while (s < score.num_solo && rat_cmp(score.solo[s].wholerat, note.wholerat) < 0) ++s;
    if (s < score.num_solo && rat_cmp(score.solo[s].wholerat, note.wholerat) == 0) note.on_solo = 1;
  }
}
