// The listening library's face: the score follower over a take or a live
// signal, the offline alignment, and the graph they walk. Features,
// likelihoods and the decoder's inner steps stay inside.
#pragma once

#include "engine/listening/alignment.h"         // the offline alignment of a take
#include "engine/listening/feature_training.h"  // training an instrument's listening models
#include "engine/listening/follower.h"          // `follower`: following a take or a performance
#include "engine/listening/graph.h"             // the listening graph of a range
#include "engine/listening/graph_view.h"        // the graph as text
#include "engine/listening/length_examples.h"   // the player's takes that teach note lengths
#include "engine/listening/listening_init.h"    // listening's start-up
#include "engine/listening/listening_take.h"    // a recorded take made ready for listening
#include "engine/listening/piece_listening.h"   // listening's stage of a piece load
#include "engine/listening/player_models.h"     // which listening models a player's following uses
#include "engine/listening/signals.h"           // the 8 kHz signals followed
#include "engine/listening/take_spectrum.h"     // a take's spectra, for displays
#include "engine/listening/tokens.h"            // the token grid listening works on
