#include "engine/listening/take_spectrum.h"

#include "engine/listening/front_end.h"
#include "engine/listening/spectrum.h"

void solo_token_spectrum(int64_t t, float* power) {
  load_frame(t);
  frame_spectrum(front_end.solo_frame, power);
}
