// Dynamic time warping of the recording's frames (rows) against the
// score's (columns), coarse to fine: the full cost matrix only at a level
// coarse enough to be small, then at each finer level only a band around
// the coarser path. Memory grows with the frames times the band's width.
#pragma once

#include <vector>

#include "engine/orchestra/features.h"

struct WARP_STEP {
  int row = 0;  // recording frame
  int col = 0;  // score frame
};

struct WARP {
  std::vector<WARP_STEP> path;  // from (0, 0) to (rows - 1, cols - 1), each step +1 in one or both
  double mean_cost = 0;         // frame_cost along the path, per step
};

// `pinned` (score frame -> recording frame, sorted by both) forces the
// path through those cells: onsets whose time is known.
WARP multiscale_warp(const FEATURE_FRAMES& recording, const FEATURE_FRAMES& score,
                     const std::vector<WARP_STEP>& pinned = {});
