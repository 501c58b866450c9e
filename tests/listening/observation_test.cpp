// The observation model: model files, classifiers, templates and likelihoods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/listening/background.h"
#include "engine/listening/classifiers.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/features.h"
#include "engine/listening/front_end.h"
#include "engine/listening/likelihood.h"
#include "engine/listening/model_files.h"
#include "engine/listening/pitch_table.h"
#include "engine/listening/signals.h"
#include "engine/listening/state_kinds.h"
#include "engine/listening/templates.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "tests/listening/listening_fixture.h"
#include "tests/support/test_support.h"

namespace {

class Observation : public ::testing::Test {
 protected:
  // Every test starts from listening_setup with accompaniment off the speakers; TearDown writes
  // back 1 rather than the earlier value.
  void SetUp() override {
    listening_setup();
    settings.accomp_on_speakers = 0;
  }
  void TearDown() override { settings.accomp_on_speakers = 1; }
};

// Energy: one split on the window energy; bang/slope: a split on slope
// under a split on bang.
const char* kTwoTrees =
    "split = 0  cutoff = 0.500000 h = 1.000000\n"
    "  split = -1  cutoff = 0.000000 h = 0.100000\n"
    "prob = 0.000000 0.700000 \n"
    "  split = -1  cutoff = 0.000000 h = 0.200000\n"
    "prob = 1.000000 0.300000 \n"
    "\n\n"
    "split = 0  cutoff = 0.250000 h = 2.000000\n"
    "  split = -1  cutoff = 0.000000 h = 0.300000\n"
    "prob = 0.100000 0.200000 0.300000 0.400000 0.500000 0.600000 0.700000 0.800000 0.900000 \n"
    "  split = 1  cutoff = -0.100000 h = 0.400000\n"
    "    split = -1  cutoff = 0.000000 h = 0.500000\n"
    "prob = 0.010000 0.020000 0.030000 0.040000 0.050000 0.060000 0.070000 0.080000 0.090000 \n"
    "    split = -1  cutoff = 0.000000 h = 0.600000\n"
    "prob = 0.900000 0.800000 0.700000 0.600000 0.500000 0.400000 0.300000 0.200000 0.100000 \n"
    "\n\n";

// Row r holds the 100 increasing values r*1000 + k, so row 2 runs from 2000 to 2099.
std::string quant_text(int rows) {
  std::string text;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < 100; ++k) text += std::to_string(r * 1000 + k) + ".000000\n";
  return text;
}

}  // namespace

TEST_F(Observation, DistributionsReadDescendAndWriteBackUnchanged) {
  TempDir dir;
  write_text(dir.file("distribution.dat"), kTwoTrees);
  ASSERT_TRUE(read_distributions(dir.file("distribution.dat").c_str()));

  const FEATURE& bang = features.feature[1];
  struct Case {
    float values[2];
    float p_class0;
  };
  // The bang tree splits values[0] at 0.25 and then values[1] at -0.1. 0.1 goes below to the 0.1
  // leaf. 0.25 goes above, and -0.2 below -0.1 reaches the 0.01 leaf. 0.9 goes above, and -0.1
  // sits at the cut-off, so it also goes above, reaching the 0.9 leaf.
  for (Case c : {Case{{0.1f, 5.0f}, 0.1f}, Case{{0.25f, -0.2f}, 0.01f},
                 Case{{0.9f, -0.1f}, 0.9f}}) {  // a value at the cut-off goes above
    int leaf = descend_tree(bang.tree, c.values);
    // Leaves hold the read probability raised to BANG_WEIGHT, not the probability itself.
    EXPECT_FLOAT_EQ(features.node[leaf].dist[0], std::pow(c.p_class0, BANG_WEIGHT));
  }
  // Weight 0: every energy leaf is 1, a stored 0 included.
  float low[2] = {0.0f, 0.0f};
  EXPECT_EQ(features.node[descend_tree(features.feature[0].tree, low)].dist[0], 1.0f);

  ASSERT_TRUE(write_distributions(dir.file("out.dat").c_str()));
  // The written file matches the read text exactly, so writing gives back the stored probabilities
  // in the same six-decimal form.
  EXPECT_EQ(read_text(dir.file("out.dat")), kTwoTrees);
}

