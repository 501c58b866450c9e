// The stereo mixer of soloist and orchestra, for listening and export.
//
// Real-time safe: plain arithmetic.
#pragma once

#include "engine/core/settings.h"

struct STEREO {
  float left;
  float right;
};

// The louder part by `balance` plays at unit gain and the other is
// reduced; `pan` 1 puts the soloist left and the orchestra right, 0.5 both
// in the middle; `volume` scales both.
inline STEREO stereo_mix(float solo, float orchestra, const MIX_MODE& mix) {
  float b = mix.balance;
  float louder = b > 1 - b ? b : 1 - b;
  float s = (b / louder) * mix.volume * solo;
  float o = ((1 - b) / louder) * mix.volume * orchestra;
  return {mix.pan * s + (1 - mix.pan) * o, (1 - mix.pan) * s + mix.pan * o};
}

inline STEREO mono_to_stereo(float x) { return {x, x}; }
