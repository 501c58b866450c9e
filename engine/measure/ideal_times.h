// The ideal accompaniment of a take: the orchestra as the real ensemble
// played it, moved onto the take's timing. The soloist of the orchestra's
// recording (the original) and the take's soloist play the same notes; the
// map from the one's true onsets to the other's, linear between notes,
// carries each orchestra note time onto the take.
#pragma once

#include <vector>

#include "engine/measure/true_onsets.h"

// Sorted pairs (original onset, take onset) of the solo notes both have,
// the pairs that would run backwards left out.
std::vector<std::pair<double, double>> onset_map(const TRUE_ONSETS& original, const TRUE_ONSETS& take);

// `secs` through the map, linear between its points and along its first or
// last segment beyond them; with a single point a shift. NaN for no point.
double map_time(const std::vector<std::pair<double, double>>& map, double secs);

// By accompaniment note name of the loaded piece: its orchestra time (the
// piece's orchestra parse must be loaded) carried onto the take.
TRUE_ONSETS ideal_accompaniment(const TRUE_ONSETS& original, const TRUE_ONSETS& take);
