#include "tools/cli/take_arg.h"

#include <cstdio>

#include "engine/audio/audio_state.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/signals.h"
#include "engine/listening/tokens.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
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
  if (!read_piece((folder + tag).c_str(), take_folder().c_str())) {
    std::fprintf(stderr, "Couldn't read score: %s\n", score.failure);
    return false;
  }
  if (score.num_solo == 0) {
    std::fprintf(stderr, "%s: the piece has no solo notes to follow\n", command);
    return false;
  }
  const std::string& name = args.positional()[1];
  if (!select_take(name) || !path_exists(take_file("raw"))) {
    std::fprintf(stderr, "%s: no take %s in %s\n", command, name.c_str(), take_folder().c_str());
    return false;
  }
  int frames = read_take_audio(take_file("raw"));
  if (frames < 0) {
    std::fprintf(stderr, "%s: couldn't read %s\n", command, take_file("raw").c_str());
    return false;
  }
  bool has_orchestra = path_exists(take_file("ork")) && read_take_orchestra(take_file("ork")) >= 0;
  set_listening_signals(audio.recording.solo, has_orchestra ? audio.recording.orchestra : nullptr,
                        static_cast<int64_t>(frames) * TOKEN_LEN);

  if (!path_exists(take_file("times")) || !read_parse())
    set_performance_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
  RAT start = take.range.start, end = take.range.end;
  if (!position_option(command, args, "from", &start) ||
      !position_option(command, args, "to", &end))
    return false;
  set_performance_range(start, end);
  set_dp_range(start, end);
  if (follower.last_note < follower.first_note) {
    std::fprintf(stderr, "%s: no solo notes in the range\n", command);
    return false;
  }
  build_graph(follower.first_note, follower.last_note);

  out->tag = tag;
  out->name = name;
  out->secs = frames * static_cast<double>(TOKEN_LEN) / 8000;
  out->saved_accomp_on_speakers = settings.accomp_on_speakers;
  settings.accomp_on_speakers = accomp_on_speakers_of_take();
  return true;
}

void close_take(const OPENED_TAKE& opened) {
  settings.accomp_on_speakers = opened.saved_accomp_on_speakers;
}
