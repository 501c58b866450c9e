// The ensemble report of a rehearsal as the command line prints it.
#pragma once

#include <cstdio>

#include "engine/measure/ensemble.h"

// The follower's line, a line per coincident note, the orchestra's line,
// and last the machine-readable "rehearse:" line.
void print_ensemble_report(FILE* out, const ENSEMBLE_REPORT& report);
