// Real-time: every function here allocates nothing, takes no lock, touches
// no disk.
//
// The hypotheses of the decoder: nodes from one pool allocated with the
// program, and the fixed-capacity lists that hold them. The follower's
// rings and the alignment's active list all draw on the same pool.
#pragma once

#include <cstdint>

constexpr int MAX_HYP_NODES = 40000;
constexpr int MAX_LIST_HYPS = 2000;

// A hypothesis: the soloist is in `state` at a token. What `origin` means
// depends on the list (the start state in following; the state at an
// earlier token in the lookback).
struct HYP {
  float prob = 0;
  int32_t state = 0;
  int32_t origin = 0;
};

struct HYP_LIST {
  int32_t count = 0;
  int32_t ref[MAX_LIST_HYPS];
};

struct HYP_POOL {
  HYP node[MAX_HYP_NODES];
  int32_t free_stack[MAX_HYP_NODES];
  int32_t num_free = 0;
  int64_t token = 0;  // the token being worked on, for the full-list dump
};

extern HYP_POOL hyp_pool;

inline HYP& hyp(int32_t ref) { return hyp_pool.node[ref]; }
inline HYP& list_hyp(const HYP_LIST& list, int i) { return hyp_pool.node[list.ref[i]]; }

// Every node free again. Lists that still hold references must be emptied
// with it (their counts set to 0), not cleared.
void reset_hyp_pool();
int32_t alloc_hyp();
void free_hyp(int32_t ref);

// Appends a new hypothesis; a full list is dumped and stops the program.
void add_hyp(HYP_LIST* list, int32_t state, int32_t origin, float prob);
// Appends unless the list is full; false then, with nothing taken.
bool try_add_hyp(HYP_LIST* list, int32_t state, int32_t origin, float prob);
// The last hypothesis takes the place of the removed one.
void remove_hyp(HYP_LIST* list, int i);
void clear_list(HYP_LIST* list);

// Sorts by (state, origin) and adds the probabilities of equal pairs.
void merge_equal(HYP_LIST* list);
double list_sum(const HYP_LIST& list);
void scale_list(HYP_LIST* list, double factor);
// Most probable first; keeps the first `beam`, then (with `drop_zeros`)
// drops zeros from the end, then while more than 50 remain drops the last
// while it is below 1e-6.
void prune_list(HYP_LIST* list, int beam, bool drop_zeros);
