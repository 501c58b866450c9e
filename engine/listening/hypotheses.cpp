/*
 * Keeps decoder hypotheses as indices into one fixed pool. A free stack hands node indices out and
 * takes them back, and lists hold only these indices, so adding, removing, merging and pruning
 * just move integers. Every list operation that drops a hypothesis returns its node to the stack.
 * num_free starts at 0, so reset_hyp_pool must run before the first alloc_hyp.
 */
#include "engine/listening/hypotheses.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/listening/graph.h"

HYP_POOL hyp_pool;

void reset_hyp_pool() {
  // Filled in reverse so that allocation hands out 0 first, then 1, and so on:
  // free_stack[MAX_HYP_NODES - 1] holds 0.
  for (int i = 0; i < MAX_HYP_NODES; ++i) hyp_pool.free_stack[i] = MAX_HYP_NODES - 1 - i;
  hyp_pool.num_free = MAX_HYP_NODES;
}

int32_t alloc_hyp() {
  if (hyp_pool.num_free == 0) stop_program("out of nodes in dp.c\n");
  return hyp_pool.free_stack[--hyp_pool.num_free];
}

void free_hyp(int32_t ref) {
  // More frees than the pool has nodes stops the program instead of writing past the stack.
  if (hyp_pool.num_free >= MAX_HYP_NODES) stop_program("problem in free_node()\n");
  hyp_pool.free_stack[hyp_pool.num_free++] = ref;
}

namespace {

void dump_list(const HYP_LIST& list) {
  log_line("token = %d length = %d\n", static_cast<int>(hyp_pool.token), list.count);
  for (int i = 0; i < list.count; ++i) {
    const HYP& h = list_hyp(list, i);
    const gnode& s = graph_state(h.state);
    const gnode& o = graph_state(h.origin);
    log_line("note %d pos %d  origin note %d pos %d  p = %g\n", s.note, s.position, o.note,
             o.position, h.prob);
  }
}

// Does no capacity check; add_hyp and try_add_hyp check the count before calling it.
void put(HYP_LIST* list, int32_t state, int32_t origin, float prob) {
  int32_t ref = alloc_hyp();
  HYP& h = hyp(ref);
  h.prob = prob;
  h.state = state;
  h.origin = origin;
  list->ref[list->count++] = ref;
}

}  // namespace

void add_hyp(HYP_LIST* list, int32_t state, int32_t origin, float prob) {
  if (list->count >= MAX_LIST_HYPS) {
    dump_list(*list);
    stop_program("list full\n");
  }
  put(list, state, origin, prob);
}

bool try_add_hyp(HYP_LIST* list, int32_t state, int32_t origin, float prob) {
  if (list->count >= MAX_LIST_HYPS) return false;
  put(list, state, origin, prob);
  return true;
}

void remove_hyp(HYP_LIST* list, int i) {
  free_hyp(list->ref[i]);
  // Removal is constant time and does not keep the list's order. With count 3, removing index 0
  // moves ref[2] into slot 0 and leaves count 2. Removing the last entry copies it onto itself.
  list->ref[i] = list->ref[--list->count];
}

void clear_list(HYP_LIST* list) {
  for (int i = 0; i < list->count; ++i) free_hyp(list->ref[i]);
  list->count = 0;
}

void merge_equal(HYP_LIST* list) {
  int32_t* refs = list->ref;
  // Sorting puts equal (state, origin) pairs next to each other, so one pass can merge them.
  std::sort(refs, refs + list->count, [](int32_t a, int32_t b) {
    const HYP& x = hyp(a);
    const HYP& y = hyp(b);
    return x.state != y.state ? x.state < y.state : x.origin < y.origin;
  });
  int kept = 0;
  for (int i = 0; i < list->count; ++i) {
    if (kept > 0) {
      HYP& last = hyp(refs[kept - 1]);
      const HYP& h = hyp(refs[i]);
      // A duplicate adds its probability to the first kept copy and frees its own node. For
      // example, (5, 1, 0.2) followed by (5, 1, 0.3) leaves a single (5, 1, 0.5).
      if (h.state == last.state && h.origin == last.origin) {
        last.prob += h.prob;
        free_hyp(refs[i]);
        continue;
      }
    }
    refs[kept++] = refs[i];
  }
  list->count = kept;
}

double list_sum(const HYP_LIST& list) {
  double sum = 0;
  for (int i = 0; i < list.count; ++i) sum += list_hyp(list, i).prob;
  return sum;
}

void scale_list(HYP_LIST* list, double factor) {
  for (int i = 0; i < list->count; ++i) {
    HYP& h = list_hyp(*list, i);
    h.prob = static_cast<float>(h.prob * factor);
  }
}

void prune_list(HYP_LIST* list, int beam, bool drop_zeros) {
  int32_t* refs = list->ref;
  // Ties broken by state so that a run does not depend on pool order.
  auto more_probable = [](int32_t a, int32_t b) {
    const HYP& x = hyp(a);
    const HYP& y = hyp(b);
    return x.prob != y.prob ? x.prob > y.prob : x.state < y.state;
  };
  if (list->count > beam) {
    // nth_element only splits the list at the beam, with the most probable in front. The tail is
    // freed before the full sort, so the sort works on at most `beam` entries.
    std::nth_element(refs, refs + beam, refs + list->count, more_probable);
    for (int i = beam; i < list->count; ++i) free_hyp(refs[i]);
    list->count = beam;
  }
  std::sort(refs, refs + list->count, more_probable);
  // After the descending sort, zeros and negatives sit at the end. The next loop then trims tiny
  // values only while more than 50 remain: 80 entries with 40 below 1e-6 come down to 50.
  if (drop_zeros)
    while (list->count > 0 && hyp(refs[list->count - 1]).prob <= 0) free_hyp(refs[--list->count]);
  while (list->count > 50 && hyp(refs[list->count - 1]).prob < 1e-6f) free_hyp(refs[--list->count]);
}
