// "Audio Settings": the orchestra's tuning on a track bar of cents, the
// note-marker sound, the opening theme and the sampling rate. The values
// live in the settings; "parms.mix" keeps tuning, marker and rate when the
// window closes or the start delay changes, "preferences" the theme at once.
#pragma once

#include <string>

// The dialog's track bar.
constexpr int TUNING_MIN_POSITION = -100;
constexpr int TUNING_MAX_POSITION = 100;

// Cents of A against 440 Hz: 1200 log2(a / 440).
double tuning_cents(float a);
// The track bar's place for A: minimum + (cents + 50) / 100 x (maximum -
// minimum), rounded, within the bar.
int tuning_position(float a, int min = TUNING_MIN_POSITION, int max = TUNING_MAX_POSITION);
// The bar's place back to cents: -50 at the minimum, +50 at the maximum.
double cents_at_position(int position, int min = TUNING_MIN_POSITION, int max = TUNING_MAX_POSITION);
// 440 x 2^(cents / 1200) Hz.
float tuning_a(double cents);

// The label when the dialog opens: "%+d cents".
std::string tuning_label(float a);
// The label as the bar moves: "%+d cents (a = %5.1f)".
std::string tuning_label_at(int position, int min = TUNING_MIN_POSITION, int max = TUNING_MAX_POSITION);

// The bar moved: A for the orchestra, heard from the next hop rendered
// while nothing plays, else from the next performance or playback.
void set_tuning(float a);

// 0 clicks, 1 plucks.
void set_marker_sound(int pluck);

// "Play Theme on Startup": "preferences" rewritten at once. False when it
// cannot be written (the setting holds for this run).
bool set_opening_theme(bool play);
