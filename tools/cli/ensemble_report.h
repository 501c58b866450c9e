// The ensemble report of a rehearsal as the command line prints it.
#pragma once

#include <cstdio>

#include "engine/measure/ensemble.h"

// The follower's line, a line per coincident note (and per shared note
// against the ideal accompaniment, when the take has one), the orchestra's
// line, the "ideal:" and "after holds:" lines when there is something to
// say, and last the machine-readable "rehearse:" line.
void print_ensemble_report(FILE* out, const ENSEMBLE_REPORT& report);
