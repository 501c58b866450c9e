// The surviving states of every token of an alignment: (state,
// probability) pairs, token after token in one buffer allocated with the
// program. The forward pass writes them; the backward pass turns them into
// posteriors, which stay until the next alignment (the window shows them).
#pragma once

#include <cstdint>

constexpr int64_t MAX_SNAPSHOT_PAIRS = 6250000;
constexpr int MAX_SNAPSHOT_TOKENS = 62500;

struct STATE_PROB {
  int32_t state;
  float prob;
};

struct SNAPSHOT_STORE {
  STATE_PROB pair[MAX_SNAPSHOT_PAIRS];
  int64_t start[MAX_SNAPSHOT_TOKENS] = {};
  int32_t count[MAX_SNAPSHOT_TOKENS] = {};
  int32_t num_tokens = 0;
  int64_t used = 0;  // pairs
};

extern SNAPSHOT_STORE snapshots;

void clear_snapshots();

struct HYP_LIST;
// Appends the list's pairs as token t's (t follows the last stored token);
// a full store stops the program.
void state_probs(int64_t t, const HYP_LIST& list);

inline STATE_PROB* token_pairs(int64_t t) { return snapshots.pair + snapshots.start[t]; }
