/*
 * Builds the shared starting state for listening tests. listening_setup resets listening, the
 * score, the front end, the likelihood caches and the signal buffers. add_test_note then appends
 * hand-made solo notes and their length model by index. render_tone synthesises 8000 Hz test
 * audio. Tests call listening_setup first, then add notes, then build templates and hand signals
 * over.
 */
#include "tests/listening/listening_fixture.h"

#include <cmath>
#include <cstdio>

#include "engine/core/stop.h"
#include "engine/listening/background.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/front_end.h"
#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/likelihood.h"
#include "engine/listening/listening_init.h"
#include "engine/listening/pitch_table.h"
#include "engine/listening/signals.h"
#include "engine/listening/spectrum.h"
#include "engine/listening/templates.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

void listening_setup() {
  init_listening();
  set_template_instrument("violin");
  score_reset();
  front_end_reset();
  reset_likelihood_caches();
  // Drops any buffers a previous test handed over, so no stale samples are read.
  set_listening_signals(nullptr, nullptr, 0);
}

int add_test_note(std::initializer_list<int> pitches, float mean_tokens, float dev_tokens) {
  int i = writable_score.num_solo++;
  SOLO_NOTE& n = writable_score.solo[i];
  // Clears whatever the slot held before, so sounding.num starts at 0.
  n = SOLO_NOTE{};
  // Each note starts a quarter after the previous one, so notes 0, 1 and 2 sit at 0, 0.25 and 0.5.
  n.time = i > 0 ? score.solo[i - 1].time + 0.25f : 0.0f;
  // Note 2 gets wholerat 2/4, one quarter per index.
  n.wholerat = rat_make(i, 4);
  n.length = 0.25f;
  n.meastime = 2.0f;
  std::snprintf(n.name, sizeof n.name, "solo_%d", i);
  // Each pitch fills the next chord slot; an empty list leaves num at 0, which is a rest.
  for (int p : pitches) {
    n.sounding.pitch[n.sounding.num] = p;
    n.sounding.velocity[n.sounding.num] = 80;
    n.sounding.attacked[n.sounding.num] = 1;
    ++n.sounding.num;
  }
  note_lengths.mean[i] = mean_tokens;
  note_lengths.dev[i] = dev_tokens;
  return i;
}

std::vector<int16_t> render_tone(double freq_hz, double seconds, double amplitude, int harmonics,
                                 int offset) {
  // 8000 samples per second, so 0.4 s gives 3200 samples.
  std::vector<int16_t> out(static_cast<size_t>(seconds * 8000));
  for (size_t i = 0; i < out.size(); ++i) {
    double v = offset;
    for (int j = 1; j <= harmonics; ++j)
      if (j * freq_hz < 4000) v += amplitude / j * std::sin(2 * M_PI * j * freq_hz * i / 8000.0);
    // The cast does not clamp: amplitude times (1 + 1/2 + … + 1/harmonics) plus offset should fit
    // int16, e.g. 5000 with 5 harmonics peaks near 11417.
    out[i] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}
