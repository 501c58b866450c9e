/*
 * Runs the timing model's training operations on the shared belief_network. Each public operation
 * gathers examples and then either keeps the existing network or builds one from a chosen starting
 * model. It trains the components through train_network. finish then writes the model file,
 * reloads whichever model the piece now loads, and rebuilds the network from that model. The
 * take-based operations return an untrained report when they find no example.
 */
#include "engine/prediction/timing_ops.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/clique_tree.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/timing_training.h"
#include "engine/prediction/trained_model.h"
#include "engine/prediction/training_examples.h"
#include "engine/score/score_model.h"


namespace {

// Iteration counts passed to train_component: a single step when adding takes, five for a full
// retrain.
constexpr int ONE_STEP = 1;
constexpr int FULL_TRAINING = 5;

bool in_range(RAT p, RAT from, RAT to) { return rat_cmp(p, from) >= 0 && rat_cmp(p, to) <= 0; }

// True when any observed solo or accompaniment node lies between `from` and `to` inclusive. Hidden
// nodes do not count.
bool component_in_range(const COMPONENT& comp, RAT from, RAT to) {
  for (const BELIEF_NODE* n : comp.net.node)
    if ((n->kind == SOLO_OBS_NODE || n->kind == ACCOMP_OBS_NODE) && in_range(n->position, from, to))
      return true;
  return false;
}

// Any failure to build stops the program. Only train_accompaniment passes ACCOMP_AS_PERFORMANCE.
void build_network(const TRAINED_MODEL& model, ACCOMP_EVIDENCE accomp = ACCOMP_AS_PLAYED) {
  if (!add_composite_graph_xchg(model, accomp))
    stop_program("couldn't build the network for training\n");
}

// Builds only when no component exists, so incremental training continues from the laws already in
// the network.
void ensure_network() {
  if (belief_network.num_components == 0) build_network(belief_network.trained);
}

void train_network(const TRAINING_EXAMPLES& examples, int iterations, bool skip_outside, RAT from,
                   RAT to, std::atomic<float>* progress, TIMING_TRAINING_REPORT* report) {
  BELIEF_NETWORK& bn = belief_network;
  report->examples = examples.take;
  log_line("components = %d\n", bn.num_components);
  if (progress) *progress = 0;
  for (int c = 0; c < bn.num_components; ++c) {
    // Progress is set before each component, so it reads c / num_components and reaches 1 only in
    // finish. With 4 components it reads 0, 0.25, 0.5 and 0.75.
    if (progress) *progress = static_cast<float>(c) / bn.num_components;
    COMPONENT& comp = bn.component[c];
    if (skip_outside && !component_in_range(comp, from, to)) {
      log_line("skipping training phrase %d since doesn't intersect cur examp\n", c);
      ++report->phrases_skipped;
      continue;
    }
    bool reached = false;
    // A component that no example reaches is skipped and counted, and no clique tree is built for
    // it.
    for (const EXAMPLE& example : examples.example) reached = reached || example_reaches(comp, example);
    if (!reached) {
      log_line("skipping training phrase %d\n", c);
      ++report->phrases_skipped;
      continue;
    }
    log_line("training phrase %d\n", c);
    // Trees are built only here, and only for components that are about to be trained.
    if (!comp.root) build_clique_tree(&comp);
    std::vector<double> like = train_component(&comp, examples.example, iterations);
    // The vector grows to the longest phrase's length, and each phrase's log-likelihoods are added
    // slot by slot.
    if (report->likelihood.size() < like.size()) report->likelihood.resize(like.size(), 0);
    for (size_t i = 0; i < like.size(); ++i) report->likelihood[i] += like[i];
    ++report->phrases_trained;
  }
}

// Rebuilt from what the piece now loads, so that this network and every
// later build agree.
void finish(bool accomp_only, std::atomic<float>* progress, TIMING_TRAINING_REPORT* report) {
  // The model is written first and then reloaded. The reload can pick a different file from the
  // one just written, because the player's model is preferred over the accompaniment-only one. The
  // network is rebuilt from whichever model loads, which replaces the laws trained in memory.
  if (progress) *progress = 1;
  write_trained_model(accomp_only);
  report->trained = true;
  report->written = accomp_only ? accomp_model_path() : player_model_path();
  load_trained_model();
  build_network(belief_network.trained);
}

// Nothing to learn from: the model file stays as it was.
bool no_examples(const TRAINING_EXAMPLES& examples) {
  if (!examples.example.empty()) return false;
  log_line("can't train with no examples\n");
  return true;
}

}  // namespace

