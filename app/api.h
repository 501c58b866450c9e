// The application's face: start-up and the rules the window and the
// command line share.
#pragma once

#include "app/audio_devices.h"        // the window's audio device, the opening clip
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
#include "app/range_choice.h"          // the range of measures and its history
#include "app/audio_settings.h"        // tuning, marker sound, opening theme
#include "app/save_rehearsal.h"        // saving a take, verified or as a training example
#include "app/increment.h"             // which notes the window's stepping visits
#include "app/live_options.h"          // start delay, accompaniment shift, cue-only following
#include "app/practice.h"              // count-in, practice tempo, a looped range
#include "app/take_list.h"             // the takes with their details; deleting one
#include "app/training_reset.h"        // forgetting the player's training
#include "app/markup_editor.h"         // the player's hand marks
#include "app/vocoder_test.h"          // the phase vocoder test
#include "app/listening_training.h"    // the hidden listening-model training
#include "app/orchestra_realign.h"     // the orchestra recording aligned again
#include "app/piece_import.h"         // a piece from a score file and its orchestra recording
#include "app/add_piece.h"            // adding a piece from the window, as a background job
#include "app/orchestra_times.h"      // the orchestra's note times corrected by hand
#include "app/sound_setup.h"           // microphone tests, sound check, the room's noise