TEST_F(Observation, MalformedDistributionsStopWithTheirMessages) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* message;
  };
  // Each text breaks one thing in turn: the split keyword, the cutoff label, the h label, the prob
  // label, the = sign, the count of probabilities, a split index past the two values, and a split
  // node with one child.
  const Case cases[] = {
      {"splat = -1  cutoff = 0 h = 0\n", "st1 = splat\n"},
      {"split = -1  cutof = 0 h = 0\n", "training file bad2\n"},
      {"split = -1  cutoff = 0 g = 0\n", "training file bad3\n"},
      {"split = -1  cutoff = 0 h = 0\nprab = 1 1\n", "training file bad4\n"},
      {"split = -1  cutoff = 0 h = 0\nprob : 1 1\n", "training file bad5\n"},
      {"split = -1  cutoff = 0 h = 0\nprob = 1\n", "wrong number of features\n"},
      {"split = 2  cutoff = 0 h = 0\n", "split 2 out of range in distribution file\n"},
      {"split = 0  cutoff = 0 h = 0\nsplit = -1  cutoff = 0 h = 0\nprob = 1 1\n",
       "st1 = \n"},  // the second child is missing
  };
  for (const Case& c : cases) {
    write_text(dir.file("d.dat"), c.text);
    // A malformed file stops with its message rather than returning false.
    EXPECT_EQ(stop_message([&] { read_distributions(dir.file("d.dat").c_str()); }), c.message)
        << c.text;
  }
  log_capture_begin();
  // Only a missing file returns false, and it is logged.
  EXPECT_FALSE(read_distributions(dir.file("none.dat").c_str()));
  EXPECT_NE(std::string(log_capture_text()).find("no distributions to read"), std::string::npos);
  log_capture_end();
}

TEST_F(Observation, QuantilesLocateValuesByInterpolation) {
  TempDir dir;
  write_text(dir.file("quant.dat"), quant_text(4));
  ASSERT_TRUE(read_quant(dir.file("quant.dat").c_str()));
  struct Case {
    int row;
    float x;
    float position;
  };
  // Row 0 maps value k to k/99. So 49.5 lies halfway between 49 and 50, at 49.5/99. Values below
  // the first entry give 0 and above the last give 1. In row 2, 2010.25 gives 10.25/99.
  for (Case c : {Case{0, -5, 0}, Case{0, 0, 0}, Case{0, 49.5f, 49.5f / 99}, Case{3, 3099, 1},
                 Case{3, 5000, 1}, Case{2, 2010.25f, 10.25f / 99}})
    EXPECT_NEAR(quantile_position(c.row, c.x), c.position, 1e-6) << c.row << " " << c.x;
  write_text(dir.file("short.dat"), quant_text(3));
  // Three rows are too few for the reader, so it fails.
  EXPECT_FALSE(read_quant(dir.file("short.dat").c_str()));
}

TEST_F(Observation, PlayerModelsAreReadOrReplacedByTheUniformFallback) {
  TempDataRoot data;
  log_capture_begin();
  // With no model files the read still succeeds, falling back to uniform leaves and logging both
  // facts.
  EXPECT_TRUE(read_listening_models("viola"));
  std::string log = log_capture_text();
  log_capture_end();
  EXPECT_NE(log.find("coulnd't read"), std::string::npos);
  EXPECT_NE(log.find("every leaf is 1, the spectrum decides alone"), std::string::npos);
  // Each feature's root is then a leaf whose every class weighs 1.
  for (int f = 0; f < features.num_features; ++f)
    for (int c = 0; c < features.feature[f].num_classes; ++c)
      EXPECT_EQ(features.node[features.feature[f].tree].dist[c], 1.0f);

  // With quant.dat and distribution.dat under train/viola and background.dat at the install root,
  // the models are read and no fallback is logged.
  make_folders(data.install() + "train/viola");
  write_text(data.install() + "train/viola/quant.dat", quant_text(4));
  write_text(data.install() + "train/viola/distribution.dat", kTwoTrees);
  std::string room = "0.5\n";
  for (int k = 1; k < NUM_BINS; ++k) room += "0.001\n";
  write_text(data.install() + "background.dat", room);
  log_capture_begin();
  EXPECT_TRUE(read_listening_models("viola"));
  log = log_capture_text();
  log_capture_end();
  EXPECT_NE(log.find("read " + data.install() + "train/viola/distribution.dat"), std::string::npos);
  EXPECT_EQ(log.find("decides alone"), std::string::npos);
  // The first line of background.dat lands in bin 0 of background.spectrum.
  EXPECT_EQ(background.spectrum[0], 0.5f);
  // A name containing ../ is refused with false.
  EXPECT_FALSE(read_listening_models("../viola"));
}

