/*
 * Deletes the training files that were asked for, logs each one, and rebuilds from what remains.
 */
#include "app/training_reset.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/listening/length_examples.h"
#include "engine/prediction/timing_ops.h"

std::vector<std::string> reset_training(const TRAINING_RESET& what) {
  std::vector<std::string> deleted;
  if (what.listening) {
    const std::string examples = length_examples_path();
    // Listed only if removal succeeds; a missing examples file is not listed, but the examples are
    // re-applied anyway.
    if (!examples.empty() && std::remove(examples.c_str()) == 0) deleted.push_back(examples);
    use_player_length_examples();
  }
  if (what.timing)
    for (const std::string& path : reset_timing_training()) deleted.push_back(path);
  for (const std::string& path : deleted) log_line("deleted %s", path.c_str());
  return deleted;
}
