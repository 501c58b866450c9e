/*
 * Plain functions for the input level, keeping no state. They cover the step table behind the 28
 * microphone volumes, a frame's peak and its meter reading, and the 0.9 quantile of a test's
 * peaks. They also give the feedback score and its bar, and the sound check's choice of a percent
 * from levels the callers measured.
 */
#include "platform/audio/input_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/stop.h"

namespace {

constexpr int STEP_PERCENT[MIC_STEPS] = {1,  2,  3,  4,  5,  10, 15, 20, 25, 30, 35, 40, 45, 50,
                                         55, 60, 65, 70, 75, 80, 85, 90, 95, 96, 97, 98, 99, 100};
constexpr int FRAME_WINDOW = 512;
constexpr int MAX_TEST_FRAMES = 10000;

}  // namespace

int index2micvol(int index) {
  if (index < 0 || index >= MIC_STEPS) stop_program("bad input to index2micvol %d", index);
  return STEP_PERCENT[index];
}

int micvol2index(int percent) {
  // A request of 7 % gives step 5 (10 %); a request above 100 finds no step and stops.
  for (int i = 0; i < MIC_STEPS; ++i)
    if (STEP_PERCENT[i] >= percent) return i;
  stop_program("couldn't convert vol %d", percent);
}

float frame_peak(const int16_t* window) {
  double mean = 0;
  // Dividing by 65536 puts the int16 full scale at 0.5, the engine's scale.
  for (int i = 0; i < FRAME_WINDOW; ++i) mean += window[i] / 65536.0;
  mean /= FRAME_WINDOW;
  double peak = 0;
  for (int i = 0; i < FRAME_WINDOW; ++i) peak = std::max(peak, std::fabs(window[i] / 65536.0 - mean));
  return static_cast<float>(peak);
}

float meter_level(float peak) {
  if (peak <= 0) return std::numeric_limits<float>::infinity();
  // A peak of 0.05 reads 1 decade; a peak at full scale, 0.5, reads 0.
  return -std::log10(2 * peak);
}

INDICATOR indicator_of(float level) {
  if (level < 0.01f) return INDICATOR::RED;
  if (level >= 0.5f) return INDICATOR::GREEN;
  return INDICATOR::OLIVE;
}

int meter_position(float level, int maximum) {
  const float position = level * 25;
  // Level 1 lands at position 25, level 2.4 at 60.
  if (!(position < maximum)) return maximum;  // silence: infinitely far below
  return std::max(0, static_cast<int>(position));
}

float peak_quantile(std::vector<float> peaks) {
  if (peaks.size() > MAX_TEST_FRAMES) stop_program("sample too large");
  if (peaks.empty()) return 0;
  std::sort(peaks.begin(), peaks.end());
  // With 10 peaks this is index 9, the largest; with one peak it is that peak.
  return peaks[static_cast<size_t>(0.9 * peaks.size())];
}

float feedback_score(float audio_quantile, float feedback_quantile) {
  static const float T[4] = {-2, 0, 1, 3};
  // Silence on either side: the soloist is infinitely louder, or nothing
  // was heard at all.
  if (feedback_quantile <= 0) return audio_quantile > 0 ? 1.0f : 0.0f;
  if (audio_quantile <= 0) return 0;
  // y is the loudness ratio in nepers. A ratio of e^0.5 gives y = 0.5, which falls in segment 1
  // and scores 0.5 / 3 + 1/3 = 0.5.
  const float y = std::log(audio_quantile / feedback_quantile);
  int i = 0;
  while (i < 3 && !(y < T[i + 1])) ++i;
  if (i == 3) return 1;
  const float score = (y - T[i]) / ((T[i + 1] - T[i]) * 3) + i / 3.0f;
  return std::clamp(score, 0.0f, 1.0f);
}

std::string feedback_bar(float score, int width) {
  // Thirds: red, olive, green; the mark where the score falls.
  std::string bar = "red [";
  const int mark = std::clamp(static_cast<int>(score * width + 0.5f), 0, width);
  // At width 30 the third marks fall at 10 and 20, unless the score's mark is there.
  for (int i = 0; i <= width; ++i) {
    if (i == mark)
      bar += '|';
    else if (i > 0 && i % (width / 3) == 0 && i < width)
      bar += ':';
    else
      bar += i < mark ? '=' : '-';
  }
  return bar + "] green";
}

int sound_check_percent(const float levels[MIC_STEPS], float lev) {
  // j is step 5, the 10 % at which the sound-check recording was made.
  const int j = micvol2index(10);
  if (!(lev > 0) || !(levels[j] > 0)) return -1;
  // rat is the amplitude rise that would bring the soloist's peaks to 0.01; lev 0.002 needs 5
  // times.
  const float rat = 0.01f / lev;
  log_line("lev = %f rat = %f j = %d", lev, rat, j);
  // Up the steps while a step brings the soloist no louder than wanted: the
  // first step past that, at most the last.
  int i = 0;
  for (; i < MIC_STEPS - 1; ++i) {
    // The levels are energies; the wanted rise is in amplitude.
    const float r = std::sqrt(levels[i] / levels[j]);
    log_line("i = %d r = %f", i, r);
    // The first step whose rise over step 5 exceeds rat is taken. If none does, i stops at 27,
    // which is 100 %.
    if (r > rat) break;
  }
  const int percent = index2micvol(i);
  log_line("mic lev = %d", percent);
  return percent;
}