TEST_F(Observation, ClassifiersMapStateKindsAndOnsetAge) {
  struct Case {
    int kind;
    float age;
    int energy_class;
    int bang_class;
  };
  // Energy class is 0 for rests and 1 for every other kind. Bang class for a note stays 0 up to
  // age 0.128 and is 1 at 0.2. Rests give 2 at age 0.05 and 3 at age 100. Falls give 4, attacks
  // and slurs 5, and rearticulations 6.
  for (Case c :
       {Case{KIND_NOTE, 0.1f, 1, 0}, Case{KIND_NOTE, 0.128f, 1, 0}, Case{KIND_NOTE, 0.2f, 1, 1},
        Case{KIND_REST, 0.05f, 0, 2}, Case{KIND_REST, 100, 0, 3}, Case{KIND_FALL, 0.05f, 1, 4},
        Case{KIND_ATTACK, 3, 1, 5}, Case{KIND_SLUR, 0.01f, 1, 5}, Case{KIND_REARTIC, 9, 1, 6}}) {
    EXPECT_EQ(energy_signature(0, 0, nullptr, c.kind, 60, 60, nullptr, c.age, 0),
              c.energy_class)
        << c.kind;
    EXPECT_EQ(bang_signature(0, 0, nullptr, c.kind, 60, 60, nullptr, c.age, 0), c.bang_class)
        << c.kind << " " << c.age;
  }
  // Kinds without a class stop, naming the kind in the message.
  EXPECT_EQ(stop_message([] { bang_signature(0, 0, nullptr, 3, 0, 0, nullptr, 1, 0); }),
            "unknown state in bang_signature() 3 \n");
  EXPECT_EQ(stop_message([] { energy_signature(0, 0, nullptr, 7, 0, 0, nullptr, 1, 0); }),
            "unknown state in energy_signature() 7 \n");
}

TEST_F(Observation, RegistryLimitsStop) {
  reset_feature_registry();
  auto add = [](int dim, int classes) {
    register_feature(energy_feature, dim, 0, classes, bang_signature, 1);
  };
  // Limits: dimension at most 5, at most 20 classes, 50 attribute slots in all. Ten features of
  // dimension 5 fill the slots, so one more of dimension 1 stops.
  EXPECT_EQ(stop_message([&] { add(6, 2); }), "dim greater than 5\n");
  EXPECT_EQ(stop_message([&] { add(1, 21); }), "too many sigs 20\n");
  for (int i = 0; i < 10; ++i) add(5, 2);
  EXPECT_EQ(stop_message([&] { add(1, 2); }), "only allowed 50 differnt attributes\n");
  reset_feature_registry();
  // Dimension 0 takes no attribute slots, so only MAX_FEATURES limits this loop.
  for (int i = 0; i < MAX_FEATURES; ++i) add(0, 2);
  EXPECT_EQ(stop_message([&] { add(0, 2); }), "no more room for features\n");
}

