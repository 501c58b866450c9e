// The four ways the timing model is trained, each ending by writing a model
// file: adding takes, the last take, retraining from every listed take, and
// the accompaniment-only model from the orchestra recording's note times.
// Afterwards the network is rebuilt from the model the piece now loads (the
// player's, else the accompaniment-only one); its clique trees are built
// again by whoever needs them. With no example to learn from an operation
// logs "can't train with no examples", trains nothing and leaves the model
// file as it was.
//
// On the loaded piece, between performances only.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/score/rat.h"

struct TIMING_TRAINING_REPORT {
  bool trained = false;  // false: no examples, nothing trained or written
  std::vector<std::string> examples;  // the takes (or the piece) trained on
  int phrases_trained = 0;
  int phrases_skipped = 0;
  // Summed over the trained phrases: the log-likelihood of the examples
  // before each iteration's step.
  std::vector<double> likelihood;
  std::string written;  // the model file
};

// Each training below moves `*progress` (the caller's, may be null) from 0
// to 1 through the network's phrases, for a progress bar on another thread.

// The whole piece, for operations that are not limited to a range.
constexpr RAT WHOLE_PIECE_FROM{-1000000, 1};
constexpr RAT WHOLE_PIECE_TO{1000000, 1};

// Lists `takes` in the take list (those not listed yet) and trains the
// current network one iteration on the takes selected from the list,
// skipping components with no note between `from` and `to`; writes the
// player's model.
TIMING_TRAINING_REPORT add_takes_to_training(const std::vector<std::string>& takes, RAT from, RAT to,
                                             std::atomic<float>* progress = nullptr);

// One iteration of the current network on the last listed take alone.
TIMING_TRAINING_REPORT train_on_last_take(RAT from, RAT to, std::atomic<float>* progress = nullptr);

// Rebuilds the network from the accompaniment-only model (untrained when the
// piece has none) and trains it five iterations on the takes selected from
// the list; writes the player's model.
TIMING_TRAINING_REPORT retrain_timing_model(std::atomic<float>* progress = nullptr);

// A verified take becomes a training example: its name is added to the take
// list and the model is retrained from every listed take.
TIMING_TRAINING_REPORT use_take_for_training(const std::string& take, std::atomic<float>* progress = nullptr);

// Rebuilds the network untrained and trains it five iterations on the
// orchestra recording's note times; writes the accompaniment-only model.
TIMING_TRAINING_REPORT train_accompaniment(std::atomic<float>* progress = nullptr);

// Forgets what the player taught the timing model of the loaded piece: the
// player's model and the take list are deleted and the network is rebuilt
// from what remains (the accompaniment-only model, else the defaults).
// Returns the files deleted.
std::vector<std::string> reset_timing_training();
