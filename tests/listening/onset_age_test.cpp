// The accompaniment onset age that tells the bang classifier whether the
// accompaniment itself just struck a note.
#include "engine/listening/onset_age.h"

#include <gtest/gtest.h>

#include "engine/listening/tokens.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"

namespace {

// Six accompaniment notes, one event each; `note_on` says which sound.
void make_accomp(std::initializer_list<bool> note_on) {
  score_reset();
  for (bool on : note_on) {
    int a = writable_score.num_accomp++;
    int e = writable_score.num_events++;
    writable_score.event[e].status = on ? 0x91 : 0x81;
    writable_score.accomp[a].events = e;
    writable_score.accomp[a].num_events = 1;
  }
}

}  // namespace

TEST(OnsetAge, LatestStruckAccompanimentNoteBeforeTheTokensEnd) {
  const float onsets[] = {0.1f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
  ACCOMP_ONSETS taken{onsets, 2, 5, false, 0};
  struct Case {
    bool note2_sounds;
    int64_t token;
    float age;
  };
  // Token 40 ends at 1.312 s, token 30 at 0.992 s.
  for (Case c : {Case{true, 40, 1.312f - 1.0f}, Case{false, 40, 1.312f - 0.5f},
                 Case{true, 30, 100.0f}, Case{true, 200, 6.432f - 2.5f}}) {
    make_accomp({true, true, c.note2_sounds, true, true, true});
    EXPECT_NEAR(accomp_onset_age(c.token, taken), c.age, 1e-5) << c.token;
  }
  make_accomp({true, true, true, true, true, true});
  const float close[] = {0.1f, 0.5f, 1.305f, 1.5f, 2.0f, 2.5f};
  EXPECT_FLOAT_EQ(accomp_onset_age(40, {close, 2, 5, false, 0}), 0.01f);

  ACCOMP_ONSETS live{onsets, 2, 5, true, 4};
  EXPECT_NEAR(accomp_onset_age(100, live), frames_to_secs(101) - 1.5, 1e-5);
  live.current = 2;
  EXPECT_EQ(accomp_onset_age(100, live), 100.0f);
  make_accomp({false, false, false, false, false, false});
  live.current = 4;
  EXPECT_EQ(accomp_onset_age(100, live), 100.0f);
}
