// tembrook-cli takes: a player's takes of a piece, what each holds, and
// which of them the timing model learns from.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/prediction/training_examples.h"
#include "engine/takes/take_catalog.h"
#include "engine/takes/take_state.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"

// Prints one line per take that list_takes returns and marks those the piece's .bex training list
// names, then reports each listed name that no take matches. It returns 2 for wrong words, 1 when
// the piece or player cannot be resolved, and 0 otherwise.
int cmd_takes(const std::vector<std::string>& words) {
  Args args(words, {});
  if (args.positional().size() != 1 || !args.unknown({"player"}).empty() ||
      !args.missing_value().empty()) {
    std::fprintf(stderr, "usage: tembrook-cli takes PIECE [--player NAME]\n");
    return 2;
  }
  std::string folder, tag;
  if (!resolve_piece("takes", args.positional()[0], &folder, &tag)) return 1;
  std::string player;
  if (!resolve_player("takes", args, "default", &player)) return 1;
  // take_folder() and list_takes() are called without arguments, so the player and piece are
  // selected before either of them.
  select_player_piece(player, tag);

  const std::string list_path = take_folder() + tag + ".bex";
  std::vector<std::string> listed;
  // Without a list file nothing is read, every take prints "-" and the summary says none.
  const bool has_list = is_file(list_path) && read_take_list(list_path, &listed);
  const std::vector<TAKE_SUMMARY> takes = list_takes();
  std::printf("takes of %s by %s in %s\n", tag.c_str(), player.c_str(), take_folder().c_str());
  for (const TAKE_SUMMARY& t : takes) {
    const bool training = std::find(listed.begin(), listed.end(), t.name) != listed.end();
    std::string range = t.start_pos.empty() ? "no range" : t.start_pos + " to " + t.end_pos;
    // The first state that holds wins: a take being recorded is shown so even if aligned, and one
    // neither aligned nor with a start position shows "no parse".
    const char* state = t.recording  ? "being recorded"
                        : t.aligned    ? "aligned"
                        : t.start_pos.empty() ? "no parse"
                                              : "stopped early";
    std::printf("  %-28s %7.2f s  %-28s %-13s %s%s%s\n", t.name.c_str(), t.seconds, range.c_str(),
                state, training ? "training" : "-", t.recovered.empty() ? "" : "  recovered: ",
                t.recovered.c_str());
  }
  for (const std::string& name : listed)
    if (std::none_of(takes.begin(), takes.end(), [&](const TAKE_SUMMARY& t) { return t.name == name; }))
      std::printf("  %-28s listed for training but not found\n", name.c_str());
  // The temporary string lives until the printf call ends, so its c_str() stays valid.
  std::printf("%zu takes; training list %s: %s\n", takes.size(), list_path.c_str(),
              has_list ? (std::to_string(listed.size()) + " takes").c_str() : "none");
  return 0;
}
