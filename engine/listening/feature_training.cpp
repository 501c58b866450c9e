/*
 * Trains the feature trees of the observation model from a list of recorded takes and writes the
 * quantile, distribution, counts and optional background files. train_observation_model has two
 * starting modes. In scratch mode it gathers quantiles from the takes and installs initial trees;
 * otherwise it reads existing quantiles and distributions. It then runs the requested rounds of
 * aligning, counting and regrowing the trees. TRAINER loads each take into shared global state
 * (score, signals, alignment) before any work on it. ModelsInUse copies the global registry first
 * and assigns the copy back in its destructor, so the trained trees reach only the files.
 */
#include "engine/listening/feature_training.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"
#include "engine/core/stop.h"
#include "engine/listening/alignment.h"
#include "engine/listening/feature_quanta.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/features.h"
#include "engine/listening/front_end.h"
#include "engine/listening/listening_take.h"
#include "engine/listening/model_files.h"
#include "engine/listening/piece_listening.h"
#include "engine/listening/signals.h"
#include "engine/listening/snapshot_store.h"
#include "engine/listening/spectrum.h"
#include "engine/listening/tree_training.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_state.h"

namespace {

std::string trimmed(const char* text) {
  std::string s(text);
  // Only trailing spaces, tabs and carriage returns are cut: "take1 \r" becomes "take1", and an
  // all-blank string becomes empty.
  size_t end = s.find_last_not_of(" \t\r");
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// Puts back, however training ends, what it changes of the models in use.
class ModelsInUse {
 public:
  // The copy lives on the heap: 4096 tree nodes of 85 four-byte fields come to over a megabyte.
  ModelsInUse() : registry_(std::make_unique<FEATURE_REGISTRY>(features)) {}
  // Assigning back discards the quantiles and trees that training installed in the global
  // registry.
  ~ModelsInUse() { features = *registry_; }
  ModelsInUse(const ModelsInUse&) = delete;
  ModelsInUse& operator=(const ModelsInUse&) = delete;

 private:
  std::unique_ptr<FEATURE_REGISTRY> registry_;
};

struct TRAINER {
  // This is held by reference, so the trainer must not outlive the request.
  const TRAINING_REQUEST& request;
  std::vector<TRAINING_TAKE> takes;
  std::string loaded_piece, loaded_player;  // the piece in the score, read for that player
  // steps is the number of take lines expected over all passes, and steps_done counts those
  // reported so far.
  int steps = 0;
  int steps_done = 0;
  // The take in hand is heard as it was recorded; the player's setting comes
  // back before the next take is prepared and when training ends.
  std::optional<HeardAsRecorded> heard;

  // A take's line is one step of the whole; an iteration's line is none.
  void report(TRAINING_PROGRESS p) {
    if (p.step != TRAINING_PROGRESS::ITERATION) ++steps_done;
    // With 4 takes, 2 iterations and scratch, steps is 12, so after the quantile pass done is
    // 4/12. With no steps it reports 1.0 instead of dividing by zero.
    p.done = steps > 0 ? static_cast<double>(steps_done) / steps : 1.0;
    if (request.progress) request.progress(p);
  }

  // The take's piece (read again only for another piece or player), its
  // signals, range and graph; false, logged, when any of them is missing.
  bool load(const TRAINING_TAKE& item) {
    if (!select_player_piece(item.player, item.piece)) return false;
    // steps_done is cleared first, so a failed read forces the next take to read the score again.
    if (item.piece != loaded_piece || item.player != loaded_player) {
      loaded_piece.clear();
      std::string stem = data_root() + "scores/" + item.piece + "/" + item.piece;
      if (!read_piece(stem.c_str(), take_folder().c_str())) {
        log_line("Couldn't read score: %s\n", score.failure);
        return false;
      }
      prepare_piece_listening();
      // A score with no solo part fails without a log line and leaves nothing marked as loaded.
      if (score.num_solo == 0) return false;
      loaded_piece = item.piece;
      loaded_player = item.player;
    }
    std::string error;
    if (read_listening_take(item.take, &error) < 0) {
      log_line("%s\n", error.c_str());
      return false;
    }
    RAT start, end;
    recorded_range(&start, &end);
    if (!prepare_range(start, end)) return false;
    // The previous object is destroyed before the new one is made, so two never exist at once.
    heard.reset();
    heard.emplace();
    return true;
  }

  // For each feature value, samples over at most QUANTILE_TOKENS tokens across the takes, then
  // keeps 100 evenly spaced order statistics as that value's quantile row.
  void gather_quantiles() {
    std::vector<std::vector<float>> samples(static_cast<size_t>(features.num_values));
    int tokens = 0;
    bool full = false;
    for (size_t i = 0; i < takes.size() && !full; ++i) {
      TRAINING_PROGRESS p{TRAINING_PROGRESS::QUANTILES};
      p.index = static_cast<int>(i);
      p.take = &takes[i];
      p.ok = load(takes[i]);
      if (!p.ok) log_line("couldn't train on %s\n", takes[i].take.c_str());
      // A take that fails to load adds no tokens but is still reported as one step.
      int64_t num_tokens = p.ok ? listening_signals.num_samples / FRAME_SAMPLES : 0;
      for (int64_t t = 0; t < num_tokens; ++t) {
        // The cap is tested before a token is computed, so exactly QUANTILE_TOKENS are kept. The
        // remaining takes are then skipped unreported.
        if (tokens == QUANTILE_TOKENS) {
          log_line("ignoring subsequent data\n");
          full = true;
          break;
        }
        token_features(t);
        for (int f = 0; f < features.num_features; ++f) {
          const FEATURE& feature = features.feature[f];
          for (int d = 0; d < feature.dim; ++d)
            samples[static_cast<size_t>(feature.first_value + d)].push_back(feature.values[d]);
        }
        ++tokens;
        ++p.tokens;
      }
      report(p);
    }
    // If the table fills after 6 of 10 takes, this lifts steps_done from 6 to 10.
    steps_done = static_cast<int>(takes.size());  // the takes a full table skipped
    log_line("total frames = %d\n", tokens);
    // Stopping here keeps the sort below from indexing empty sample lists.
    if (tokens == 0) stop_program("not enough successful files to train\n");
    for (int row = 0; row < features.num_values; ++row) {
      std::vector<float>& s = samples[static_cast<size_t>(row)];
      std::sort(s.begin(), s.end());
      // Entry k is sample k*size/100: with 1000 samples, entry 0 is the minimum and entry 99 is
      // sample 990, not the maximum.
      for (int k = 0; k < NUM_QUANTILES; ++k)
        features.quantile[row][k] = s[static_cast<size_t>(k) * s.size() / NUM_QUANTILES];
    }
  }

  // The room: the mean normalised spectrum of the quietest tokens of every
  // take (its lead-in and the breaths between phrases).
  std::vector<double> measure_background() {
    std::vector<double> sum(NUM_BINS, 0.0);
    int counted = 0;
    float power[NUM_BINS];
    for (const TRAINING_TAKE& item : takes) {
      if (!load(item)) continue;
      const int64_t T = listening_signals.num_samples / FRAME_SAMPLES;
      // The first pass measures every token's energy, and the second computes spectra only for the
      // quiet ones.
      std::vector<float> energy(static_cast<size_t>(T));
      for (int64_t t = 0; t < T; ++t) {
        load_frame(t);
        float e = 0;
        for (float s : front_end.solo_frame) e += s * s;
        energy[static_cast<size_t>(t)] = e;
      }
      // Digital silence (a rendered take's lead-in) tells nothing of a room.
      std::vector<float> sorted;
      for (float e : energy)
        if (e > 0) sorted.push_back(e);
      if (sorted.empty()) continue;
      // The threshold is the energy at rank quiet in ascending order among the nonzero energies,
      // so roughly the quietest QUIET_PERCENT percent are counted.
      size_t quiet = sorted.size() * QUIET_PERCENT / 100;
      // Only one rank is needed, so a partial ordering suffices.
      std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(quiet), sorted.end());
      const float threshold = sorted[quiet];
      for (int64_t t = 0; t < T; ++t) {
        float e = energy[static_cast<size_t>(t)];
        // Tokens exactly at the threshold are included, and zero-energy tokens are excluded, as
        // they were from the ranking.
        if (e <= 0 || e > threshold) continue;
        load_frame(t);
        frame_spectrum(front_end.solo_frame, power);
        double total = 0;
        for (float p : power) total += p;
        // This also rejects NaN. Each spectrum is scaled to sum 1, so loud and soft quiet tokens
        // weigh alike in the mean.
        if (!(total > 0)) continue;
        for (int k = 0; k < NUM_BINS; ++k) sum[static_cast<size_t>(k)] += power[k] / total;
        ++counted;
      }
    }
    if (counted == 0) stop_program("no quiet tokens to measure the room in\n");
    for (double& v : sum) v /= counted;
    log_line("room measured in %d tokens\n", counted);
    return sum;
  }

  // Every posterior pair of every token, into the table of each feature:
  // its state's class, the token's quantum.
  void count_take(std::vector<CLASS_COUNTS>* counts) {
    // This reads the alignment left by align_posteriors, which must have succeeded for this take.
    const int64_t T = alignment.num_tokens;
    int quantum[MAX_FEATURES];
    for (int64_t t = 0; t < T; ++t) {
      // Quanta depend only on the token, not on the state, so each is computed once per token.
      replay_token_features(t);
      for (int f = 0; f < features.num_features; ++f)
        quantum[f] = feature_quantum(f, features.feature[f].values);
      float age = accomp_onset_age(t, alignment.onsets);
      const STATE_PROB* pairs = token_pairs(t);
      // Each posterior pair adds its probability to the (class, quantum) cell of every feature, so
      // a token adds its whole posterior mass to each table.
      for (int j = 0; j < snapshots.count[t]; ++j) {
        const gnode& s = graph_state(pairs[j].state);
        for (int f = 0; f < features.num_features; ++f) {
          const FEATURE& feature = features.feature[f];
          int c = feature.classifier(s.position, s.note, nullptr, s.kind, s.pitch, s.prev_pitch,
                                     nullptr, age, feature.index);
          // A class outside the feature's range stops training instead of writing outside the
          // table.
          if (c < 0 || c >= feature.num_classes) stop_program("bad sig f= %d sign = %d \n", f, c);
          (*counts)[static_cast<size_t>(f)].at(c, quantum[f]) += pairs[j].prob;
        }
      }
    }
  }

  // One round: align every take with the current trees and count, then
  // grow, prune and recount every feature's tree. Returns "counts.txt".
  std::string iterate(int iteration) {
    std::vector<CLASS_COUNTS> counts;
    for (int f = 0; f < features.num_features; ++f) counts.push_back(empty_counts(f));
    TRAINING_PROGRESS sum{TRAINING_PROGRESS::ITERATION};
    sum.iteration = iteration;
    for (size_t i = 0; i < takes.size(); ++i) {
      TRAINING_PROGRESS p{TRAINING_PROGRESS::TAKE};
      p.iteration = iteration;
      p.index = static_cast<int>(i);
      p.take = &takes[i];
      // Alignment runs only when loading succeeded.
      p.ok = load(takes[i]) && align_posteriors();
      if (p.ok) {
        count_take(&counts);
        p.tokens = alignment.num_tokens;
        p.log_likelihood = alignment.log_likelihood;
        sum.tokens += p.tokens;
        sum.log_likelihood += p.log_likelihood;
        ++sum.takes_counted;
      } else {
        log_line("couldn't train on %s\n", takes[i].take.c_str());
      }
      report(p);
    }
    if (sum.takes_counted == 0) stop_program("not enough successful files to train\n");
    log_line("iteration %d: %d takes, %d tokens, log likelihood = %f\n", iteration,
             sum.takes_counted, static_cast<int>(sum.tokens), sum.log_likelihood);

    std::vector<TRAIN_TREE> trees;
    for (int f = 0; f < features.num_features; ++f) {
      CLASS_COUNTS& table = counts[static_cast<size_t>(f)];
      double total = total_mass(table);
      if (!(total > 0)) stop_program("about to divide by 0\n");
      // Each table is scaled to sum 1 before its tree is grown.
      for (double& m : table.mass) m /= total;
      trees.push_back(grow_tree(f, table));
      prune_tree(&trees.back(), MAX_TRAINED_LEAVES);
    }
    // The next round's alignment uses the trees installed here.
    install_trained_trees(trees);
    std::string report_text;
    // Every round builds its own text; only the last round's is written out.
    for (int f = 0; f < features.num_features; ++f)
      recount_leaves(f, counts[static_cast<size_t>(f)], static_cast<double>(sum.tokens),
                     &report_text);
    // The round's summary comes after all its takes and, being an iteration line, does not advance
    // steps_done.
    report(sum);
    return report_text;
  }
};

// Each row is written as 100 values, one per line, followed by a blank line.
void write_quantiles(FILE* f) {
  for (int row = 0; row < features.num_values; ++row) {
    for (int k = 0; k < NUM_QUANTILES; ++k)
      std::fprintf(f, "%s\n", model_real(features.quantile[row][k]).c_str());
    std::fputs("\n", f);
  }
}

void open_output(AtomicFile* file, const std::string& path) {
  if (!file->open(path)) stop_program("can't open %s\n", path.c_str());
}

}  // namespace

