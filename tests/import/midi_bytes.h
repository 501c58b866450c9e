// Hand-made Standard MIDI File bytes for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

inline Bytes vlq(uint32_t v) {
  Bytes out{static_cast<uint8_t>(v & 0x7F)};
  while (v >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (v & 0x7F)));
  return out;
}

inline Bytes be32(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

inline Bytes header(int format, int tracks, int division) {
  Bytes b{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  for (int v : {format, tracks, division}) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  }
  return b;
}

// An MTrk chunk whose length is its body's; ends the body with End of Track.
inline Bytes track(Bytes body, bool end_of_track = true) {
  if (end_of_track) append(body, {0x00, 0xFF, 0x2F, 0x00});
  Bytes b{'M', 'T', 'r', 'k'};
  append(b, be32(static_cast<uint32_t>(body.size())));
  append(b, body);
  return b;
}

// Delta time then event bytes.
inline Bytes ev(uint32_t delta, std::initializer_list<uint8_t> bytes) {
  Bytes b = vlq(delta);
  b.insert(b.end(), bytes);
  return b;
}

inline Bytes tempo_event(uint32_t delta, uint32_t usecs) {
  return ev(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(usecs >> 16),
                    static_cast<uint8_t>(usecs >> 8), static_cast<uint8_t>(usecs)});
}

// Numerator and the power of two of the denominator, as the file stores them.
inline Bytes time_sig_event(uint32_t delta, uint8_t num, uint8_t den_power) {
  return ev(delta, {0xFF, 0x58, 0x04, num, den_power, 24, 8});
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) append(out, p);
  return out;
}
