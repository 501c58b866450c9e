// Times of the loaded piece's positions in its MIDI file's seconds, where
// ground truth and note-time tables are stated.
#pragma once

#include <string>

#include "engine/score/rat.h"

// The ".info" value "lead_in_secs" of the piece at `piece_path` (the
// silence import-midi dropped before position 0); 0 when it has none.
double read_lead_in_secs(const std::string& piece_path);

// lead_in_secs plus the seconds from position 0 to `pos` through the
// loaded piece's tempo list.
double position_score_secs(RAT pos, double lead_in_secs);
