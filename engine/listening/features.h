// Real-time: token_features and the feature functions allocate nothing, take
// no lock, touch no disk.
//
// The per-token pipeline and the two features the observation model
// classifies: energy (window energy, high-band energy) and bang/slope (how
// suddenly the energy changes, and its trend over five tokens).
#pragma once

#include <cstdint>

// Feature 0: sum of squares of the solo frame; sum of spectrum bins 341-511.
void energy_feature(float* values);

// Feature 1: bang, slope. Updates the histories, or in the backward pass of
// an alignment reads both values from the forward pass's store.
void bang_slope_feature(float* values);

// Backward alignment passes replay the stored bang and slope values.
void set_feature_replay(bool on);

// One token: frames, solo spectrum, orchestra spectrum, every feature
// vector and its tree leaf, then the likelihood caches are invalidated.
// The caller guarantees the samples up to the end of token t exist.
void token_features(int64_t t);

// Not real-time. Token t's feature vectors again after an alignment, into
// the registry, without moving the histories or the orchestra spectrum: the
// energy from the signal, bang and slope as the forward pass stored them.
void replay_token_features(int64_t t);
