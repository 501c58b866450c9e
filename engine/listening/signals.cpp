/*
 * Records the take's signals for the sample readers; a null solo signal makes zero samples
 * readable.
 */
#include "engine/listening/signals.h"

LISTENING_SIGNALS listening_signals;

void set_listening_signals(const int16_t* solo, const int16_t* reference, int64_t num_samples) {
  listening_signals.solo = solo;
  listening_signals.reference = reference;
  listening_signals.num_samples = solo == nullptr ? 0 : num_samples;
}
