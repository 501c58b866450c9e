// The recording thread and the playback thread of a performance.
//
// The recording thread runs the follower frame by frame behind the device's
// capture and writes the take's ".48k" behind the callback; the playback
// thread drains the callback's log ring and writes ".48o" behind it. With
// the callback model the hops themselves are rendered in the callback.
#pragma once

struct PERFORMANCE_HOOKS {
  // One step of the score follower on analysis frame `frame` (sets
  // done_recording once the range is complete).
  void (*follower_step)(int frame) = nullptr;
};

void record_thread(PERFORMANCE_HOOKS hooks);
void play_thread();
