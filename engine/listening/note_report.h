// Real-time: allocates nothing, takes no lock,
// touches no disk (it logs).
//
// The report of the awaited note once the follower has decided: its onset
// (moved earlier by the input latency in live following; in seconds where
// its pitch speaks, the middle of its token at the earliest, in tokens its
// token's start), whether it was heard, and for a
// heard note the call into prediction.
#pragma once

#include <cstdint>

// The onset, in 8 kHz samples, of a note decided `lag` tokens before token
// t; live input is heard `latency_48k` samples late.
double onset_samples(int64_t t, int lag, bool live, int32_t latency_48k);

// Reports the awaited note and moves on to the next one. A cue is heard
// however uncertain; a lag of LOOKBACK_TOKENS means it was given up.
void report_note(int lag, bool accurate, float std_secs);
