// read_piece: the piece's files into the score model, in a fixed order:
// measures, tempi, solo events, beats, accompaniment, the notes built from
// them, then the marks. Listening and prediction take their turn after it,
// in the piece load that calls it.
#include <cstdio>
#include <cstring>

#include "engine/core/stop.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/piece_steps.h"
#include "engine/score/piece_text.h"
#include "engine/score/writable_score.h"

namespace {

int set_paths(const char* path, const char* player_folder) {
  size_t len = std::strlen(path);
  if (len == 0 || len >= SCORE_TEXT || path[len - 1] == '/')
    return load_failed("bad piece path \"%.200s\"", path);
  if (std::strlen(player_folder) >= SCORE_TEXT) return load_failed("player's folder path too long");
  std::snprintf(writable_score.full_path, sizeof writable_score.full_path, "%s", path);
  const char* slash = std::strrchr(path, '/');
  const char* tag = slash ? slash + 1 : path;
  std::snprintf(writable_score.score_folder, sizeof score.score_folder, "%.*s",
                static_cast<int>(tag - path), path);
  std::snprintf(writable_score.score_tag, sizeof score.score_tag, "%s", tag);
  std::snprintf(writable_score.piece_tag, sizeof writable_score.piece_tag, "%s", tag);
  std::snprintf(writable_score.player_folder, sizeof writable_score.player_folder, "%s", player_folder);
  return 1;
}

}  // namespace

int read_piece(const char* path, const char* player_folder) {
  score_reset();
  if (!set_paths(path, player_folder)) return 0;
  const char* stem = score.full_path;

  // Steps that work on what a file gave name that file in their messages;
  // a file being read names itself and its line.
  REPEAT_LIST repeats;
  if (!read_info_pickup(stem) || !read_repeats(stem, &repeats)) return 0;
  if (!read_bar_data(stem, repeats)) return 0;
  if (!read_tempo_changes(stem)) return 0;
  for (int t = 0; t < writable_score.num_tempo; ++t) writable_score.tempo[t].from_piece = 1;
  if (!read_solo_file(stem)) return 0;
  {
    StopPlace place(piece_file(stem, ".solo").c_str());
    set_solo_events();
  }
  {
    StopPlace place(piece_file(stem, ".tch").c_str());
    set_measure_beats();
  }
  if (!read_accomp_file(stem)) return 0;
  {
    StopPlace place(piece_file(stem, ".acc").c_str());
    if (!build_accomp_notes()) return 0;
    // A note that an exchange point will name is never reduced away; the
    // flags themselves are set when the marks are read, in their order.
    RAT keep[MAX_MARKS];
    const int kept = exchange_keepers(stem, keep, MAX_MARKS);
    for (int i = 0; i < kept; ++i)
      if (int a = accomp_at(keep[i]); a >= 0) writable_score.accomp[a].xchg = 1;
    if (!reduce_to_beats()) return 0;
    for (int a = 0; a < writable_score.num_accomp; ++a) writable_score.accomp[a].xchg = 0;
    name_accomp_notes();
  }

  for (int s = 0; s < score.num_solo; ++s) writable_score.solo[s].meastime = score.meastime;
  finish_solo_notes();
  if (!attach_directives()) return 0;
  mark_coincidences();

  {
    StopPlace place(piece_file(stem, ".solo").c_str());
    solo_sounding_sets();
    trills_to_double_stops();
  }
  report_doubled_notes();

  if (!read_exchange_points(stem)) return 0;
  if (!read_hand_marks(stem)) return 0;
  if (!read_player_cues()) return 0;
  {
    StopPlace place(piece_file(stem, ".tch").c_str());
    set_solo_tempi();
  }
  automatic_accomp_gates();
  automatic_solo_gates();

  {
    StopPlace place(piece_file(stem, ".acc").c_str());
    if (!make_voice_notes()) return 0;
  }
  if (!read_velocities(stem)) return 0;
  writable_score.failure[0] = '\0';
  return 1;
}