TEST_F(Observation, TemplatePeaksAtTheHarmonicsOfItsPitches) {
  int a4 = add_test_note({69});
  build_templates();
  const float* t = solo_template(a4);
  double f = pitch_bin(69);  // 56.32 bins
  double total = 0;
  // The template is normalised to sum to 1.
  for (int k = 0; k < NUM_BINS; ++k) total += t[k];
  EXPECT_NEAR(total, 1.0, 1e-5);
  // Harmonic j sits at bin round(j*f): 56, 113, 169 and so on. Each must be a local peak.
  for (int j = 1; j * f + 0.5 <= NUM_BINS; ++j) {
    int g = static_cast<int>(std::floor(j * f + 0.5));
    if (g >= NUM_BINS) break;
    EXPECT_GT(t[g], t[g - 1]) << j;
    if (g + 1 < NUM_BINS) {
      EXPECT_GT(t[g], t[g + 1]) << j;
    }
    // Each harmonic's shape is Gaussian with width max(1, 0.01 g) bins.
    EXPECT_GT(t[g], 100 * t[(g + static_cast<int>(f / 2))]) << j;
  }
}

TEST_F(Observation, TemplateWidthFollowsTheInstrument) {
  int e5 = add_test_note({76});     // bin 84.4: the 2nd harmonic sits at bin 169
  int high = add_test_note({118});  // fundamental at bin 948: nothing fits
  auto spread = [&](int note) {
    // 169 is E5's second harmonic. spread is the standard deviation of template mass within 40
    // bins of it.
    const int g = 169;
    const float* t = solo_template(note);
    double mass = 0, second = 0;
    for (int k = g - 40; k <= g + 40; ++k) {
      mass += t[k];
      second += t[k] * (k - g) * (k - g);
    }
    return std::sqrt(second / mass);
  };
  build_templates();
  double narrow = spread(e5);
  set_template_instrument("voice");
  build_templates();
  double wide = spread(e5);
  // Width t = 0.01 g + 0.01 = 1.70 bins, and 0.05 g + 0.01 = 8.46 for a voice.
  EXPECT_NEAR(narrow, 1.70, 0.15);
  EXPECT_NEAR(wide, 8.46, 0.3);
  // A pitch whose harmonics all fall past the last bin leaves every bin 0, so the sum-to-1 rule
  // does not hold for it.
  for (int k = 0; k < NUM_BINS; ++k) ASSERT_EQ(solo_template(high)[k], 0.0f);
}

TEST_F(Observation, TransitionTemplateIsHalfOfEachNeighbour) {
  int a = add_test_note({60});
  int b = add_test_note({67});
  build_templates();
  for (int k = 0; k < NUM_BINS; ++k) {
    // Note b's transition template averages note a's solo template with its own.
    ASSERT_NEAR(transition_template(b)[k],
                0.5f * (solo_template(a)[k] + solo_template(b)[k]), 1e-7);
    // The first note follows the (all-zero) rest template.
    ASSERT_NEAR(transition_template(a)[k], solo_template(a)[k], 1e-7);
  }
  // A shorter piece next: a note past its own keeps nothing of the last one.
  writable_score.num_solo = 1;
  build_templates();
  for (int k = 0; k < NUM_BINS; ++k) ASSERT_EQ(solo_template(b)[k] + transition_template(b)[k], 0.0f) << k;
}

TEST_F(Observation, RestMeldOnHeadphonesIsTheBackground) {
  add_test_note({64});
  build_templates();
  auto tone = render_tone(330, 0.5, 5000, 5);
  set_listening_signals(tone.data(), nullptr, tone.size());
  token_features(6);
  // One EM step gives the all-zero rest template weight 0.
  double expected = 0, total = 0;
  for (float s : front_end.spectrum) total += s;
  // Expected value: exp of sum p_i log b_i, where p is the normalised observed spectrum and b the
  // background.
  for (int i = 0; i < NUM_BINS; ++i)
    expected += front_end.spectrum[i] / total * std::log(background.spectrum[i]);
  // Compared as a ratio, since the likelihood is tiny.
  EXPECT_NEAR(spectral_likelihood(0, 0, KIND_REST) / std::exp(expected), 1.0, 1e-5);

  const float* components[2] = {rest_template(), background.spectrum};
  double weights[2] = {0.8, 0.2};
  float meld[NUM_BINS];
  // One step updates the weights in place and writes the mixture into meld. The all-zero rest
  // template drops to weight 0, so meld equals the background bin for bin.
  poisson_mix_step(2, components, weights, meld);
  EXPECT_DOUBLE_EQ(weights[0], 0.0);
  for (int i = 0; i < NUM_BINS; ++i) ASSERT_FLOAT_EQ(meld[i], background.spectrum[i]);
  const float* too_many[9] = {};
  double w9[9] = {};
  // Nine components are refused with a stop.
  EXPECT_EQ(stop_message([&] { poisson_mix_step(9, too_many, w9, meld); }),
            "out of range in poisson_mix_step\n");
}

