// The per-instrument listening models: "quant.dat" (100 quantiles of every
// feature value) and "distribution.dat" (one quantisation tree per feature,
// in registry order, with the leaf distributions).
#pragma once

#include <cstdio>
#include <string>

// Reads the quantile tables; false (logged) when the file is missing or short.
bool read_quant(const char* path);

// Reads the trees into the registry; false when the file cannot be opened.
// A malformed file stops the program.
bool read_distributions(const char* path);

// Writes the trees in the format read_distributions reads; false, with any
// old file left whole, when it cannot be written.
bool write_distributions(const char* path);
// The same text into an open file; false when a feature has no tree.
bool write_trees(FILE* out);

// A cut-off or quantile as the model files write it: "%f", or more digits
// when "%f" would not read back as the same value.
std::string model_real(float value);

// Where a value lies among its 100 quantiles, from 0 to 1.
float quantile_position(int value_row, float x);

// Player set-up: the instrument's "quant.dat", then "distribution.dat",
// under the installation's "train" folder, then the installation's
// "background.dat". Without model files every leaf is 1 and the spectrum
// decides alone (logged). False only for an instrument name that cannot
// name a folder. Also selects the template width.
bool read_listening_models(const std::string& instrument);

// The same without an instrument: one-leaf trees, plain templates, the
// installation's background.
void use_untrained_models();
