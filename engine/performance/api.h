// The performance library's face: running a performance on a device, and
// the device operations a device layer implements. Its threads stay inside.
#pragma once

#include "engine/performance/audio_device.h"       // the operations of an audio device
#include "engine/performance/background_worker.h"  // one long job off the thread that shows progress
#include "engine/performance/device_callback.h"    // what a callback device calls
#include "engine/performance/live_performance.h"   // beginning and finishing a performance
#include "engine/performance/performance_state.h"  // `performance`: what its threads share
#include "engine/performance/vocoder_test.h"      // the phase vocoder test on an output device
