// Fills the piece loader's hook table with prediction's steps of a load.
#pragma once

void install_prediction_hooks();

// The cue points from the solo notes whose cue is set.
void set_cue_points();
