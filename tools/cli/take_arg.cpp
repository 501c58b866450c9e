#include "tools/cli/take_arg.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/printable.h"
#include "tools/cli/piece_arg.h"

namespace fs = std::filesystem;

namespace {

// The files a take may have; a path to any of them names the take.
bool is_take_extension(const std::string& ext) {
  for (const char* known : {".48k", ".48o", ".raw", ".ork", ".times", ".atm", ".acc", ".hnd", ".truth", ".wav"})
    if (ext == known) return true;
  return false;
}

}  // namespace

bool resolve_take(const char* command, const std::string& word, const std::string& tag, bool player_given,
                  std::string* player, std::string* name) {
  if (word.find('/') == std::string::npos) {
    if (!is_safe_name(word)) {
      std::fprintf(stderr, "%s: \"%s\" is not a take name\n", command, printable(word).c_str());
      return false;
    }
    *name = word;
    return true;
  }
  const fs::path path(word);
  fs::path stem = path.filename();
  if (is_take_extension(stem.extension().string())) stem = stem.stem();
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(path).parent_path(), ec);
  const fs::path audio = fs::weakly_canonical(data_root() + "audio", ec);
  const bool in_player_folder = !ec && folder.filename() == tag && folder.parent_path().parent_path() == audio;
  const std::string owner = folder.parent_path().filename().string();
  if (stem.empty() || !is_safe_name(stem.string()) || !in_player_folder || !is_player_name(owner)) {
    std::fprintf(stderr, "%s: %s is not a take of %s in this data root (its takes are in %saudio/PLAYER/%s/)\n",
                 command, printable(word).c_str(), tag.c_str(), data_root().c_str(), tag.c_str());
    return false;
  }
  if (player_given && owner != *player) {
    std::fprintf(stderr, "%s: %s is a take of %s, not of %s\n", command, printable(word).c_str(),
                 printable(owner).c_str(), printable(*player).c_str());
    return false;
  }
  *player = owner;
  *name = stem.string();
  return true;
}

bool take_request(const char* command, const Args& args, TAKE_REQUEST* out) {
  if (!resolve_piece(command, args.positional()[0], &out->piece.folder, &out->piece.tag) ||
      !resolve_player(command, args, "default", &out->piece.player) ||
      !resolve_take(command, args.positional()[1], out->piece.tag, args.option("player").has_value(),
                    &out->piece.player, &out->take) ||
      !resolve_instrument(command, args, &out->piece.instrument))
    return false;
  out->from = args.option("from").value_or("");
  out->to = args.option("to").value_or("");
  return true;
}
