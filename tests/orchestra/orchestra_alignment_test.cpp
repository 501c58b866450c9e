// The orchestra recording aligned to its notes: a rendered chord sequence
// played with a known rubato is found at its true onsets; recordings that
// are not of the notes are named as such; known onsets stay where given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/orchestra/api.h"

namespace {

constexpr int RATE = 48000;

// Four voices, a chord every beat or two (score seconds at 60 bpm).
std::vector<ORCHESTRA_NOTE> chorale() {
  const int chords[][4] = {{48, 55, 64, 72}, {53, 57, 65, 72}, {55, 59, 62, 67}, {45, 57, 64, 72},
                           {50, 57, 65, 69}, {43, 55, 62, 71}, {48, 55, 64, 72}, {52, 59, 67, 71},
                           {53, 60, 69, 72}, {50, 57, 66, 74}, {55, 62, 67, 71}, {48, 52, 55, 72}};
  const double beats[] = {1, 1, 2, 1, 1, 1, 0.5, 0.5, 1, 1, 2, 2};
  std::vector<ORCHESTRA_NOTE> notes;
  double t = 0;
  for (int c = 0; c < 12; ++c) {
    for (int v = 0; v < 4; ++v) notes.push_back({t, t + beats[c], chords[c][v]});
    t += beats[c];
  }
  return notes;
}

// Where the rendering puts score time s: a late start, a slower tempo that
// breathes, a hold before the last chord.
double played_at(double s) {
  double t = 0.4 + 1.15 * s + 0.12 * std::sin(1.3 * s);
  if (s > 13) t += 0.6;
  return t;
}

// Each note as six harmonics with a 15 ms attack and a gentle decay.
std::vector<float> render(const std::vector<ORCHESTRA_NOTE>& notes, const std::function<double(double)>& warp,
                          double total_secs) {
  std::vector<float> audio(static_cast<size_t>(total_secs * RATE), 0.0f);
  for (const ORCHESTRA_NOTE& n : notes) {
    double on = warp(n.onset_secs), off = warp(n.end_secs);
    double f0 = 440 * std::pow(2.0, (n.pitch - 69) / 12.0);
    for (size_t i = static_cast<size_t>(on * RATE); i < audio.size() && i < off * RATE + 0.03 * RATE; ++i) {
      double t = i / static_cast<double>(RATE) - on;
      double env = std::min(1.0, t / 0.015) * std::exp(-0.6 * t) * (i > off * RATE ? 0.5 : 1.0);
      double s = 0;
      for (int h = 1; h <= 6; ++h) s += std::sin(2 * M_PI * f0 * h * t) / h;
      audio[i] += static_cast<float>(0.04 * env * s);
    }
  }
  return audio;
}

}  // namespace

TEST(OrchestraAlignment, FindsEveryOnsetOfARubatoRendering) {
  std::vector<ORCHESTRA_NOTE> notes = chorale();
  std::vector<float> audio = render(notes, played_at, played_at(16) + 1);
  ORCHESTRA_ALIGNMENT a = align_orchestra(notes, audio.data(), audio.size(), RATE);
  ASSERT_EQ(a.problem, ALIGNMENT_PROBLEM::none) << a.match_cost;
  ASSERT_EQ(a.onsets.size(), 12u);
  for (const ALIGNED_ONSET& o : a.onsets) {
    EXPECT_TRUE(o.aligned);
    // Onsets are found on the attack: within 25 ms, a fraction of a frame.
    EXPECT_NEAR(o.audio_secs, played_at(o.score_secs), 0.025) << o.score_secs;
  }
  EXPECT_LT(a.match_cost, NO_MATCH_COST);
  EXPECT_GT(a.sureness, 0.5f);
}

TEST(OrchestraAlignment, KnownOnsetsStayAndTheRestFollowThem) {
  std::vector<ORCHESTRA_NOTE> notes = chorale();
  std::vector<float> audio = render(notes, played_at, played_at(16) + 1);
  // The third onset given 30 ms off its attack (a hand's choice is kept).
  const FIXED_ONSET given{2.0, played_at(2.0) + 0.03};
  ORCHESTRA_ALIGNMENT a = align_orchestra(notes, audio.data(), audio.size(), RATE, {given});
  ASSERT_EQ(a.problem, ALIGNMENT_PROBLEM::none);
  for (const ALIGNED_ONSET& o : a.onsets) {
    if (std::fabs(o.score_secs - given.score_secs) < 1e-9) {
      EXPECT_TRUE(o.fixed);
      EXPECT_DOUBLE_EQ(o.audio_secs, given.audio_secs);
    } else {
      EXPECT_FALSE(o.fixed);
      EXPECT_NEAR(o.audio_secs, played_at(o.score_secs), 0.025) << o.score_secs;
    }
  }
}

TEST(OrchestraAlignment, RecordingsThatAreNotOfTheNotesAreNamed) {
  std::vector<ORCHESTRA_NOTE> notes = chorale();
  const double length = played_at(16) + 1;
  // Other music: pitches from a fixed pseudo-random walk, no key in common.
  std::vector<ORCHESTRA_NOTE> other;
  uint32_t state = 12345;
  for (int c = 0; c < 16; ++c)
    for (int v = 0; v < 3; ++v) {
      state = state * 1103515245u + 12345u;
      other.push_back({c * 1.0, c + 1.0, 50 + static_cast<int>((state >> 16) % 30)});
    }
  std::vector<float> full = render(notes, played_at, length);
  struct Case {
    const char* what;
    std::vector<float> audio;
    ALIGNMENT_PROBLEM problem;
  };
  const Case cases[] = {
      {"silence", std::vector<float>(static_cast<size_t>(length * RATE), 0.0f), ALIGNMENT_PROBLEM::silent},
      {"a fifth of it", std::vector<float>(full.begin(), full.begin() + full.size() / 5),
       ALIGNMENT_PROBLEM::too_short},
      {"other music", render(other, played_at, length), ALIGNMENT_PROBLEM::no_match},
  };
  for (const Case& c : cases) {
    ORCHESTRA_ALIGNMENT a = align_orchestra(notes, c.audio.data(), c.audio.size(), RATE);
    EXPECT_EQ(a.problem, c.problem) << c.what << ": match cost " << a.match_cost;
    EXPECT_TRUE(a.onsets.empty()) << c.what;
  }
}

// A long movement is warped coarse to fine: the same onsets come out of a
// recording four times as long (repeats), in bounded memory.
TEST(OrchestraAlignment, ALongRecordingIsAlignedAsWellAsAShortOne) {
  std::vector<ORCHESTRA_NOTE> once = chorale(), notes;
  const int copies = 4;
  for (int c = 0; c < copies; ++c)
    for (ORCHESTRA_NOTE n : once) {
      n.onset_secs += 17 * c;
      n.end_secs += 17 * c;
      notes.push_back(n);
    }
  auto warp = [](double s) { return played_at(std::fmod(s, 17.0)) + 20 * std::floor(s / 17.0); };
  std::vector<float> audio = render(notes, warp, 20.0 * copies);
  ORCHESTRA_ALIGNMENT a = align_orchestra(notes, audio.data(), audio.size(), RATE);
  ASSERT_EQ(a.problem, ALIGNMENT_PROBLEM::none);
  ASSERT_EQ(a.onsets.size(), 12u * copies);
  for (const ALIGNED_ONSET& o : a.onsets) EXPECT_NEAR(o.audio_secs, warp(o.score_secs), 0.025) << o.score_secs;
}
