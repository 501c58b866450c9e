#include "engine/listening/templates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/listening/pitch_table.h"
#include "engine/score/score_model.h"

static_assert(TEMPLATE_BINS == NUM_BINS, "templates are listening spectra");

namespace {

struct TEMPLATE_STATE {
  float width = 0.01f;  // harmonic width relative to its bin
  float rest[NUM_BINS] = {};
};

TEMPLATE_STATE templates;

void normalise(float* spectrum) {
  double total = 0;
  for (int k = 0; k < NUM_BINS; ++k) total += spectrum[k];
  if (total <= 0) return;
  for (int k = 0; k < NUM_BINS; ++k) spectrum[k] = static_cast<float>(spectrum[k] / total);
}

}  // namespace

void set_template_instrument(const char* instrument) {
  // A voice's pitch wanders more than an instrument's.
  templates.width = std::strcmp(instrument, "voice") == 0 ? 0.05f : 0.01f;
}

void build_rest_template() { std::fill(templates.rest, templates.rest + NUM_BINS, 0.0f); }

const float* rest_template() { return templates.rest; }

void build_solo_template(int note, float* out) {
  std::fill(out, out + NUM_BINS, 0.0f);
  const SOUNDING& s = score.solo[note].sounding;
  for (int i = 0; i < s.num; ++i) {
    double f = pitch_bin(60) * std::pow(2.0, (s.pitch[i] - 60) / 12.0);
    double amount = s.attacked[i] ? 4.0 : 1.0;  // a new pitch is louder than a held one
    for (int j = 1; j <= 16; ++j) {
      double g = std::floor(j * f + 0.5);
      if (g > NUM_BINS) break;
      double t = std::max(1.0, templates.width * g + 0.01);
      int lo = std::max(0, static_cast<int>(g - 4 * t));
      int hi = std::min(NUM_BINS, static_cast<int>(g + 4 * t));
      for (int k = lo; k < hi; ++k) {
        double z = (k - g) / t;
        out[k] += static_cast<float>(amount * std::exp(-0.01 * k) * std::exp(-z * z / 2) / t);
      }
    }
  }
  normalise(out);
}

void build_templates() {
  for (int n = 0; n < score.num_solo; ++n) build_solo_template(n, score.solo[n].solo_template);
  for (int n = 0; n < score.num_solo; ++n) {
    const float* previous = n == 0 ? templates.rest : score.solo[n - 1].solo_template;
    float* trans = score.solo[n].trans_template;
    for (int k = 0; k < NUM_BINS; ++k)
      trans[k] = 0.5f * previous[k] + 0.5f * score.solo[n].solo_template[k];
    normalise(trans);
  }
}
