// The recording thread of a performance (the io thread is in
// performance_io.h).
//
// The recording thread runs the follower frame by frame behind the device's
// capture, enters the solo notes it hears into prediction, and at the end
// stops the devices and lets the io thread close the take's files. With the
// callback model the hops themselves are rendered in the callback.
#pragma once

// `follow`: the score follower listens (a range without solo notes has
// nothing to follow; the device's input alone then ends the performance).
void record_thread(bool follow);
