// One hop of a performance, on the thread that renders (the callback): the
// rate set by prediction's new targets, the tick (gain, hold, render,
// detection), the hop routed into the device's buffers and ".48o", and a
// played accompaniment note published and entered into prediction.
//
// Real-time entry point: no allocation, no lock, no disk.
#pragma once

// `left` and `right` take VOCODER_HOP samples.
void performance_hop(float* left, float* right);
