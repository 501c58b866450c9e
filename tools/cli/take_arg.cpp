#include "tools/cli/take_arg.h"

#include <cstdio>

#include "engine/core/settings.h"
#include "engine/listening/listening_take.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_state.h"
#include "tools/cli/piece_arg.h"

namespace {

bool position_option(const char* command, const Args& args, const char* name, RAT* out) {
  auto text = args.option(name);
  if (!text) return true;
  *out = pos_from_string(text->c_str());
  if (out->den > 0) return true;
  std::fprintf(stderr, "%s: no position %s in the score\n", command, text->c_str());
  return false;
}

}  // namespace

bool open_take(const char* command, const Args& args, OPENED_TAKE* out) {
  std::string folder, tag;
  if (!resolve_piece(command, args.positional()[0], &folder, &tag)) return false;
  std::string player;
  if (!resolve_player(command, args, "default", &player)) return false;
  if (!select_player_piece(player, tag)) {
    std::fprintf(stderr, "%s: \"%s\" is not a plain player name\n", command, player.c_str());
    return false;
  }
  if (!use_listening_models(command, args, player)) return false;
  if (!read_piece((folder + tag).c_str(), take_folder().c_str())) {
    std::fprintf(stderr, "Couldn't read score: %s\n", score.failure);
    return false;
  }
  if (score.num_solo == 0) {
    std::fprintf(stderr, "%s: the piece has no solo notes to follow\n", command);
    return false;
  }
  const std::string& name = args.positional()[1];
  std::string error;
  double secs = read_listening_take(name, &error);
  if (secs < 0) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return false;
  }
  RAT start, end;
  recorded_range(&start, &end);
  if (!position_option(command, args, "from", &start) ||
      !position_option(command, args, "to", &end))
    return false;
  if (!prepare_range(start, end)) {
    std::fprintf(stderr, "%s: no solo notes in the range\n", command);
    return false;
  }

  out->tag = tag;
  out->name = name;
  out->secs = secs;
  out->saved_accomp_on_speakers = settings.accomp_on_speakers;
  settings.accomp_on_speakers = accomp_on_speakers_of_take();
  return true;
}

void close_take(const OPENED_TAKE& opened) {
  settings.accomp_on_speakers = opened.saved_accomp_on_speakers;
}
