// Real-time: allocates nothing, takes no lock, touches no disk.
//
// The frame likelihood of a graph state in the current token, computed once
// per state and token: a kernel asks for the same successor many times.
#pragma once

#include <cstdint>

#include "engine/listening/graph.h"

struct STATE_LIKELIHOODS {
  uint32_t generation = 1;
  float onset_age = 100;  // of this token's accompaniment, seconds
  uint32_t stamp[MAX_GNODES] = {};
  float value[MAX_GNODES] = {};
};

extern STATE_LIKELIHOODS state_likelihoods;

// After token_features: every value is stale; `onset_age` is this token's.
void new_token_likelihoods(float onset_age);

double state_likelihood(int32_t state);
