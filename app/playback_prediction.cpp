/*
 * Wires prediction to playback rate control through the shared link's pointers and callbacks.
 */
#include "app/playback_prediction.h"

#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/prediction/playback_link.h"
#include "engine/prediction/prediction.h"

namespace {

// No finite prediction yet: the orchestra plays on as recorded.
void play_at_rate_one() { vocoder.rate = 1; }

}  // namespace

// Prediction reads rate control's current and last accompaniment notes and sets rates, while rate
// control reports each played note back.
void connect_prediction_to_playback() {
  playback_link.cur_accomp = &rate_control.cur_accomp;
  playback_link.last_accomp = &rate_control.last_accomp;
  playback_link.set_rate = set_rate;
  playback_link.set_rate_to_one = play_at_rate_one;
  rate_control.observe_accomp = observe_accomp;
}
