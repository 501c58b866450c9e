// tembrook-cli train-listening: an instrument's listening models trained
// from a list of takes, a line per take and per iteration, and a progress
// bar when standard error is a terminal.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/listening/feature_training.h"
#include "engine/listening/player_models.h"
#include "tools/cli/args.h"
#include "tools/cli/piece_arg.h"

namespace {

// Prints the usage and the list file's format to standard error and returns 2, the exit code for
// wrong words.
int usage() {
  std::fprintf(stderr,
               "usage: tembrook-cli train-listening --list FILE --out DIR "
               "[--initialize QUANT DIST] [--player NAME] [--instrument NAME] [--background FILE]\n"
               "  FILE: \"num files = N\", then per take \"score = PIECE\" and "
               "\"audio data = TAKE\" (or PLAYER/TAKE)\n");
  return 2;
}

// A bar redrawn on one line of standard error. Whether it is shown is decided once, from whether
// standard error is a terminal, so redirected output holds no control codes.
class ProgressBar {
 public:
  ProgressBar() : shown_(isatty(fileno(stderr)) != 0) {}

  void clear() const {
    // A carriage return, then erase-to-end-of-line, wipes the bar, so a progress line printed next
    // starts on a clean line.
    if (shown_) std::fputs("\r\033[K", stderr);
  }
  void draw(double done) const {
    if (!shown_) return;
    constexpr int width = 40;
    // done is a fraction, 0 to 1 here: 0.5 fills 20 of the 40 cells and prints 50 %, and the added
    // 0.5 rounds to the nearest cell.
    int filled = static_cast<int>(done * width + 0.5);
    std::fprintf(stderr, "\r[%s%s] %3.0f %%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), '.').c_str(), 100 * done);
    std::fflush(stderr);
  }

 private:
  bool shown_;
};

// An ITERATION step prints one summary of the pass. Any other step prints one take's result,
// labelled quantiles for QUANTILES and iteration otherwise, with the iteration number shown only
// for TAKE steps and the take's index counted from 1.
void print_progress(const TRAINING_PROGRESS& p, int num_takes) {
  if (p.step == TRAINING_PROGRESS::ITERATION) {
    std::printf("iteration %d: %d of %d takes aligned, %lld tokens, log-likelihood %.1f\n",
                p.iteration, p.takes_counted, num_takes, static_cast<long long>(p.tokens),
                p.log_likelihood);
  } else {
    const char* what = p.step == TRAINING_PROGRESS::QUANTILES ? "quantiles" : "iteration";
    std::printf("%s", what);
    if (p.step == TRAINING_PROGRESS::TAKE) std::printf(" %d", p.iteration);
    std::printf("  take %d/%d %s/%s (%s): ", p.index + 1, num_takes, p.take->player.c_str(),
                p.take->take.c_str(), p.take->piece.c_str());
    if (!p.ok)
      std::printf("couldn't train on it (see the log)\n");
    else if (p.step == TRAINING_PROGRESS::QUANTILES)
      std::printf("%lld tokens\n", static_cast<long long>(p.tokens));
    else
      std::printf("%lld tokens, log-likelihood %.1f\n", static_cast<long long>(p.tokens),
                  p.log_likelihood);
  }
  // Flushed so the line is out before the bar is redrawn on standard error.
  std::fflush(stdout);
}

}  // namespace

int cmd_train_listening(const std::vector<std::string>& words) {
  Args args(words, {});
  auto list = args.option("list");
  auto out = args.option("out");
  auto quant = args.option("initialize");
  // --initialize takes two files: the second stands alone among the words.
  size_t positional = quant ? 1 : 0;
  // Exactly one positional word, the DIST file, is needed with --initialize, and none without it.
  if (!list || !out || args.positional().size() != positional || !args.missing_value().empty() ||
      !args.unknown({"list", "out", "initialize", "player", "instrument", "background"}).empty())
    return usage();
  std::string player;
  if (!resolve_player("train-listening", args, "default", &player)) return 1;
  // The instrument shapes the note templates the takes are aligned with.
  std::string instrument;
  if (!resolve_instrument("train-listening", args, &instrument)) return 1;
  if (!use_player_listening_models(player, instrument)) {
    std::fprintf(stderr, "train-listening: \"%s\" cannot name an instrument\n", instrument.c_str());
    return 1;
  }

  TRAINING_REQUEST request;
  request.list_path = *list;
  request.out_dir = *out;
  request.player = player;
  request.background_path = args.option("background").value_or("");
  if (quant) {
    request.option = "initialize";
    request.quant_path = *quant;
    request.dist_path = args.positional()[0];
  }
  // The list is read here only to count its takes for the "of N" in each progress line.
  int num_takes = static_cast<int>(read_training_list(*list, player).size());
  ProgressBar bar;
  // Each report clears the bar, prints its line, then redraws the bar, so the bar always sits
  // below the latest line.
  request.progress = [&](const TRAINING_PROGRESS& p) {
    bar.clear();
    print_progress(p, num_takes);
    bar.draw(p.done);
  };
  auto start = std::chrono::steady_clock::now();
  train_observation_model(request);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bar.clear();
  // A trailing slash is added only when missing, so the printed file names join the folder either
  // way.
  std::string dir = request.out_dir.back() == '/' ? request.out_dir : request.out_dir + "/";
  std::printf("train-listening: wrote %squant.dat, distribution.dat and counts.txt in %.1f s\n",
              dir.c_str(), secs);
  return 0;
}
