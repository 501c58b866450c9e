// Not real-time: reads files.
//
// Prediction's stage of a piece load, after the score is read: the cue
// points and the trained timing model of the player (else the orchestra's
// own, else none). The belief network is built from them once the
// orchestra's parse is in.
#pragma once

void prepare_piece_prediction();

// The cue points from the solo notes whose cue is set.
void set_cue_points();
