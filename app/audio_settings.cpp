#include "app/audio_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/settings_files.h"
#include "engine/core/settings.h"

double tuning_cents(float a) { return 1200.0 * std::log2(a / 440.0); }

int tuning_position(float a, int min, int max) {
  const double place = min + (tuning_cents(a) + 50.0) / 100.0 * (max - min);
  return std::clamp(static_cast<int>(std::lround(place)), min, max);
}

double cents_at_position(int position, int min, int max) {
  return static_cast<double>(position - min) / (max - min) * 100.0 - 50.0;
}

float tuning_a(double cents) { return static_cast<float>(440.0 * std::pow(2.0, cents / 1200.0)); }

std::string tuning_label(float a) {
  char text[32];
  std::snprintf(text, sizeof text, "%+d cents", static_cast<int>(std::lround(tuning_cents(a))));
  return text;
}

std::string tuning_label_at(int position, int min, int max) {
  const double cents = cents_at_position(position, min, max);
  char text[48];
  std::snprintf(text, sizeof text, "%+d cents (a = %5.1f)", static_cast<int>(std::lround(cents)),
                tuning_a(cents));
  return text;
}

// Every rendering (a performance, an oracle, a stretch) takes the tuning
// from the settings when it begins; the vocoder's own copy belongs to the
// thread that renders.
void set_tuning(float a) { settings.tuning = a; }

void set_marker_sound(int pluck) { settings.pluck_marker = pluck ? 1 : 0; }

bool set_opening_theme(bool play) {
  settings.audio_intro = play ? 1 : 0;
  return write_preferences();
}
