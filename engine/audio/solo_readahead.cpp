/*
 * Keeps a ring of soloist hops filled from the take's file. Open resets the ring and fills it,
 * refill tops up whatever slots the taker has freed, and take turns the front hop into floats and
 * releases its slot.
 */
#include "engine/audio/solo_readahead.h"

#include "engine/core/read_file.h"

#include <cstring>

bool solo_readahead_open(SOLO_READAHEAD* r, const std::string& path) {
  // Closing first lets a reader be reopened on another file without keeping the old handle open.
  solo_readahead_close(r);
  r->file = open_to_read(path.c_str(), "rb");
  if (!r->file) return false;
  std::setvbuf(r->file, r->file_buffer, _IOFBF, sizeof r->file_buffer);
  r->hops.reset();
  solo_readahead_refill(r);
  return true;
}

void solo_readahead_refill(SOLO_READAHEAD* r) {
  if (!r->file) return;
  while (SOLO_HOP* hop = r->hops.claim()) {
    const size_t got = std::fread(hop->sample, sizeof(int16_t), VOCODER_HOP, r->file);
    // A short read at the file's end pads the hop with zeros, and every later hop reads nothing
    // and is all zeros.
    std::memset(hop->sample + got, 0, sizeof(int16_t) * (VOCODER_HOP - got));
    r->hops.publish();
  }
}

bool solo_readahead_take(SOLO_READAHEAD* r, float* out) {
  const SOLO_HOP* hop = r->hops.front();
  if (!hop) {
    std::memset(out, 0, sizeof(float) * VOCODER_HOP);
    return false;
  }
  for (int i = 0; i < VOCODER_HOP; ++i) out[i] = sample_to_float(hop->sample[i]);
  r->hops.pop();
  return true;
}

void solo_readahead_close(SOLO_READAHEAD* r) {
  if (r->file) std::fclose(r->file);
  r->file = nullptr;
}
