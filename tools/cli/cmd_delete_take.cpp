// tembrook-cli delete-take: a take and every file of it go, and it leaves
// the player's training lists.
#include <cstdio>
#include <string>
#include <vector>

#include "app/api.h"
#include "engine/core/api.h"
#include "engine/takes/api.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"
#include "tools/cli/take_arg.h"

// PIECE TAKE with --player is resolved the same way as in export-wav.
int cmd_delete_take(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(2, 2, {"player"}); !why.empty()) return usage_error("delete-take", why);
  std::string folder, tag, player, name;
  if (!resolve_piece("delete-take", args.positional()[0], &folder, &tag) ||
      !resolve_player("delete-take", args, "default", &player) ||
      !resolve_take("delete-take", args.positional()[1], tag, args.option("player").has_value(), &player, &name))
    return 1;
  // delete_take gets only the take name, so the player and piece are selected first.
  select_player_piece(player, tag);
  const TAKE_DELETION gone = delete_take(name);
  // A failure can come with some files deleted. In that case both the failure and the summary are
  // printed, and the exit status is still 1.
  if (!gone.failure.empty()) std::fprintf(stderr, "delete-take: %s\n", printable(gone.failure).c_str());
  if (gone.deleted.empty()) {
    // Nothing deleted and no failure given means the name matched no take.
    if (gone.failure.empty())
      std::fprintf(stderr, "delete-take: no take %s in %s\n", printable(name).c_str(),
                   take_folder().c_str());
    return 1;
  }
  std::printf("deleted take %s of %s (%zu files)\n", name.c_str(), player.c_str(), gone.deleted.size());
  // Only the lists change; the message tells how to drop what the model already learnt.
  if (gone.was_training)
    std::printf("it was in the training lists: the timing model keeps what it learnt from it until "
                "tembrook-cli train %s retrain\n",
                tag.c_str());
  return gone.failure.empty() ? 0 : 1;
}
