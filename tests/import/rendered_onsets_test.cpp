// The rendered soloist sounds where its truth file says: each note's
// energy rise lies within 10 ms of its true onset.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int RATE = 48000;
constexpr int HOP = 48;  // 1 ms
constexpr int WINDOW = 96;

std::vector<float> read_mono(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f || info.channels != 1 || info.samplerate != RATE) return {};
  std::vector<float> x(static_cast<size_t>(info.frames));
  sf_readf_float(f, x.data(), info.frames);
  sf_close(f);
  return x;
}

// The first millisecond in [truth - 40, truth + 60) where the energy has
// at least doubled over the quietest of the 10 ms before it, and is no
// longer negligible (within 30 dB of the note's loudest 80 ms).
long energy_rise_ms(const std::vector<double>& energy, long truth_ms) {
  double note_peak = 0;
  for (long k = truth_ms; k < truth_ms + 80 && k < static_cast<long>(energy.size()); ++k)
    note_peak = std::max(note_peak, energy[k]);
  for (long k = std::max(10L, truth_ms - 40); k < truth_ms + 60; ++k) {
    double quietest = *std::min_element(energy.begin() + k - 10, energy.begin() + k);
    if (energy[k] >= 2 * quietest && energy[k] > 1e-3 * note_peak) return k;
  }
  return -1;
}

}  // namespace

TEST(RenderedSoloist, EveryNoteRisesWithinTenMillisecondsOfItsTruth) {
  std::string dir = std::string(TEMBROOK_FIXTURES) + "/rendered/";
  std::vector<float> x = read_mono(dir + "solo.flac");
  ASSERT_FALSE(x.empty()) << "missing or not mono 48 kHz: " << dir << "solo.flac";
  std::vector<double> energy(x.size() / HOP);
  for (size_t k = 0; k + 1 < energy.size(); ++k)
    for (int j = 0; j < WINDOW && k * HOP + j < x.size(); ++j)
      energy[k] += double(x[k * HOP + j]) * x[k * HOP + j];

  std::ifstream truth(dir + "solo-truth.tsv");
  std::string line;
  ASSERT_TRUE(std::getline(truth, line));
  EXPECT_EQ(line, "pitch\tscore_sec\taudio_sec");
  int notes = 0;
  double worst_ms = 0;
  while (std::getline(truth, line)) {
    std::istringstream fields(line);
    int pitch;
    double score_sec, audio_sec;
    ASSERT_TRUE(fields >> pitch >> score_sec >> audio_sec) << line;
    long truth_ms = std::lround(audio_sec * 1000);
    long rise_ms = energy_rise_ms(energy, truth_ms);
    ASSERT_GE(rise_ms, 0) << "no rise near " << audio_sec << " s (pitch " << pitch << ")";
    EXPECT_LE(std::labs(rise_ms - truth_ms), 10)
        << "pitch " << pitch << " at " << audio_sec << " s";
    worst_ms = std::max(worst_ms, std::fabs(double(rise_ms - truth_ms)));
    ++notes;
  }
  EXPECT_GE(notes, 30);
  std::printf("%d notes, worst distance from truth %.0f ms\n", notes, worst_ms);
}
