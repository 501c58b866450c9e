/*
 * Appends each token's surviving (state, probability) pairs to one shared buffer and records, per
 * token, where its run begins and how many pairs it holds. Clearing only resets the counters; the
 * pairs stay in place and are overwritten.
 */
#include "engine/listening/snapshot_store.h"

#include "engine/core/stop.h"
#include "engine/listening/hypotheses.h"

SNAPSHOT_STORE snapshots;

void clear_snapshots() {
  snapshots.num_tokens = 0;
  snapshots.used = 0;
}

void state_probs(int64_t t, const HYP_LIST& list) {
  // Both the token index and the pair buffer are checked before anything is written, so a stop
  // leaves the store unchanged.
  if (t >= MAX_SNAPSHOT_TOKENS || snapshots.used + list.count > MAX_SNAPSHOT_PAIRS)
    stop_program("out of room in state_probs()\n");
  snapshots.start[t] = snapshots.used;
  snapshots.count[t] = list.count;
  STATE_PROB* out = snapshots.pair + snapshots.used;
  for (int i = 0; i < list.count; ++i) out[i] = {list_hyp(list, i).state, list_hyp(list, i).prob};
  snapshots.used += list.count;
  snapshots.num_tokens = static_cast<int32_t>(t + 1);
}
