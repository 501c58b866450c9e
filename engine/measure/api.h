// The measure library's face: how the music is measured, the same for
// every command, test and benchmark.
#pragma once

#include "engine/measure/ensemble.h"         // the ensemble report of a rehearsal
#include "engine/measure/follower_errors.h"  // how well the follower heard a take
#include "engine/measure/ideal_times.h"      // a take's ideal accompaniment, from two soloists' onsets
#include "engine/measure/statistics.h"       // percentiles and shares within a tolerance
#include "engine/measure/true_onsets.h"      // a take's true onsets, in either form
