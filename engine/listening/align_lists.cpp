// What both alignment passes do to their one list: bounded expansion,
// normalisation that notices vanished probability, pruning to the beam.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/listening/alignment.h"

ALIGNMENT alignment;

void add_keeping_best(HYP_LIST* list, int32_t state, float prob, bool* warned) {
  if (try_add_hyp(list, state, state, prob)) return;
  if (!*warned) {
    log_line("check addlist\n");
    *warned = true;
  }
  merge_equal(list);
  if (try_add_hyp(list, state, state, prob)) return;
  int weakest = 0;
  for (int i = 1; i < list->count; ++i)
    if (list_hyp(*list, i).prob < list_hyp(*list, weakest).prob) weakest = i;
  HYP& w = list_hyp(*list, weakest);
  if (w.prob >= prob) return;
  w.state = state;
  w.origin = state;
  w.prob = prob;
}
