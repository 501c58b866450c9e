// The recording thread and the playback thread of a performance.
//
// The recording thread runs the follower frame by frame behind the device's
// capture and writes the take's ".48k" behind the callback; the playback
// thread drains the callback's log ring and writes ".48o" behind it. With
// the callback model the hops themselves are rendered in the callback.
#pragma once

// `follow`: the score follower listens (a range without solo notes has
// nothing to follow; the device's input alone then ends the performance).
void record_thread(bool follow);
void play_thread();
