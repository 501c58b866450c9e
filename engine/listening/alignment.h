// The offline alignment of a whole take to its range of solo notes: a
// pruned forward pass that keeps every token's states, a pruned backward
// pass that turns them into posteriors, and each note's onset where the
// posterior of its entry states peaks.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/listening/graph.h"
#include "engine/listening/hypotheses.h"
#include "engine/listening/onset_age.h"

constexpr int ALIGN_BEAM = 500;

struct ALIGNMENT {
  HYP_LIST active;    // the pass's hypotheses
  HYP_LIST expanded;  // the next token's, while they are built
  int64_t num_tokens = 0;
  // The forward pass's log-likelihood of the take under the model: the sum
  // of every token's normaliser (natural log; pruning makes it a bound).
  double log_likelihood = 0;
  bool end = false;
  bool lost = false;
  std::atomic<float> progress{0};  // 0 ... 1, for the waiting dialog
  ACCOMP_ONSETS onsets;            // the take's accompaniment times
  float beta_of_state[MAX_GNODES] = {};
  uint8_t in_token[MAX_GNODES] = {};
};

extern ALIGNMENT alignment;

// Aligns the loaded take's solo signal to the range set with set_dp_range
// over the graph built for it, with the take's ".acc" (missing: every
// accompaniment time 0). Writes each note's aligned onset token and
// seconds, except for notes with a fixed onset. False, with nothing
// stored, when either pass loses all probability.
bool align_take();

// The two passes only: afterwards every token's pairs in the snapshot store
// are its posterior state probabilities. False when either pass loses all
// probability or the take is too short to align. Nothing is stored in the
// solo notes.
bool align_posteriors();

// The passes, open for tests and benchmarks; each sets `lost` on failure.
void align_forward();
void align_backward();
void align_onsets();

// Appends to an alignment list; when it is full ("check addlist"), merges
// equal states and then keeps only the most probable.
void add_keeping_best(HYP_LIST* list, int32_t state, float prob, bool* warned);