TEST_F(Observation, OneCacheValuePerTemplateAndToken) {
  add_test_note({60});
  add_test_note({64});
  build_templates();
  auto tone = render_tone(330, 0.5, 5000, 5);
  set_listening_signals(tone.data(), nullptr, tone.size());
  token_features(5);
  // NOTE and FALL use the note's solo template, so they share one cached value whatever the
  // position.
  double sustained = spectral_likelihood(5, 1, KIND_NOTE);
  EXPECT_EQ(spectral_likelihood(9, 1, KIND_NOTE), sustained);
  EXPECT_EQ(spectral_likelihood(1, 1, KIND_FALL), sustained);
  // SLUR and REARTIC use the transition template instead, so they share a second value.
  double entering = spectral_likelihood(0, 1, KIND_SLUR);  // the transition template
  EXPECT_NE(entering, sustained);
  EXPECT_EQ(spectral_likelihood(1, 1, KIND_REARTIC), entering);

  // The next token's sound is different: the caches must not answer for it.
  std::vector<int16_t> other = render_tone(523, 0.5, 5000, 5);
  set_listening_signals(other.data(), nullptr, other.size());
  token_features(5);
  // Same token index, new audio: the value must change, so the cache cannot be keyed on the token
  // index alone.
  EXPECT_NE(spectral_likelihood(5, 1, KIND_NOTE), sustained);
}

TEST_F(Observation, SilenceScoresOneForEveryState) {
  add_test_note({60});
  build_templates();
  std::vector<int16_t> silence(4096, 0);
  set_listening_signals(silence.data(), silence.data(), silence.size());
  token_features(3);
  for (int kind : {KIND_NOTE, KIND_REST, KIND_ATTACK, KIND_SLUR})
    EXPECT_EQ(spectral_likelihood(2, 0, kind), 1.0) << kind;
}

TEST_F(Observation, FrameLikelihoodMultipliesTheLeavesWithTheSpectrum) {
  TempDir dir;
  write_text(dir.file("distribution.dat"), kTwoTrees);
  ASSERT_TRUE(read_distributions(dir.file("distribution.dat").c_str()));
  add_test_note({60});
  build_templates();
  auto tone = render_tone(262, 0.5, 5000, 5);
  set_listening_signals(tone.data(), nullptr, tone.size());
  for (int t = 0; t <= 8; ++t) token_features(t);
  // Steady tone: bang 0 and slope near 0, so the bang/slope leaf is the
  // first one; the energy leaf, whatever it is, weighs 1.
  const FEATURE& bang = features.feature[1];
  ASSERT_EQ(bang.leaf, features.node[bang.tree].below);
  for (int kind : {KIND_NOTE, KIND_REST}) {
    // The first bang leaf stores 0.1, 0.2 … 0.9 for classes 0 to 8, so class c reads 0.1(c+1).
    int c = bang_signature(5, 0, nullptr, kind, 60, 120, nullptr, 100, 0);
    double expected =
        std::pow(std::pow(0.1 * (c + 1), BANG_WEIGHT) * spectral_likelihood(5, 0, kind), 0.75);
    EXPECT_NEAR(frame_likelihood(5, 0, nullptr, kind, 60, 120, nullptr, 100) / expected, 1.0, 1e-6);
  }
}
