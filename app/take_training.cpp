/*
 * Both entry points first add the takes to the note-length examples, and end the program through
 * stop_program if that file cannot be written. Only then do they hand the takes to timing
 * training.
 */
#include "app/take_training.h"

#include "engine/core/api.h"
#include "engine/listening/api.h"

namespace {

void add_to_length_examples(const std::vector<std::string>& takes) {
  if (!add_length_examples(takes)) stop_program("couldn't write %s\n", length_examples_path().c_str());
}

}  // namespace

TIMING_TRAINING_REPORT train_on_verified_take(const std::string& take, std::atomic<float>* progress) {
  add_to_length_examples({take});
  return use_take_for_training(take, progress);
}

TIMING_TRAINING_REPORT add_verified_takes(const std::vector<std::string>& takes, RAT from, RAT to) {
  add_to_length_examples(takes);
  return add_takes_to_training(takes, from, to);
}
