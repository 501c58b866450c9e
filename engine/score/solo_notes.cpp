// Solo notes: one per distinct onset time of the solo events.
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/stop.h"
#include "engine/score/piece_steps.h"
#include "engine/score/positions.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"

// Grouping only merges events that are adjacent and at equal positions, so the events are sorted
// first.
void set_solo_events() {
  sort_events(writable_score.sevent, writable_score.num_sevents);
  writable_score.num_solo = 0;
  for (int i = 0; i < score.num_sevents; ++i) {
    const EVENT& e = score.sevent[i];
    // An event at the previous event's position joins the previous note. For example, three events
    // at 1/4 give one note with num_events 3, starting at the first of them.
    if (i > 0 && rat_cmp(e.wholerat, score.sevent[i - 1].wholerat) == 0) {
      ++writable_score.solo[writable_score.num_solo - 1].num_events;
      continue;
    }
    if (score.num_solo >= MAX_SOLO_NOTES) stop_program("out of room in set_solo_events()");
    SOLO_NOTE& note = writable_score.solo[writable_score.num_solo++];
    note = SOLO_NOTE{};
    note.time = e.time;
    note.wholerat = e.wholerat;
    note.events = i;
    note.num_events = 1;
  }
}

void finish_solo_notes() {
  for (int i = 0; i < score.num_solo; ++i) {
    SOLO_NOTE& note = writable_score.solo[i];
    // The length is taken from the float times of consecutive notes; the last note gets 0.
    note.length = i + 1 < score.num_solo ? score.solo[i + 1].time - note.time : 0;
    std::snprintf(note.name, sizeof note.name, "solo_%s", pos_string(note.wholerat).c_str());
    bool sounds = false;
    // The note sounds if any of its events is a note-on with velocity above 0.
    for (int k = note.events; k < note.events + note.num_events; ++k)
      sounds |= is_sounding_note_on(score.sevent[k].status, score.sevent[k].data2);
    // A rest's onset cannot be heard, so it is never observed.
    note.obs_var_scale = sounds ? 1.0f : std::numeric_limits<float>::infinity();
  }
}

void set_solo_tempi() {
  // The list is sorted first because tempo_at does a binary search over it.
  tempo_list_sort();
  for (int i = 0; i < score.num_solo; ++i)
    writable_score.solo[i].meastime = tempo_at(writable_score.solo[i].wholerat);
  // This runs as a second pass because each note compares with note i+1's meastime, which must
  // already be set.
  for (int i = 0; i < score.num_solo; ++i)
    writable_score.solo[i].tempo_change =
        i + 1 < score.num_solo && score.solo[i + 1].meastime != score.solo[i].meastime;
}
