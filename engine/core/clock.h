// The clocks of a performance.
//
// Musical timing runs on the audio clocks: the input clock counts analysis
// frames of 256 samples at 8 kHz, the output clock counts vocoder hops of
// 1024 samples at 48 kHz. Solo onsets are moved onto the output time line by
// the input-minus-output offset. The performance clock (`now`) serves only
// waiting, pacing and timing messages.
//
// Real-time safe: every function here is lock-free and allocates nothing.
#pragma once

#include <cstdint>

// Sets `now` to zero. Every start of a performance, a recording or a
// playback calls it; the callback back-end calls it again once audio flows.
void start_clock();

// Seconds since the latest start_clock(), from a monotonic clock (no wrap).
float now();

// The input clock's unit, the analysis frame: 256 samples at 8 kHz, 32 ms
// (listening calls it a token; its analysis window spans two).
constexpr int ANALYSIS_RATE = 8000;
constexpr int FRAME_SAMPLES = 256;
constexpr int HOP_SAMPLES_48K = 1024;

// Where frame x starts, in seconds; and fractional frames from seconds
// (callers round or truncate as they need).
inline double frames_to_secs(double frames) { return frames * FRAME_SAMPLES / ANALYSIS_RATE; }
inline double secs_to_frames(double secs) { return secs * ANALYSIS_RATE / FRAME_SAMPLES; }

inline double output_seconds(int64_t hops) { return hops * 1024.0 / 48000.0; }

// Input-minus-output offset in samples at 48 kHz: written by the recording
// thread when the device layer reports it, cleared when a performance is set
// up.
void set_io_offset(int32_t samples48k);
int32_t io_offset();

// Where a solo onset detected at 8 kHz sample position `sample8k` lies on
// the output time line: shifted back by the offset during a live
// performance, unshifted in every other mode.
double onset_to_output_time(double sample8k, bool live);
