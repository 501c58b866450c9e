#include "app/piece_load.h"

#include "app/players.h"
#include "engine/audio/piece_audio.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/network_build.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"

int load_piece() {
  performance_reset();
  find_pieces();
  const std::string& tag = selection.tag;
  if (!is_safe_name(tag) || !is_safe_name(selection.player)) return 0;
  selection.title = title_of(tag);
  if (selection.title.empty()) return 0;
  take_reset();
  if (!select_player_piece(selection.player, tag)) return 0;
  if (!make_folders(take_folder())) return 0;

  const std::string stem = piece_path();
  if (!is_file(stem + ".raw") && !is_file(stem + ".voc")) {
    log_line("neither audio format present");
    return 0;
  }
  log_line("reading midi score %s", stem.c_str());
  if (!read_piece(stem.c_str(), take_folder().c_str())) return 0;
  if (score.num_solo == 0) return 0;
  log_line("reading times %s", stem.c_str());
  if (!read_orchestra_parse()) return 0;
  if (!open_orchestra_audio(stem)) return 0;
  if (!add_composite_graph_xchg(belief_network.trained)) return 0;
  set_performance_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
  return 1;
}

bool finish_piece_load_files() { return save_player_state(); }
