#include "app/piece_load.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/players.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/piece_audio.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/listening/piece_listening.h"
#include "engine/listening/player_models.h"
#include "engine/performance/device_callback.h"
#include "engine/performance/performance_state.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/network_build.h"
#include "engine/prediction/piece_prediction.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"

namespace {

std::string warning;

bool fail(std::string* failure, const std::string& why) {
  *failure = why;
  return false;
}

// Nothing of the piece loaded before outlives a load: a stage not asked for
// leaves its part empty, never holding the old piece's notes.
void forget_loaded_piece() {
  performance_reset();
  take_reset();
  forget_piece_listening();
  belief_network_reset();
  audio_reset();
}

// A recording with a stretch of noise as loud as the level a performance
// stops at would end every rehearsal there: bytes added to or cut from the
// front of a 16-bit file shift every sample after them into such noise.
// "" when it plays; else why not, naming the file.
std::string noise_in_orchestra(const std::string& raw, const std::string& tag) {
  const ORCHESTRA_AUDIO& orch = audio.orchestra;
  if (orch.form != ORCHESTRA_SAMPLED) return "";
  float hop[VOCODER_HOP];
  for (int32_t h = 0; h < orch.hops; ++h) {
    const int16_t* from = orch.samples.data() + static_cast<size_t>(h) * VOCODER_HOP;
    for (int i = 0; i < VOCODER_HOP; ++i) hop[i] = sample_to_float(from[i]);
    if (output_level(hop, hop, VOCODER_HOP) < LEVEL_LIMIT) continue;
    struct stat st;
    const bool odd = stat(raw.c_str(), &st) == 0 && st.st_size % 2 != 0;
    char at[32];
    std::snprintf(at, sizeof at, "%.1f", static_cast<double>(h) * VOCODER_HOP / DEVICE_RATE);
    return raw + ": the orchestra recording turns to loud noise at " + at +
           " s: it is damaged, likely by bytes added to or cut from it" +
           (odd ? " (it holds an odd number of bytes, " + std::to_string(st.st_size) + ")" : "") +
           "; tembrook-cli decode-orchestra " + tag + " makes it again from the piece's .ogg";
  }
  return "";
}

}  // namespace

const std::string& piece_load_warning() { return warning; }

bool load_piece(const PIECE_LOAD& request, std::string* failure) {
  // A piece is loaded between performances, never during one.
  forget_loaded_piece();
  warning.clear();
  std::string player_folder;
  if (!request.player.empty()) {
    if (!select_player_piece(request.player, request.tag))
      return fail(failure, "\"" + request.player + "\" is not a plain player name");
    player_folder = take_folder();
    // Where the player's marks, takes and training of the piece go; never
    // through a link out of the data root.
    if (!stays_inside_data_root(player_folder))
      return fail(failure, player_folder + " leads out of the data root " + data_root() +
                               "; takes are not written there");
    if (!make_folders(player_folder)) return fail(failure, "couldn't make " + player_folder);
  }

  // A listed player plays the listed instrument unless one is named.
  const std::string instrument =
      request.instrument.empty() && !request.player.empty() ? listed_instrument(request.player)
                                                            : request.instrument;
  if (request.listening && !use_player_listening_models(request.player, instrument))
    return fail(failure, "\"" + instrument + "\" cannot name an instrument");
  // The room's levels only temper what the listening expects to hear: a
  // damaged file costs some accuracy, not the piece.
  if (request.listening && !room_background_damage().empty())
    warning = room_background_damage() + "; the listening allows for an average room instead until the room "
              "is measured again (Options > Test Mic/Speaker Setup > Room Noise...)";

  const std::string path = request.folder + request.tag;
  log_line("reading midi score %s", path.c_str());
  if (!read_piece(path.c_str(), player_folder.c_str()))
    return fail(failure, std::string("Couldn't read score: ") + score.failure);

  if (request.listening) prepare_piece_listening();
  if (request.prediction) prepare_piece_prediction();

  if (request.orchestra) {
    if (!open_orchestra_audio(path)) return fail(failure, "no orchestra recording for " + request.tag);
    const std::string noise = noise_in_orchestra(path + ".raw", request.tag);
    if (!noise.empty()) return fail(failure, noise);
    log_line("reading times %s", path.c_str());
    if (!read_orchestra_parse(path)) return fail(failure, "no orchestra parse for " + request.tag);
    set_orchestra_attacks_from_score();
  }
  if (request.prediction && !add_composite_graph_xchg(belief_network.trained))
    return fail(failure, "the network could not be built");
  return true;
}
