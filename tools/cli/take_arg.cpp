/*
 * Fills a TAKE_REQUEST from the first two positional words and the --player, --instrument, --from
 * and --to options, stopping at the first that fails.
 */
#include "tools/cli/take_arg.h"

#include "tools/cli/piece_arg.h"

bool take_request(const char* command, const Args& args, TAKE_REQUEST* out) {
  if (!resolve_piece(command, args.positional()[0], &out->piece.folder, &out->piece.tag) ||
      !resolve_player(command, args, "default", &out->piece.player) ||
      !resolve_instrument(command, args, &out->piece.instrument))
    return false;
  out->take = args.positional()[1];
  out->from = args.option("from").value_or("");
  out->to = args.option("to").value_or("");
  return true;
}
