// A performance's two directions between playback and prediction: a played
// accompaniment note goes into the timing model, and each new target time
// comes back as the vocoder's rate.
#include "app/playback_prediction.h"

#include <gtest/gtest.h>

#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/log.h"
#include "engine/core/log_ring.h"
#include "tests/prediction/network_helpers.h"

namespace {

TEST(PlaybackPrediction, TargetTimesBecomeRatesAndPlayedNotesAreObserved) {
  TempDir dir;
  // Two phrases: the soloist's cue at the third beat opens the second.
  load_small_piece(dir,
                   {{"0/1", "1/4", "1/2", "3/4", "1/1"}, {"1/4", "3/4", "1/1"}, "cue\t1+1/2\n"});
  rate_control_reset();
  vocoder.rate = 0.25f;
  connect_prediction_to_playback();
  rate_control.last_accomp = score.num_accomp - 1;
  for (int a = 0; a < score.num_accomp; ++a) score.accomp[a].orchestra_time = 5.0f + a;

  // Nothing heard of the second phrase yet: play on as recorded.
  rate_control.cur_accomp = 1;
  observe_solo(0, 10.0f);
  EXPECT_FLOAT_EQ(vocoder.rate.load(), 1.0f);

  // The cue heard at 10 s puts the next note at 10.5 s; the recording has
  // it 6 s in, so from time 0 the orchestra runs at 6 / 10.5.
  observe_solo(2, 10.0f);
  EXPECT_NEAR(score.accomp[1].target_time, 10.5, 0.01);
  EXPECT_NEAR(vocoder.rate.load(), 6.0 / score.accomp[1].target_time, 1e-4);

  // Rate control reports a played note; the next prediction moves with it.
  rate_control.cur_accomp = 2;
  const double before = accomp_law(2).mean;
  rt_log_reset();
  log_capture_begin();
  // The thread that renders hops may not write to the disk: its lines wait
  // in the ring.
  log_set_realtime_thread(true);
  rate_control.observe_accomp(1, 10.9f);
  log_set_realtime_thread(false);
  EXPECT_EQ(std::string(log_capture_text()).find("recalc:"), std::string::npos);
  rt_log_drain();
  EXPECT_NE(std::string(log_capture_text()).find("recalc: cur_accomp = atm_2+0/1"),
            std::string::npos);
  log_capture_end();
  EXPECT_GT(accomp_law(2).mean, before);
  EXPECT_NEAR(score.accomp[2].target_time, accomp_law(2).mean, 1e-4);
}

}  // namespace