// Expects "num files = n" and then n pairs of "score = piece" and "audio data = rest of line". An
// audio entry such as x/take3 overrides the player with x and keeps take3; only the first slash
// splits it.
std::vector<TRAINING_TAKE> read_training_list(const std::string& path, const std::string& player) {
  FILE* f = open_to_read(path.c_str(), "r");
  if (!f) stop_program("couldn't open %s\n", path.c_str());
  std::unique_ptr<FILE, int (*)(FILE*)> closer(f, std::fclose);
  int n = 0;
  // The leading space skips any whitespace, and the literal words must match exactly.
  if (std::fscanf(f, " num files = %d", &n) != 1) stop_program("bad training list %s\n", path.c_str());
  // The count must lie between 1 and MAX_TRAINING_TAKES.
  if (n > MAX_TRAINING_TAKES || n < 1) stop_program("cannot train on %d files\n", n);
  std::vector<TRAINING_TAKE> takes;
  for (int i = 0; i < n; ++i) {
    // The widths leave room for the terminator. The piece name stops at whitespace, while the
    // audio entry runs to the end of its line and is trimmed.
    char piece[256] = "", audio[1024] = "";
    if (std::fscanf(f, " score = %255s", piece) != 1 ||
        std::fscanf(f, " audio data = %1023[^\n]", audio) != 1)
      stop_program("bad training list %s (take %d)\n", path.c_str(), i + 1);
    TRAINING_TAKE take{piece, player, trimmed(audio)};
    size_t slash = take.take.find('/');
    if (slash != std::string::npos) {
      take.player = take.take.substr(0, slash);
      take.take = take.take.substr(slash + 1);
    }
    takes.push_back(take);
  }
  return takes;
}

