/*
 * Caches each graph state's frame likelihood per token using generation stamps.
 * new_token_likelihoods bumps the generation, which makes every stored value stale at once.
 * state_likelihood computes a value only when the state's stamp differs from the generation, then
 * stamps and stores it.
 */
#include "engine/listening/state_likelihood.h"

#include <memory>

#include "engine/listening/front_end.h"
#include "engine/listening/likelihood.h"

STATE_LIKELIHOODS state_likelihoods;

void new_token_likelihoods(float onset_age) {
  state_likelihoods.onset_age = onset_age;
  // When the counter wraps to 0, old stamps could match a future generation. Rebuilding the whole
  // struct zeroes every stamp and restarts at 1, so onset_age has to be set again afterwards.
  if (++state_likelihoods.generation == 0) {
    std::destroy_at(&state_likelihoods);
    std::construct_at(&state_likelihoods);
    state_likelihoods.onset_age = onset_age;
  }
}

double state_likelihood(int32_t state) {
  STATE_LIKELIHOODS& c = state_likelihoods;
  if (c.stamp[state] == c.generation) return c.value[state];
  const gnode& s = graph_state(state);
  double like = frame_likelihood(s.position, s.note, front_end.orchestra, s.kind, s.pitch,
                                 s.prev_pitch, nullptr, c.onset_age);
  c.stamp[state] = c.generation;
  // The result is returned through the stored float, so a first call and a cached call give the
  // same number.
  c.value[state] = static_cast<float>(like);
  return c.value[state];
}
