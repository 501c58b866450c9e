// tembrook-cli reset-training: forget what a player taught the program on a
// piece, the timing model (its model file and training list) or the
// listening examples.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/timing_ops.h"
#include "engine/prediction/trained_model.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"

int cmd_reset_training(const std::vector<std::string>& words) {
  Args args(words, {"timing", "listening"});
  const bool timing = args.flag("timing");
  const bool listening = args.flag("listening");
  // Exactly one of `--timing` and `--listening` is required. `timing == listening` rejects both
  // giving both flags and giving neither. Any other option, or an option left without its value,
  // also gets the usage message and status 2.
  if (args.positional().size() != 1 || timing == listening || !args.unknown({"timing", "listening", "player"}).empty() ||
      !args.missing_value().empty()) {
    std::fprintf(stderr, "usage: tembrook-cli reset-training PIECE --timing | --listening [--player NAME]\n");
    return 2;
  }
  std::string folder, tag;
  if (!resolve_piece("reset-training", args.positional()[0], &folder, &tag)) return 1;
  std::string player;
  if (!resolve_player("reset-training", args, "default", &player)) return 1;
  const std::string player_folder = player_piece_folder(player, tag);

  std::vector<std::string> deleted;
  if (listening) {
    // The listening examples are one file in the player's folder for the piece. It is listed as
    // deleted only when `std::remove` succeeds, so an absent file adds nothing.
    const std::string examples = player_folder + tag + ".ex";
    if (std::remove(examples.c_str()) == 0) deleted.push_back(examples);
  } else {
    PIECE_LOAD load;
    load.folder = folder;
    load.tag = tag;
    load.player = player;
    // The piece is loaded before the timing reset. A failed load returns 1 before anything is
    // deleted.
    if (!load_piece_saying_why("reset-training", load)) return 1;
    deleted = reset_timing_training();
  }
  for (const std::string& path : deleted) std::printf("deleted %s\n", path.c_str());
  // An empty list means nothing of the chosen kind was found to delete. This is reported as normal
  // output, with status 0.
  if (deleted.empty())
    std::printf("%s had no %s training on %s\n", player.c_str(), timing ? "timing" : "listening", tag.c_str());
  // After the reset, the network may still hold a trained model. If it does, that model is
  // reported as the orchestra's own, read from `accomp_model_path`; otherwise the model is
  // reported as untrained.
  if (timing)
    std::printf("the timing model of %s is now %s\n", tag.c_str(),
                belief_network.trained.count() > 0 ? ("the orchestra's own: " + accomp_model_path()).c_str()
                                                   : "untrained");
  return 0;
}
