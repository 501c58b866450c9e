// The input level's rules: the microphone's 28 volume steps, the meter, the
// loudness and feedback tests' quantiles and score, and the sound check's
// choice of a microphone volume. Plain functions; the recordings that feed
// them are in level_recorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int MIC_STEPS = 28;

// Percent of step 0..27; anything else stops with "bad input to index2micvol %d".
int index2micvol(int index);
// The first step whose percent is at least `percent`; none stops with
// "couldn't convert vol %d".
int micvol2index(int percent);

// The largest absolute value of a frame of 512 samples at 8 kHz after
// removing their mean, at the engine's scale (full scale 0.5).
float frame_peak(const int16_t* window);
// Decades below full scale: -log10(2 peak); infinite for silence.
float meter_level(float peak);
enum class INDICATOR { RED, OLIVE, GREEN };
// Red within about 0.2 dB of full scale, green at least 10 dB below.
INDICATOR indicator_of(float level);
// The meter's position: 25 per decade, within 0 and `maximum`.
int meter_position(float level, int maximum = 100);

// The value at index trunc(0.9 n) of the frames' peaks in ascending order;
// more than 10,000 frames stop with "sample too large". 0 for none.
float peak_quantile(std::vector<float> peaks);

// How much louder the soloist is than the orchestra leaking into the
// microphone, scored 0 (2 nepers quieter or worse) to 1 (3 nepers louder or
// better), in thirds between the breakpoints -2, 0, 1, 3.
float feedback_score(float audio_quantile, float feedback_quantile);
// The result as text: the score and a bar from red to green in thirds.
std::string feedback_bar(float score, int width = 30);

// The sound check: a recording at 10 % whose 0.9 quantile of frame peaks is
// `lev`, and the calibration's level (energy) per step; the percent whose
// rise in amplitude over 10 % first exceeds what it takes to bring the
// soloist's peaks to 0.01; -1 when the recording or the calibration is
// silent. Logs its working.
int sound_check_percent(const float levels[MIC_STEPS], float lev);
