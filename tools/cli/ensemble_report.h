// The ensemble report of a rehearsal: for every accompaniment note that
// sounds with a solo note, when the orchestra was heard minus when the
// soloist truly played, and how well the follower heard the soloist.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "engine/score/rat.h"

// "name seconds" per line (a take's ".truth"). False when unreadable.
bool read_truth(const std::string& path, std::map<std::string, double>* truth);

// Where in the soloist's recording a rehearsal from `start` begins: a second
// before the range's first solo note with a true onset; 0 without one.
int64_t soloist_start_samples(RAT start, const std::map<std::string, double>& truth);

// Both times on the device's clock: the orchestra is heard `heard_after`
// seconds after its output time; the soloist's recording started
// `soloist_from` seconds in. Without a truth the offline alignment's onsets
// stand in. The last line is machine-readable.
void print_ensemble_report(FILE* out, const std::map<std::string, double>& truth, double heard_after,
                           double soloist_from);
