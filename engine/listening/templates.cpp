#include "engine/listening/templates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/listening/pitch_table.h"
#include "engine/score/score_model.h"

namespace {

struct TEMPLATE_STATE {
  float width = 0.01f;  // harmonic width relative to its bin
  float rest[NUM_BINS] = {};
};

TEMPLATE_STATE templates;

// Of the loaded piece's solo notes, the first num_notes built. All zeros to
// begin with, so the program image carries none of its 20 MB.
struct NOTE_TEMPLATES {
  int num_notes = 0;
  float solo[MAX_SOLO_NOTES][NUM_BINS] = {};
  float transition[MAX_SOLO_NOTES][NUM_BINS] = {};
};

NOTE_TEMPLATES note_templates;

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

const float* solo_template(int note) { return note_templates.solo[note]; }

const float* transition_template(int note) { return note_templates.transition[note]; }

namespace {

// Notes first ... num_notes - 1 back to zeros; the count becomes `first`.
void clear_templates_from(int first) {
  for (int n = first; n < note_templates.num_notes; ++n) {
    std::fill(note_templates.solo[n], note_templates.solo[n] + NUM_BINS, 0.0f);
    std::fill(note_templates.transition[n], note_templates.transition[n] + NUM_BINS, 0.0f);
  }
  note_templates.num_notes = std::min(note_templates.num_notes, first);
}

}  // namespace

void forget_templates() { clear_templates_from(0); }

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
  // Every note of this piece is rewritten below; only the last piece's
  // notes past this one's count need clearing.
  clear_templates_from(score.num_solo);
  for (int n = 0; n < score.num_solo; ++n) build_solo_template(n, note_templates.solo[n]);
  for (int n = 0; n < score.num_solo; ++n) {
    const float* previous = n == 0 ? templates.rest : note_templates.solo[n - 1];
    float* trans = note_templates.transition[n];
    const float* own = note_templates.solo[n];
    for (int k = 0; k < NUM_BINS; ++k) trans[k] = 0.5f * previous[k] + 0.5f * own[k];
    normalise(trans);
  }
  note_templates.num_notes = score.num_solo;
}
