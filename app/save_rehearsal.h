// "Save Rehearsal": whether the take's alignment was checked and whether it
// becomes a training example. A verified take teaches the listening model
// its note lengths (the examples list ".ex"); a training example also joins
// the timing model's list (".bex") and the timing model is retrained from
// every listed take.
#pragma once

#include <string>

#include "engine/prediction/api.h"

constexpr const char* TRAIN_ONLY_VERIFIED = "Only use as training if parse is verified";
constexpr const char* TRAINING_LABEL = "Training prediction models ...";

struct SAVE_CHOICE {
  bool verified = false;  // "Alignment is correct"
  bool training = false;  // "Use as training example"
};

// The two boxes hang together: a training example is verified, and an
// alignment no longer verified is no training example.
void check_verified(SAVE_CHOICE* choice, bool checked);
void check_training(SAVE_CHOICE* choice, bool checked);

// "" when "Save" may go ahead, else the message.
std::string save_refusal(const SAVE_CHOICE& choice);

// "Save": the take's alignment as placed now (each note at its attack's
// seconds, a note placed by hand at its frame's) and, when verified, the
// examples list. Training is the caller's next step (train_saved_take), run
// where progress can be shown. False when a file could not be written
// (logged).
bool save_rehearsal(const SAVE_CHOICE& choice);

// The training step of "Save" for a training example: the take joins both
// lists and the timing model is retrained (on the loaded piece), `*progress`
// moving from 0 to 1.
TIMING_TRAINING_REPORT train_saved_take(std::atomic<float>* progress);
