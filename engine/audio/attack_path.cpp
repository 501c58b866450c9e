#include "engine/audio/attack_path.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/phase_vocoder.h"

namespace {

// Rates above 3 are cut by the rate control; a larger advance is a jump.
constexpr float MAX_ADVANCE_HOPS = 3.5f;
// How far the read position may jump to take an attack the steering has not
// reached (an entry straight after a hold, a change of rate): the attack's
// bins start from the recording's phases there and what sounds on is
// skipped or repeated by at most this.
constexpr float ENTRY_TOLERANCE_HOPS = 2.0f;

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Read position minus orchestra position at the note itself: with it the
// note comes out (1 + 1 / rate) / 2 hops after the orchestra time passes it,
// as vocoder_delay_secs says of stretched hops (at rate 1 around the note a
// frame's phases lead its magnitudes by one hop and the output one more).
float displacement_at_note(float rate) { return 0.5f * (rate - 1); }

// Where an attack must start, at the current rate, to reach the note with
// that displacement after going at rate 1 from there.
float entry_read(float orchestra_hops, float note_hops, float rate) {
  return (displacement_at_note(rate) + orchestra_hops - note_hops * (1 - rate)) / rate;
}

// The hops ahead of a note read at rate 1, at this rate.
float lead_hops(float rate) { return ATTACK_LEAD_HOPS + ATTACK_FAST_LEAD_HOPS * clamp((rate - 1) * 4, 0, 1); }

ATTACK_STEP follow(ATTACK_PATH* path, ATTACK_TIMES times, float read, int32_t note, bool starts) {
  path->in_attack = note >= 0;
  path->note = note;
  path->last_read_hops = read;
  return {read, note >= 0, starts, note >= 0 ? times.secs[note] / HOP_SECS : 0.0f};
}

}  // namespace

ATTACK_STEP attack_step(ATTACK_PATH* path, ATTACK_TIMES times, float x, bool phase_locked) {
  const float last_x = path->last_orchestra_hops;
  const float rate = x - last_x;  // this hop's advance
  const bool continues = path->started && phase_locked && rate >= PHASE_LOCK_MIN_RATE && rate <= MAX_ADVANCE_HOPS;
  path->last_orchestra_hops = x;
  path->started = true;
  if (!continues || times.count == 0) return follow(path, times, x, -1, false);

  const float last = path->last_read_hops;
  if (path->in_attack) {
    const float note = times.secs[path->note] / HOP_SECS;
    const float read = last + 1;
    if (read < note + ATTACK_TAIL_HOPS && std::fabs(read - x) <= ATTACK_MAX_DISPLACEMENT_HOPS)
      return follow(path, times, read, path->note, false);
  }

  // Between attacks: steer towards the displacement the next one starts with.
  const float* end = times.secs + times.count;
  const float lead = lead_hops(rate);
  const float* next = std::upper_bound(times.secs, end, (last + lead) * HOP_SECS);
  const float entry_displacement =
      clamp((rate - 1) * (0.5f + lead), -ATTACK_MAX_DISPLACEMENT_HOPS, ATTACK_MAX_DISPLACEMENT_HOPS);
  const float displacement = last - last_x;
  const float target = next != end ? entry_displacement : 0.0f;
  const float steered = x + displacement + clamp(target - displacement, -ATTACK_STEER_PER_HOP, ATTACK_STEER_PER_HOP);
  if (next == end) return follow(path, times, steered, -1, false);

  const float note = *next / HOP_SECS;
  if (steered < note - lead) return follow(path, times, steered, -1, false);
  const float entry = entry_read(x, note, rate);
  if (std::fabs(entry - steered) <= ENTRY_TOLERANCE_HOPS && std::fabs(entry - x) <= ATTACK_MAX_DISPLACEMENT_HOPS &&
      entry < note)
    return follow(path, times, entry, static_cast<int32_t>(next - times.secs), true);
  // Too far off (a jump, a sudden change of rate, notes too close together):
  // this attack is stretched like the rest.
  return follow(path, times, steered, -1, false);
}

std::vector<float> attack_times_from(const float* secs, int32_t count) {
  std::vector<float> sorted;
  for (int32_t i = 0; i < count; ++i)
    if (std::isfinite(secs[i]) && secs[i] >= 0) sorted.push_back(secs[i]);
  std::sort(sorted.begin(), sorted.end());
  std::vector<float> times;
  for (float t : sorted)
    if (times.empty() || t - times.back() >= ATTACK_MERGE_SECS) times.push_back(t);
  return times;
}
