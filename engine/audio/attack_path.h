// Where the vocoder reads the recording so that the orchestra's attacks keep
// their own shape at any rate.
//
// A stretched frame smears a note's attack over its 85 ms, before the note as
// much as after it. The orchestra's note times are known, so around each one
// the read position advances by exactly one hop per hop, as at rate 1, with
// the phases reset to the recording's own when that stretch begins: the
// frames there agree with each other as an unstretched recording does, and
// the attack comes out as it went in. Between the notes the read position is
// steered a little faster or slower than the orchestra time so that each
// attack is reached with the same displacement the vocoder's own delay
// implies: a note is heard when the rate control expects it.
//
// Real-time safe: no allocation, no locks, no disk; the note list is
// read-only while hops are rendered.
#pragma once

#include <cstdint>
#include <vector>

// Hops of the read position around a note time that go at rate 1: the frames
// whose windows reach 40 ms either side of the attack, and the one whose
// magnitudes come a hop before its phases. Ahead of the note up to one hop
// more as the recording goes faster than the output (a whole one from rate
// 1.25): the frames from before the phases were reset overlap the next three
// hops, and where they reach the 40 ms before the attack the sound fading
// out there dips; with the hard steering between notes at fast rates that
// sharpened attacks beyond the recording's own.
constexpr float ATTACK_LEAD_HOPS = 4.0f;
constexpr float ATTACK_FAST_LEAD_HOPS = 1.0f;
constexpr float ATTACK_TAIL_HOPS = 5.0f;
// How far the read position may stray from the orchestra time; beyond it
// (very fast or slow rates, dense notes) an attack is stretched like the rest.
constexpr float ATTACK_MAX_DISPLACEMENT_HOPS = 4.0f;
// How much the steering between the attacks may change the rate.
constexpr float ATTACK_STEER_PER_HOP = 0.25f;

struct ATTACK_PATH {
  bool started = false;   // false after a reset: the next hop reads at the orchestra time
  bool in_attack = false;  // the last hop went at rate 1 around a note time
  int32_t note = -1;       // which one
  float last_orchestra_hops = 0;
  float last_read_hops = 0;
};

struct ATTACK_STEP {
  float read_hops;    // where to analyse the recording
  bool in_attack;     // at rate 1 around a note time
  bool starts;        // the first such hop of this note
  float note_hops;    // the note's position, when in an attack
};

// The note times, seconds into the recording, rising.
struct ATTACK_TIMES {
  const float* secs = nullptr;
  int32_t count = 0;
};

// The read position for the hop whose orchestra position is `orchestra_hops`
// (after the vocoder's clamps). A hop below the phase-locked rule's rate, a
// jump of the orchestra time or a reset returns to the orchestra time.
ATTACK_STEP attack_step(ATTACK_PATH* path, ATTACK_TIMES times, float orchestra_hops, bool phase_locked);

// Notes closer than this to the one before are one attack (a chord's notes).
constexpr float ATTACK_MERGE_SECS = 0.02f;

// The note times sorted, without the negative or infinite ones, a chord's
// notes merged into its first. Not real-time: allocates.
std::vector<float> attack_times_from(const float* secs, int32_t count);
