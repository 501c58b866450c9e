/*
 * Builds the backbone of the loaded score. It makes one entry per solo note and one per
 * accompaniment note, sorts them stably by position and merges entries at the same position into
 * one. Tempo settings and lead flags are marked only after the merge, so both passes see one entry
 * per distinct position. set_accomp_lead walks the list in order and carries the lead state from
 * each entry to the next.
 */
#include "engine/prediction/backbone.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"

namespace {

// A score with more notes than MAX_BBONE_EVENTS stops the build here, before any sorting.
void add_entry(BBONE_LIST* list, const BBONE_EVENT& e) {
  if (list->num >= MAX_BBONE_EVENTS) stop_program("no composite room\n");
  list->event[list->num++] = e;
}

// Folds entry `from` into `into`, which starts at the same position.
void merge_into(BBONE_EVENT* into, const BBONE_EVENT& from) {
  // Both entries having a cue is logged, and the OR combines the two codes: 1 | 2 gives 3, which
  // matches neither `cue == 1` nor `cue == 2` in set_accomp_lead.
  if (into->cue && from.cue) log_line("bad mojo here\n");
  into->cue |= from.cue;
  into->axchg = into->axchg || from.axchg;
  into->sxchg = into->sxchg || from.sxchg;
  // Only an empty note slot is filled, so the first solo and the first accompaniment note at a
  // position are the ones kept.
  if (into->solo_note < 0) into->solo_note = from.solo_note;
  if (into->accomp_note < 0) into->accomp_note = from.accomp_note;
}

void mark_tempo_settings(BBONE_LIST* list) {
  for (int t = 0; t < score.num_tempo; ++t) {
    const TEMPO_CHANGE& change = score.tempo[t];
    // Finds the first entry at or after the setting's position.
    int k = 0;
    while (k < list->num && rat_cmp(list->event[k].position, change.wholerat) < 0) ++k;
    // A setting later than every entry has nowhere to land.
    if (k == list->num) {
      log_line("ignoring weird tempo setting at %d/%d\n", change.wholerat.num, change.wholerat.den);
      continue;
    }
    // A setting between entries lands on the next one. With entries at 1/4 and 1/2, a change at
    // 3/8 marks the 1/2 entry with tempo_fixed 0. A later setting landing on the same entry
    // overwrites the earlier one.
    list->event[k].has_tempo_setting = 1;
    list->event[k].tempo_setting = change.meastime;
    // Only a setting placed exactly here may hold a trained law off.
    list->event[k].tempo_fixed =
        change.flag && rat_cmp(list->event[k].position, change.wholerat) == 0;
  }
}

}  // namespace

void build_backbone(BBONE_LIST* list) {
  list->num = 0;
  for (int s = 0; s < score.num_solo; ++s) {
    BBONE_EVENT e;
    e.cue = score.solo[s].cue;
    e.sxchg = score.solo[s].xchg;
    e.position = score.solo[s].wholerat;
    e.solo_note = s;
    add_entry(list, e);
  }
  for (int a = 0; a < score.num_accomp; ++a) {
    BBONE_EVENT e;
    e.axchg = score.accomp[a].xchg;
    e.position = score.accomp[a].wholerat;
    e.accomp_note = a;
    add_entry(list, e);
  }
  // Stable, so that a solo entry comes before an accompaniment one at the
  // same position and the merge keeps the solo note's cue first.
  std::stable_sort(list->event, list->event + list->num,
                   [](const BBONE_EVENT& a, const BBONE_EVENT& b) {
                     return rat_cmp(a.position, b.position) < 0;
                   });
  // Compacts in place: `kept` counts the distinct positions so far, and each entry either merges
  // into slot kept-1 or moves down to slot kept. Positions 0, 0, 1/4 leave kept at 2.
  int kept = 0;
  for (int k = 0; k < list->num; ++k) {
    if (kept > 0 && rat_cmp(list->event[kept - 1].position, list->event[k].position) == 0)
      merge_into(&list->event[kept - 1], list->event[k]);
    else
      list->event[kept++] = list->event[k];
  }
  list->num = kept;
  mark_tempo_settings(list);
  set_accomp_lead(list);
}

// The soloist leads (0) until the first accompaniment exchange or accompaniment cue.
void set_accomp_lead(BBONE_LIST* list) {
  int lead = 0;
  for (int k = 0; k < list->num; ++k) {
    BBONE_EVENT& e = list->event[k];
    // An accompaniment exchange together with a solo exchange or any cue stops the program.
    if (e.axchg && (e.sxchg || e.cue)) {
      log_line("weird conflict in set_accomp_lead sxgh = %d cue = %d axchg = %d\n", e.sxchg, e.cue,
               e.axchg);
      stop_program("i = %d place = %s  pos = %d/%d\n", k, pos_string(e.position).c_str(),
                   e.position.num, e.position.den);
    }
    // The switch takes effect at this entry itself. A solo exchange or soloist's cue is tested
    // second, so it sets lead back to 0.
    if (e.axchg || e.cue == 2) lead = 1;
    if (e.sxchg || e.cue == 1) lead = 0;
    // An accompaniment exchange where a solo note also starts is marked 0 for this entry only;
    // `lead` stays 1 for the entries after it.
    e.accomp_lead = (e.axchg && e.solo_note >= 0) ? 0 : lead;
  }
}