void train_observation_model(const TRAINING_REQUEST& request) {
  // Only "scratch" and "initialize" are accepted.
  const bool scratch = request.option == "scratch";
  if (!scratch && request.option != "initialize")
    stop_program("undefined training option: %s\n", request.option.c_str());
  // This must be built before anything below changes the registry.
  ModelsInUse restore;
  TRAINER trainer{request, read_training_list(request.list_path, request.player), "", "", 0, 0, std::nullopt};
  // Scratch adds one pass for quantiles, so 5 takes with 3 iterations give 20 steps.
  trainer.steps = static_cast<int>(trainer.takes.size()) * (request.iterations + (scratch ? 1 : 0));

  if (scratch) {
    trainer.gather_quantiles();
    install_initial_trees();
  } else {
    if (!read_quant(request.quant_path.c_str()))
      stop_program("couldn't open %s\n", request.quant_path.c_str());
    if (!read_distributions(request.dist_path.c_str()))
      stop_program("couldn't open %s\n", request.dist_path.c_str());
  }
  std::string counts_text;
  // Only the last round's counts text is kept, and zero iterations leave it empty.
  for (int i = 1; i <= request.iterations; ++i) counts_text = trainer.iterate(i);
  std::vector<double> room;
  if (!request.background_path.empty()) room = trainer.measure_background();

  // A missing trailing slash is added, but an empty out_dir stays empty, leaving the bare file
  // names.
  std::string dir = request.out_dir.empty() || request.out_dir.back() == '/' ? request.out_dir
                                                                            : request.out_dir + "/";
  if (!make_folders(dir)) stop_program("can't open %s\n", dir.c_str());
  AtomicFile quant, dist, counts;
  open_output(&quant, dir + "quant.dat");
  open_output(&dist, dir + "distribution.dat");
  open_output(&counts, dir + "counts.txt");
  AtomicFile background;
  // The background file is opened only when a room spectrum was measured.
  if (!room.empty()) {
    open_output(&background, request.background_path);
    for (double v : room) std::fprintf(background.file(), "%s\n", model_real(static_cast<float>(v)).c_str());
  }
  write_quantiles(quant.file());
  if (!write_trees(dist.file())) stop_program("can't write %s\n", (dir + "distribution.dat").c_str());
  std::fputs(counts_text.c_str(), counts.file());
  // All three are complete before the first replaces an old file.
  if (!quant.commit()) stop_program("can't write %s\n", (dir + "quant.dat").c_str());
  if (!dist.commit()) stop_program("can't write %s\n", (dir + "distribution.dat").c_str());
  if (!counts.commit()) stop_program("can't write %s\n", (dir + "counts.txt").c_str());
  // The background file is committed last, after the three model files.
  if (!room.empty() && !background.commit())
    stop_program("can't write %s\n", request.background_path.c_str());
}
