/*
 * Sets up a piece's prediction: collects the solo notes whose cue is set, in score order, then
 * loads the trained model.
 */
#include "engine/prediction/piece_prediction.h"

#include "engine/core/stop.h"
#include "engine/prediction/belief_network.h"
#include "engine/prediction/trained_model.h"
#include "engine/score/score_model.h"

void set_cue_points() {
  BELIEF_NETWORK& bn = belief_network;
  bn.num_cue_points = 0;
  for (int s = 0; s < score.num_solo; ++s) {
    if (!score.solo[s].cue) continue;
    // The cue table has a fixed size; too many cues stop the program.
    if (bn.num_cue_points >= MAX_CUE_POINTS) stop_program("out of room in cue points\n");
    bn.cue_point[bn.num_cue_points++].solo_index = s;
  }
}

void prepare_piece_prediction() {
  set_cue_points();
  load_trained_model();
}
