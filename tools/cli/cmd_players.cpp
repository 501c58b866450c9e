// tembrook-cli players, pieces: who may play, and what is installed.
#include <cstdio>

#include "app/players.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/listening/player_models.h"
#include "tools/cli/args.h"
#include "tools/cli/commands.h"

namespace {

void print_players() {
  // Shows how to add a first player instead of an empty list.
  if (player_list().empty()) {
    std::printf("no players yet (add one with: tembrook-cli players --add NAME --instrument I)\n");
    return;
  }
  for (const PLAYER& p : player_list())
    std::printf("%-24s  %s\n", p.name.c_str(), p.instrument.c_str());
}

}  // namespace

int cmd_players(const std::vector<std::string>& words) {
  Args args(words, {});
  const auto name = args.option("add");
  const auto instrument = args.option("instrument");
  if (const std::string why = args.problem(0, 0, {"add", "instrument"}); !why.empty())
    return usage_error("players", why);
  // --add and --instrument must come together: one without the other is a usage error.
  if (name.has_value() != instrument.has_value())
    return usage_error("players", "--add and --instrument go together");
  if (name) {
    const std::vector<std::string> known = installed_instruments();
    bool found = false;
    // The instrument must match an installed one exactly. Otherwise the installed ones are listed
    // and nothing is added.
    for (const std::string& i : known) found |= i == *instrument;
    if (!found) {
      std::fprintf(stderr, "players: \"%s\" is not an instrument of this installation; one of:",
                   instrument->c_str());
      for (const std::string& i : known) std::fprintf(stderr, " %s", i.c_str());
      std::fprintf(stderr, "\n");
      return 1;
    }
    // The window cuts a typed name to fit; a name given whole is taken whole or not at all.
    if (name->size() > static_cast<size_t>(PLAYER_TEXT)) {
      std::fprintf(stderr, "players: \"%s\" %s\n", name->c_str(), PLAYER_NAME_RULE);
      return 1;
    }
    // An empty string means the player was added; anything else is the reason for refusal.
    const std::string refused = add_player_checked(*name, *instrument);
    if (!refused.empty()) {
      std::fprintf(stderr, "players: %s\n", refused.c_str());
      return 1;
    }
    std::printf("added %s (%s)\n", name->substr(0, PLAYER_TEXT).c_str(), instrument->c_str());
  } else if (!read_player_list()) {
    std::fprintf(stderr, "players: %s\n", player_list_failure().c_str());
    return 1;
  }
  print_players();
  return 0;
}

int cmd_pieces(const std::vector<std::string>& words) {
  Args args(words, {});
  if (const std::string why = args.problem(0, 0, {"player"}); !why.empty()) return usage_error("pieces", why);
  const std::string player = args.option("player").value_or("");
  // Fills piece_list, which is read below.
  find_pieces();
  if (piece_list().empty()) {
    std::printf("no pieces in %sscores/ (tools/install-demo installs the demo piece)\n",
                data_root().c_str());
    return 0;
  }
  for (const PIECE& p : piece_list()) {
    // Takes are only looked up when --player is given.
    const char* takes = !player.empty() && player_has_takes(player, p.tag) ? "  (has takes)" : "";
    // A raw orchestra file means nothing more to say. Failing that, an ogg means it has not been
    // decoded yet. With neither, the piece has no orchestra recording.
    const char* raw = piece_has_raw(p.tag)   ? ""
                      : piece_has_ogg(p.tag) ? "  (orchestra not decoded yet)"
                                             : "  (no orchestra recording)";
    std::printf("%-20s  %s%s%s\n", p.tag.c_str(), p.title.c_str(), takes, raw);
  }
  return 0;
}
