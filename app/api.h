// The application's face: start-up and the rules the window and the
// command line share.
#pragma once

#include "app/engine_init.h"          // the single-instance guard and start-up
#include "app/piece_load.h"           // loading a piece, its stages in order
#include "app/playback_prediction.h"  // prediction connected to playback
#include "app/settings_files.h"       // the settings files
#include "app/take_analysis.h"        // following, aligning and evaluating a recorded take
#include "app/take_training.h"        // what a player's verified takes teach
