#include "engine/audio/orchestra_copy.h"

#include "engine/audio/audio_format.h"

void orchestra_copy_reset(ORCHESTRA_COPY* c) { *c = ORCHESTRA_COPY{}; }

void orchestra_copy_add(ORCHESTRA_COPY* c, const int16_t* samples, int count, int16_t* dest,
                        int64_t capacity) {
  for (int n = 0; n < count; ++n) {
    c->sum += samples[n];
    if (++c->count < DECIMATION) continue;
    // Integer division truncates toward zero, as the stored format always has.
    if (c->stored < capacity) dest[c->stored] = static_cast<int16_t>(c->sum / DECIMATION);
    ++c->stored;
    c->sum = 0;
    c->count = 0;
  }
}