TIMING_TRAINING_REPORT add_takes_to_training(const std::vector<std::string>& takes, RAT from, RAT to,
                                             std::atomic<float>* progress) {
  // The take list is written before examples are selected, so the takes stay listed even when
  // nothing is trained.
  if (!add_to_take_list(takes)) stop_program("couldn't write %s\n", take_list_path().c_str());
  TIMING_TRAINING_REPORT report;
  TRAINING_EXAMPLES examples = select_training_takes();
  if (no_examples(examples)) return report;
  ensure_network();
  // One iteration on top of the current laws, only for components that have a note in the range.
  train_network(examples, ONE_STEP, true, from, to, progress, &report);
  finish(false, progress, &report);
  return report;
}

TIMING_TRAINING_REPORT train_on_last_take(RAT from, RAT to, std::atomic<float>* progress) {
  TIMING_TRAINING_REPORT report;
  TRAINING_EXAMPLES examples = last_take_example();
  if (no_examples(examples)) return report;
  ensure_network();
  train_network(examples, ONE_STEP, true, from, to, progress, &report);
  finish(false, progress, &report);
  return report;
}

TIMING_TRAINING_REPORT retrain_timing_model(std::atomic<float>* progress) {
  TIMING_TRAINING_REPORT report;
  TRAINING_EXAMPLES examples = select_training_takes();
  if (no_examples(examples)) return report;
  // Starts from the accompaniment-only model when it reads. A missing file leaves `start` empty,
  // and a damaged one stops the program inside read_accomp_model.
  TRAINED_MODEL start;
  if (read_accomp_model(&start))
    log_line("found d %s\n", accomp_model_path().c_str());
  belief_network.trained = start;
  build_network(start);
  // Every component is considered, because skip_outside is false here.
  train_network(examples, FULL_TRAINING, false, WHOLE_PIECE_FROM, WHOLE_PIECE_TO, progress, &report);
  finish(false, progress, &report);
  return report;
}

TIMING_TRAINING_REPORT use_take_for_training(const std::string& take, std::atomic<float>* progress) {
  // The take is listed and then the model is retrained from scratch, so every listed take shapes
  // the result, not only this one.
  if (!add_to_take_list({take})) stop_program("couldn't write %s\n", take_list_path().c_str());
  return retrain_timing_model(progress);
}

TIMING_TRAINING_REPORT train_accompaniment(std::atomic<float>* progress) {
  TIMING_TRAINING_REPORT report;
  TRAINING_EXAMPLES examples = accompaniment_example();
  // Starts from default laws and ignores any model the piece already has.
  belief_network.trained = TRAINED_MODEL{};
  // The recording's note times are the performance learnt here, not the
  // played times of an orchestra that follows.
  build_network(belief_network.trained, ACCOMP_AS_PERFORMANCE);
  train_network(examples, FULL_TRAINING, false, WHOLE_PIECE_FROM, WHOLE_PIECE_TO, progress, &report);
  // accomp_only makes finish write to the accompaniment-only path.
  finish(true, progress, &report);
  return report;
}

std::vector<std::string> reset_timing_training() {
  std::vector<std::string> deleted;
  // With no player's folder nothing is deleted. A file that std::remove cannot delete, for example
  // one that is absent, is not listed.
  if (score.player_folder[0])
    for (const std::string& path : {player_model_path(), take_list_path()})
      if (std::remove(path.c_str()) == 0) deleted.push_back(path);
  // The network is rebuilt from whatever model now loads, so the deleted player's model stops
  // affecting prediction at once.
  load_trained_model();
  build_network(belief_network.trained);
  return deleted;
}
