/*
 * Turns command-line words into a piece folder and tag, a player name and an instrument, and loads
 * a piece. Each function prints a message beginning with the command's name on standard error
 * before it returns false. A path argument is canonicalised, and its tag becomes the real folder's
 * name. A plain tag must pass is_safe_name and maps under the data root's "scores".
 */
#include "tools/cli/piece_arg.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/printable.h"
#include "engine/listening/player_models.h"

namespace fs = std::filesystem;

bool resolve_piece(const char* command, const std::string& word, std::string* folder,
                   std::string* tag) {
  // A word without "/" is a tag. is_safe_name has to accept it before it is joined into a path.
  if (word.find('/') == std::string::npos) {
    if (!is_safe_name(word)) {
      std::fprintf(stderr, "%s: \"%s\" is not a plain piece name\n", command,
                   printable(word).c_str());
      return false;
    }
    *tag = word;
    *folder = data_root() + "scores/" + word + "/";
  } else {
    std::error_code ec;
    // fs::canonical resolves symlinks and "..", and fails on a path that does not exist, so the
    // tag is the real folder's last component.
    fs::path canonical = fs::canonical(word, ec);
    if (ec || !fs::is_directory(canonical, ec)) {
      std::fprintf(stderr, "%s: no piece folder %s\n", command, printable(word).c_str());
      return false;
    }
    *tag = canonical.filename().string();
    *folder = canonical.string() + "/";
  }
  // For a tag this is the first check that the folder exists; for a path it repeats the one above.
  std::error_code ec;
  if (!fs::is_directory(*folder, ec)) {
    std::fprintf(stderr, "%s: no piece folder %s\n", command, printable(*folder).c_str());
    // The demo is the piece a newcomer names first.
    if (*tag == "demo") std::fprintf(stderr, "%s: tools/install-demo installs the demo piece\n", command);
    else std::fprintf(stderr, "%s: tembrook-cli pieces lists the pieces installed\n", command);
    return false;
  }
  return true;
}

bool resolve_player(const char* command, const Args& args, const std::string& fallback,
                    std::string* player) {
  const auto name = args.option("player");
  *player = name.value_or(fallback);
  // Only a name actually given with --player is checked; the fallback is accepted as it is,
  // including "" for no player.
  if (!name || is_player_name(*name)) return true;
  std::fprintf(stderr, "%s: \"%s\" %s\n", command, printable(*player).c_str(), PLAYER_NAME_RULE);
  return false;
}

std::string player_piece_folder(const std::string& player, const std::string& tag) {
  // An empty player gives "" rather than a path ending in the audio folder.
  return player.empty() ? "" : data_root() + "audio/" + player + "/" + tag + "/";
}

bool resolve_instrument(const char* command, const Args& args, std::string* instrument) {
  const std::string chosen = args.option("instrument").value_or("");
  *instrument = chosen;
  if (!chosen.empty()) {
    // The option must match an installed instrument exactly. The error lists every installed name,
    // each preceded by a space.
    std::vector<std::string> known = installed_instruments();
    if (std::find(known.begin(), known.end(), chosen) == known.end()) {
      std::string list;
      for (const std::string& name : known) list += " " + name;
      std::fprintf(stderr, "%s: no instrument \"%s\"; the installation has:%s\n", command,
                   chosen.c_str(), list.c_str());
      return false;
    }
  }
  return true;
}

bool load_piece_saying_why(const char* command, const PIECE_LOAD& request) {
  std::string failure;
  // On failure, load_piece's text becomes the message after the command's name.
  if (load_piece(request, &failure)) return true;
  std::fprintf(stderr, "%s: %s\n", command, failure.c_str());
  return false;
}
