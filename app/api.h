// The application's face: start-up and the rules the window and the
// command line share.
#pragma once

#include "app/engine_init.h"          // the single-instance guard and start-up
#include "app/piece_load.h"           // loading a piece, its stages in order
#include "app/settings_files.h"       // the settings files
#include "app/players.h"              // players, pieces, the last choice
#include "app/rehearsal.h"            // a rehearsal from the window
#include "app/rehearsal_plot.h"       // the ensemble and tempi after a rehearsal
#include "app/startup.h"              // the start-up continuation's work
#include "app/take_playback.h"        // playing a take from the window
#include "app/take_session.h"         // the take the window shows
#include "app/window_rules.h"         // the main window's rules
#include "app/take_analysis.h"        // following, aligning and evaluating a recorded take
#include "app/take_training.h"        // what a player's verified takes teach
