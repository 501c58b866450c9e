// tembrook-cli train: the timing model learns from a player's takes, or a
// piece's accompaniment-only model from its orchestra recording.
//   train PIECE add TAKE...      list the takes for training, one step on the list
//   train PIECE last             one step on the last listed take
//   train PIECE retrain          five steps on the listed takes, from the orchestra's model
//   train PIECE accompaniment    five steps on the orchestra recording's note times
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/take_training.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/prediction/timing_ops.h"
#include "engine/prediction/training_examples.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: tembrook-cli train PIECE add TAKE... | last | retrain | accompaniment "
               "[--player NAME] [--from POS --to POS]\n");
  return 2;
}

bool read_range(const Args& args, RAT* from, RAT* to) {
  *from = WHOLE_PIECE_FROM;
  *to = WHOLE_PIECE_TO;
  for (const char* name : {"from", "to"}) {
    auto text = args.option(name);
    if (!text) continue;
    RAT p = pos_from_string(text->c_str());
    if (rat_is_invalid(p) || p.den <= 0) {
      std::fprintf(stderr, "train: no position %s in this piece\n", text->c_str());
      return false;
    }
    *(name[0] == 'f' ? from : to) = p;
  }
  return true;
}

void print_report(const TIMING_TRAINING_REPORT& report, double seconds) {
  std::printf("trained on %zu %s:", report.examples.size(),
              report.examples.size() == 1 ? "example" : "examples");
  for (const std::string& name : report.examples) std::printf(" %s", name.c_str());
  std::printf("\n%d phrases trained, %d skipped\n", report.phrases_trained, report.phrases_skipped);
  for (size_t i = 0; i < report.likelihood.size(); ++i)
    std::printf("iteration %zu of %zu: log-likelihood %.3f\n", i + 1, report.likelihood.size(),
                report.likelihood[i]);
  std::printf("wrote %s (%.3f s)\n", report.written.c_str(), seconds);
}

}  // namespace

int cmd_train(const std::vector<std::string>& words) {
  Args args(words, {});
  const auto& pos = args.positional();
  if (pos.size() < 2 || !args.unknown({"player", "from", "to"}).empty() ||
      !args.missing_value().empty())
    return usage();
  const std::string& op = pos[1];
  const bool add = op == "add";
  if (!add && op != "last" && op != "retrain" && op != "accompaniment") return usage();
  if (add != (pos.size() > 2)) return usage();

  std::string folder, tag;
  if (!resolve_piece("train", pos[0], &folder, &tag)) return 1;
  std::string player;
  if (!resolve_player("train", args, "default", &player)) return 1;
  PIECE_LOAD load;
  load.folder = folder;
  load.tag = tag;
  load.player = player;
  load.prediction = true;
  if (!load_piece_saying_why("train", load)) return 1;
  RAT from, to;
  if (!read_range(args, &from, &to)) return 1;

  std::vector<std::string> takes(pos.begin() + 2, pos.end());
  for (const std::string& take : takes) {
    // A take learns through its alignment; one without is refused before
    // the list changes.
    if (!is_safe_name(take) || !is_file(std::string(score.player_folder) + take + ".atm")) {
      std::fprintf(stderr, "train: %s has no alignment (%s.atm) among %s's takes; align it first\n",
                   take.c_str(), take.c_str(), player.c_str());
      return 1;
    }
  }

  const auto started = std::chrono::steady_clock::now();
  TIMING_TRAINING_REPORT report;
  if (add)
    report = add_verified_takes(takes, from, to);
  else if (op == "last")
    report = train_on_last_take(from, to);
  else if (op == "retrain")
    report = retrain_timing_model();
  else
    report = train_accompaniment();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  if (!report.trained) {
    std::fprintf(stderr, "train: can't train with no examples (the training list %s names no aligned take)\n",
                 take_list_path().c_str());
    return 1;
  }
  print_report(report, seconds);
  return 0;
}
