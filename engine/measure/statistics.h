// The statistics the music is measured with: one definition for every
// command, test and benchmark, so that their figures can be compared.
#pragma once

#include <cstddef>
#include <vector>

// The `share` quantile (0 to 1) of `values`, interpolated linearly between
// the two nearest ranks: the median of an even count is the mean of the
// middle pair. NaN when there are none.
double percentile(std::vector<double> values, double share);

// Percent of `count` notes whose error is at most `tolerance`; `errors`
// holds those measured (a note without one counts as outside). 0 for none.
double share_within(const std::vector<double>& errors, size_t count, double tolerance);
