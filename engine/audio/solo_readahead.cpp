#include "engine/audio/solo_readahead.h"

#include "engine/core/read_file.h"

#include <cstring>

bool solo_readahead_open(SOLO_READAHEAD* r, const std::string& path) {
  solo_readahead_close(r);
  r->file = open_to_read(path.c_str(), "rb");
  if (!r->file) return false;
  std::setvbuf(r->file, r->file_buffer, _IOFBF, sizeof r->file_buffer);
  r->filled.store(0, std::memory_order_relaxed);
  r->taken.store(0, std::memory_order_relaxed);
  solo_readahead_refill(r);
  return true;
}

void solo_readahead_refill(SOLO_READAHEAD* r) {
  if (!r->file) return;
  uint32_t filled = r->filled.load(std::memory_order_relaxed);
  while (filled - r->taken.load(std::memory_order_acquire) < SOLO_READAHEAD_HOPS) {
    int16_t* slot = r->hop[filled % SOLO_READAHEAD_HOPS];
    const size_t got = std::fread(slot, sizeof(int16_t), VOCODER_HOP, r->file);
    std::memset(slot + got, 0, sizeof(int16_t) * (VOCODER_HOP - got));
    r->filled.store(++filled, std::memory_order_release);
  }
}

bool solo_readahead_take(SOLO_READAHEAD* r, float* out) {
  const uint32_t taken = r->taken.load(std::memory_order_relaxed);
  if (taken == r->filled.load(std::memory_order_acquire)) {
    std::memset(out, 0, sizeof(float) * VOCODER_HOP);
    return false;
  }
  const int16_t* slot = r->hop[taken % SOLO_READAHEAD_HOPS];
  for (int i = 0; i < VOCODER_HOP; ++i) out[i] = sample_to_float(slot[i]);
  r->taken.store(taken + 1, std::memory_order_release);
  return true;
}

void solo_readahead_close(SOLO_READAHEAD* r) {
  if (r->file) std::fclose(r->file);
  r->file = nullptr;
}
