// The prediction library's face: the belief network of a piece, its
// trained model, and prediction during a performance. The junction tree
// stays inside; matrices and quadratic forms are engine/linalg's.
#pragma once

#include "engine/prediction/belief_network.h"     // `belief_network` of the loaded piece
#include "engine/prediction/belief_queue.h"       // observations waiting for prediction
#include "engine/prediction/belief_state.h"       // the saved prior state of the components
#include "engine/prediction/example.h"            // observed note times of a performance
#include "engine/prediction/network_build.h"      // building the network and its trees
#include "engine/prediction/piece_prediction.h"   // prediction's stage of a piece load
#include "engine/prediction/prediction.h"         // observing onsets, predicting the next
#include "engine/prediction/replay.h"             // observed onsets replayed into the model
#include "engine/prediction/timing_ops.h"         // training the timing model
#include "engine/prediction/trained_model.h"      // the trained laws and their files
#include "engine/prediction/training_examples.h"  // the examples training reads
