// Not real-time: reads takes, allocates, writes files.
//
// Training an instrument's listening models from recorded takes that match
// their scores: quantile tables of every feature value, then rounds of
// expectation and maximisation in which every take is aligned with the
// current trees, its posterior state probabilities are counted per state
// class and feature quantum, and the trees are regrown from the counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int MAX_TRAINING_TAKES = 100;
constexpr int QUANTILE_TOKENS = 5000;  // feature samples for the quantile tables
constexpr int TRAINING_ITERATIONS = 5;
constexpr int QUIET_PERCENT = 2;  // of each take's tokens: the room between notes

// One line pair of the training list: the piece and one take of it.
struct TRAINING_TAKE {
  std::string piece;   // the piece's tag in the data root
  std::string player;  // whose take
  std::string take;    // the take's name
};

// The training list "train_info": "num files = N" (at most 100), then per
// take "score = TAG" and "audio data = TAKE", TAKE a take's name (of
// `player`) or PLAYER/TAKE. Stops with "couldn't open %s" when the file
// cannot be read, "cannot train on %d files" beyond 100.
std::vector<TRAINING_TAKE> read_training_list(const std::string& path, const std::string& player);

struct TRAINING_PROGRESS {
  enum { QUANTILES, TAKE, ITERATION } step;
  int iteration = 0;  // 1 ...; 0 while the quantiles are gathered
  int index = 0;      // of the take in the list
  const TRAINING_TAKE* take = nullptr;
  bool ok = true;     // the take was aligned (counted)
  int64_t tokens = 0;          // of the take, or of the iteration's takes
  double log_likelihood = 0;   // of the take's alignment, or summed
  int takes_counted = 0;       // ITERATION: how many takes were aligned
  double done = 0;             // share of the whole training, 0 ... 1
};

struct TRAINING_REQUEST {
  std::string list_path;
  std::string out_dir;
  std::string player = "default";  // whose takes plain names in the list are
  // "scratch" builds quantiles and trees from the takes; "initialize"
  // continues from the model files below.
  std::string option = "scratch";
  std::string quant_path;
  std::string dist_path;
  int iterations = TRAINING_ITERATIONS;
  // When given, also the room's spectrum ("background.dat"), measured from
  // the quietest tokens of the takes, written there with the other files.
  std::string background_path;
  std::function<void(const TRAINING_PROGRESS&)> progress;
};

// Trains and then writes "quant.dat", "distribution.dat" and "counts.txt"
// into `out_dir`, all three only at the end, each whole. Failures stop the
// program with their messages ("not enough successful files to train",
// ...) and leave the files in `out_dir` as they were. The models in use are
// put back as they were in any case; the score holds the last take's piece.
void train_observation_model(const TRAINING_REQUEST& request);
