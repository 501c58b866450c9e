// The vocoder test, headless: the orchestra recording from its start at one
// constant rate, gain 1, with no rate control.
#pragma once

#include "engine/audio/hop_sink.h"
#include "engine/audio/orchestra_source.h"

// Renders max_secs of output, or (max_secs <= 0) until the orchestra reaches
// the end it can play (the end margin before the recording's end). Returns
// the number of hops rendered. A negative or infinite rate, or rate 0 with
// no length (it would never end), plays nothing and returns 0.
int render_stretched(const ORCHESTRA_SOURCE& source, float rate, float tuning, float max_secs,
                     HOP_SINK sink);
