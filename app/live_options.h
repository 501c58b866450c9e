// "Live Options": the start delay, the shift of a take's accompaniment
// times and cue-only following.
#pragma once

// The delay's up-down: whole seconds, as "parms.mix" keeps them (0 to 19).
constexpr int MAX_DELAY_SECS = 19;
// The shift's up-down: milliseconds in steps of 10, from -60.
constexpr int MIN_SHIFT_MS = -60;
constexpr int MAX_SHIFT_MS = 500;
constexpr int SHIFT_STEP_MS = 10;

// The delay before a rehearsal begins, saved with "parms.mix" at once.
// False when the file could not be written (the delay holds for this run).
bool set_start_delay(int secs);

// The shift applied to the loaded take's accompaniment times: its ".sft",
// 0 without one.
int take_shift_ms();

// Moves every time of the loaded take's ".acc" by the change from the shift
// it has to `ms`, keeps `ms` in its ".sft" and reads the times back into
// the score. Shifting twice never adds up: the times are always the played
// ones moved by the ".sft". False, nothing changed, without a take or when
// its ".acc" cannot be read or written.
bool set_take_shift(int ms);

// Only the soloist's cues reach prediction; between cues the orchestra
// keeps its own course. Held for this run only.
void set_follow_cues_only(bool on);
bool follow_cues_only();
// What a rehearsal's follower starts with (the follower's state may have
// been reset since the box was checked).
void apply_live_options();
