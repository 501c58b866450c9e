// What a player's verified takes teach: the timing model (the take list
// ".bex" and the player's model) and the listening model's note lengths
// (the examples list ".ex"). The command line and the window's "Save
// Rehearsal" share these. On the loaded piece, between performances.
#pragma once

#include <string>
#include <vector>

#include "engine/prediction/api.h"

// A take saved with its alignment verified and marked as a training example:
// it joins both lists and the timing model is retrained from every listed
// take.
// `*progress` (may be null) as the training goes, 0 ... 1.
TIMING_TRAINING_REPORT train_on_verified_take(const std::string& take, std::atomic<float>* progress = nullptr);

// Aligned takes added to both lists; the timing model takes one step on
// the takes it now lists (components with no note between from and to are
// left alone).
TIMING_TRAINING_REPORT add_verified_takes(const std::vector<std::string>& takes, RAT from, RAT to);
