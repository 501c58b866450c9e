// tembrook-cli delete-take: a take and every file of it go, and it leaves
// the player's training lists.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/api.h"
#include "engine/takes/api.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"
#include "tools/cli/piece_arg.h"

int cmd_delete_take(const std::vector<std::string>& words) {
  Args args(words, {});
  if (args.positional().size() != 2 || !args.unknown({"player"}).empty() ||
      !args.missing_value().empty()) {
    std::fprintf(stderr, "usage: tembrook-cli delete-take PIECE TAKE [--player NAME]\n");
    return 2;
  }
  std::string folder, tag;
  if (!resolve_piece("delete-take", args.positional()[0], &folder, &tag)) return 1;
  std::string player;
  if (!resolve_player("delete-take", args, "default", &player)) return 1;
  select_player_piece(player, tag);
  const std::string& name = args.positional()[1];
  const std::vector<std::string> files = select_take(name) ? files_of_take(name)
                                                           : std::vector<std::string>{};
  if (files.empty()) {
    std::fprintf(stderr, "delete-take: no take %s in %s\n", printable(name).c_str(),
                 take_folder().c_str());
    return 1;
  }
  // Out of the lists first: a list naming a take that is gone would stop
  // training.
  bool trained = false;
  for (const char* list : {".bex", ".ex"}) {
    const std::string path = take_folder() + tag + list;
    bool listed = false;
    if (!remove_from_take_list(path, name, &listed)) {
      std::fprintf(stderr, "delete-take: couldn't rewrite %s: %s; nothing deleted\n", path.c_str(),
                   std::strerror(errno));
      return 1;
    }
    trained = trained || listed;
  }
  int failed = 0;
  for (const std::string& file : files) {
    const std::string path = take_folder() + file;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      std::fprintf(stderr, "delete-take: couldn't delete %s: %s\n", path.c_str(), std::strerror(errno));
      ++failed;
    }
  }
  if (failed) return 1;
  std::printf("deleted take %s of %s (%zu files)\n", name.c_str(), player.c_str(), files.size());
  if (trained)
    std::printf("it was in the training lists: the timing model keeps what it learnt from it until "
                "tembrook-cli train %s retrain\n",
                tag.c_str());
  return 0;
}
