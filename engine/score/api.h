// The score library's face: the score model and the piece files that fill
// it. How a load builds the model step by step stays inside.
#pragma once

#include "engine/score/note_lookup.h"  // the notes at or near a position
#include "engine/score/note_times.h"   // the times a take or performance gives the notes
#include "engine/score/piece.h"        // read_piece: a piece's files into `score`
#include "engine/score/positions.h"    // positions in the score as text and back
#include "engine/score/rat.h"          // exact positions (whole notes as fractions)
#include "engine/score/score_model.h"  // `score`: notes, measures, tempi, marks
#include "engine/score/tempo.h"        // tempo at a position
