// The one converter that brings recordings of other rates to 48 kHz.
#pragma once

#include <samplerate.h>

// Conversion runs offline, once per file (decoding a piece's orchestra,
// importing a recording), where the best sinc converter's extra time costs
// seconds. At the same 97 dB rejection it keeps 97 % of the band where the
// medium one keeps 90 %: from 44.1 kHz, everything up to 21.4 kHz rather
// than 19.8 kHz.
inline constexpr int RESAMPLER_QUALITY = SRC_SINC_BEST_QUALITY;
