/*
 * Hands the piece loader two prediction steps: collecting cue points from the solo notes marked as
 * cues, and loading the trained timing model.
 */
#include "engine/prediction/prediction_hooks.h"

#include "engine/core/stop.h"
#include "engine/prediction/trained_model.h"
#include "engine/score/score_hooks.h"
#include "engine/score/score_model.h"

void set_cue_points() {
  // Counting restarts from zero, so a second call on a reloaded piece leaves no stale points
  // behind.
  score.num_cue_points = 0;
  for (int s = 0; s < score.num_solo; ++s) {
    if (!score.solo[s].cue) continue;
    if (score.num_cue_points >= MAX_CUE_POINTS) stop_program("out of room in cue points\n");
    score.cue_point[score.num_cue_points++].solo_index = s;
  }
}

void install_prediction_hooks() {
  score_hooks.set_cue_points = set_cue_points;
  score_hooks.read_training = load_trained_model;
}
