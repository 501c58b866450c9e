// tembrook-cli graph: the listening graph of a range of a piece, state by
// state, so that a person can check the note models by eye.
#include <cstdio>
#include <string>

#include "engine/core/paths.h"
#include "engine/listening/graph_view.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"

int cmd_graph(const std::vector<std::string>& words) {
  Args args(words, {});
  auto from = args.option("from");
  auto to = args.option("to");
  if (args.positional().size() != 1 || !args.unknown({"from", "to", "player"}).empty() ||
      !args.missing_value().empty() || !from || !to) {
    std::fprintf(stderr, "usage: tembrook-cli graph PIECE --from POS --to POS [--player NAME]\n");
    return 2;
  }
  PIECE_LOAD load;
  if (!resolve_piece("graph", args.positional()[0], &load.folder, &load.tag) ||
      !resolve_player("graph", args, "", &load.player))
    return 1;
  // The load builds the templates, the length model and the whole piece's
  // graph; the view builds the range's own.
  load.listening = true;
  if (!load_piece_saying_why("graph", load)) return 1;
  return view_graph(stdout, from->c_str(), to->c_str()) ? 0 : 1;
}
