// Loading the hand-made pieces: what each rule of the piece files makes of
// them. The sonatina carries most rules (pickup from ".info", a repeat,
// chords, a trill, a doubled attack, three chords in one beat, hand marks
// of every action, exchange points, velocities); the minuet and the
// barcarolle add the other tempo-file formats and meters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"
#include "tests/score/piece_helpers.h"

namespace {

RAT r(int num, int den) { return rat_make(num, den); }

class Sonatina : public ::testing::Test {
 protected:
  void SetUp() override {
    log_capture_begin();
    ASSERT_EQ(read_piece(fixture_piece("sonatina").c_str()), 1) << score.failure;
    log = log_capture_text();
    log_capture_end();
  }
  const SOLO_NOTE& solo(int num, int den) {
    int i = solo_at(r(num, den));
    EXPECT_GE(i, 0) << num << "/" << den;
    return score.solo[i < 0 ? 0 : i];
  }
  const ACCOMP_NOTE& accomp(int num, int den) {
    int i = accomp_at(r(num, den));
    EXPECT_GE(i, 0) << num << "/" << den;
    return score.accomp[i < 0 ? 0 : i];
  }
  std::string log;
};

TEST_F(Sonatina, PickupFromInfoAndRepeatedMeasureNumbers) {
  EXPECT_EQ(score.num_measures, 6);
  EXPECT_EQ(rat_cmp(score.pickup, r(1, 4)), 0);
  EXPECT_EQ(rat_cmp(score.measure[1].start, r(1, 4)), 0);
  EXPECT_STREQ(pos_string(r(0, 1)).c_str(), "1/4-pickup");
  // ".rpt" "3 5": the fifth and sixth measures are the second pass of 3, 4.
  const int numbers[] = {0, 1, 2, 3, 4, 3, 4};
  const int passes[] = {0, 1, 1, 1, 1, 2, 2};
  for (int m = 1; m <= 6; ++m) {
    EXPECT_EQ(score.measure[m].number, numbers[m]) << m;
    EXPECT_EQ(score.measure[m].pass, passes[m]) << m;
  }
  EXPECT_EQ(rat_cmp(score.measure[7].start, r(25, 4)), 0);  // the closing entry
  EXPECT_STREQ(pos_string(r(17, 4)).c_str(), "3+0/1(2)");
}

TEST_F(Sonatina, TempoListTakesTheHandMarkedSetting) {
  ASSERT_EQ(score.num_tempo, 3);
  EXPECT_EQ(rat_cmp(score.tempo[1].wholerat, r(9, 4)), 0);
  EXPECT_EQ(score.tempo[1].bpm, 90);
  EXPECT_FLOAT_EQ(tempo_at(r(2, 1)), 2.0f);
  EXPECT_FLOAT_EQ(tempo_at(r(9, 4)), 60.0f * 4 / 90);
  EXPECT_FLOAT_EQ(tempo_at(r(100, 1)), 4.0f);
  EXPECT_FLOAT_EQ(solo(7, 4).meastime, 2.0f);
  EXPECT_EQ(solo(7, 4).tempo_change, 1);
  EXPECT_EQ(solo(1, 4).tempo_change, 0);
  // The beats were set from the tempo file: 4/4 at 2 s per whole note is
  // counted in quarters, at 4 s (from measure 5, and measure 4 before it)
  // in eighths.
  EXPECT_EQ(rat_cmp(score.measure[1].beat, r(1, 4)), 0);
  EXPECT_EQ(rat_cmp(score.measure[3].beat, r(1, 4)), 0);
  EXPECT_EQ(rat_cmp(score.measure[4].beat, r(1, 8)), 0);
  EXPECT_EQ(rat_cmp(score.measure[6].beat, r(1, 8)), 0);
}

TEST_F(Sonatina, SoloNotesAndWhatSoundsAtEach) {
  EXPECT_EQ(score.num_solo, 14);
  EXPECT_EQ(rat_cmp(score.solo[0].wholerat, r(0, 1)), 0);
  EXPECT_STREQ(score.solo[1].name, "solo_1+0/1");
  EXPECT_FLOAT_EQ(score.solo[1].length, 0.25f);
  EXPECT_FLOAT_EQ(score.solo[score.num_solo - 1].length, 0.0f);

  const SOUNDING& chord = solo(3, 4).sounding;
  ASSERT_EQ(chord.num, 3);
  EXPECT_EQ(chord.pitch[0], 67);
  EXPECT_EQ(chord.pitch[2], 74);
  EXPECT_EQ(chord.velocity[1], 70);
  EXPECT_EQ(chord.attacked[1], 1);

  // The trill 74/76 is heard as a double stop.
  const SOLO_NOTE& trill = solo(5, 4);
  EXPECT_EQ(trill.trill_pitch, 0);
  ASSERT_EQ(trill.sounding.num, 2);
  EXPECT_EQ(trill.sounding.pitch[0], 74);
  EXPECT_EQ(trill.sounding.alt_pitch[0], 76);
  EXPECT_EQ(trill.sounding.pitch[1], 76);

  // 69 attacked at 17/4 and again at 9/2 sounds until its second note-off.
  EXPECT_EQ(solo(9, 2).sounding.attacked[0], 1);
  EXPECT_EQ(solo(9, 2).sounding.velocity[0], 85);
  ASSERT_EQ(solo(19, 4).sounding.num, 1);
  EXPECT_EQ(solo(19, 4).sounding.attacked[0], 0);
  EXPECT_EQ(solo(5, 1).sounding.num, 0);

  EXPECT_EQ(solo(3, 4).obs_var_scale, 1.0f);
  EXPECT_TRUE(std::isinf(solo(5, 1).obs_var_scale));  // only note-offs: a rest
}

TEST_F(Sonatina, AccompanimentReducedToBeats) {
  EXPECT_EQ(score.num_accomp_built, 16);
  EXPECT_EQ(score.num_accomp, 15);
  // Three chords in measure 2 (beat 1/4): at its start, 1/8 and 1/4 after.
  // The middle one shares its beat with both and goes.
  EXPECT_GE(accomp_at(r(5, 4)), 0);
  EXPECT_EQ(accomp_at(r(11, 8)), -1);
  EXPECT_GE(accomp_at(r(3, 2)), 0);
  EXPECT_FLOAT_EQ(accomp(5, 4).length, 0.25f);  // to the next kept note

  EXPECT_STREQ(score.accomp[0].name, "atm_1+0/1");
  EXPECT_STREQ(score.accomp[0].node_name, "acc_start_1+0/1");
  EXPECT_STREQ(accomp(3, 2).node_name, "acc_update_2+1/4");
  EXPECT_EQ(accomp(1, 4).on_solo, 1);
  EXPECT_EQ(accomp(5, 2).on_solo, 0);

  // Pitch 55 is attacked twice at 1/4: reported once, loaded normally.
  size_t first = log.find("multiple g3's in measure 1");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("multiple", first + 1), std::string::npos);
}

TEST_F(Sonatina, VoiceNotesCarryTheVelocityFile) {
  ASSERT_GT(score.num_voice_notes, 0);
  const ACCOMP_VOICE_NOTE& v = score.voice_note[0];
  EXPECT_STREQ(v.tag, "1+0/1_g2");
  EXPECT_EQ(score.event[v.event].data2, 90);
  EXPECT_EQ(score.event[v.event].note, 0);
  EXPECT_EQ(score.event[score.voice_note[1].event].data2, 70);
  EXPECT_NE(log.find("no match for 9+0/1_c4 in read_midi_velocities()"), std::string::npos);
  // Only the kept accompaniment notes have voice notes.
  for (int i = 0; i < score.num_voice_notes; ++i)
    EXPECT_NE(rat_cmp(score.voice_note[i].wholerat, r(11, 8)), 0);
}

TEST_F(Sonatina, HandMarksAndExchangePoints) {
  // "cue 1+0/1": the soloist's cue, and the accompaniment there waits for it.
  EXPECT_EQ(solo(1, 4).cue, 1);
  EXPECT_EQ(accomp(1, 4).gate, solo_at(r(1, 4)));
  EXPECT_EQ(solo(5, 4).cue, 2);            // accomp_cue 2+0/1
  EXPECT_EQ(accomp(5, 2).xchg, 1);         // xchg_to_accomp 3+1/4
  EXPECT_EQ(solo(3, 4).xchg, 1);           // xchg_to_solo 1+1/2
  EXPECT_EQ(accomp(9, 4).xchg, 1);         // ".xchg" to_accomp 3+0/1
  EXPECT_EQ(solo(15, 4).xchg, 1);          // ".xchg" to_solo 4+1/2
  EXPECT_EQ(solo(9, 4).rhythmic_rest, 1);  // rhythmic_rest 3+0/1
  // accomp_gate 3+1/2: the last solo note before 11/4 is the one at 9/4.
  EXPECT_EQ(accomp(11, 4).gate, solo_at(r(9, 4)));
  // solo_gate 4+1/4(2) lies between solo notes at 21/4 and 23/4: the earlier
  // one waits for the accompaniment at or before 11/2.
  EXPECT_EQ(solo(21, 4).gate, accomp_at(r(21, 4)));
  EXPECT_EQ(solo(23, 4).gate, -1);
}

TEST_F(Sonatina, AutomaticGates) {
  // From the rest at 9/4 to 15/4 is 3/2 whole notes: 4 s at the hand-set
  // 1/4 = 90, so the solo note waits for the orchestra before it.
  EXPECT_EQ(solo(15, 4).gate, accomp_at(r(7, 2)));
  EXPECT_NE(log.find("automatic solo gate at 4+1/2 (atm_4+1/4) 4.000000 wholerat = 15/4"),
            std::string::npos)
      << log;
  EXPECT_EQ(solo(1, 2).gate, -1);
  // An accompaniment note waits for a solo note more than four notes and
  // at least 3 s back: for 17/4 the notes from 15/4 back to the chord at
  // 3/4 are within four; the note at 1/2 (7.5 s back) is the first.
  EXPECT_EQ(accomp(17, 4).gate, solo_at(r(1, 2)));
  EXPECT_EQ(accomp(3, 4).gate, -1);  // nothing so far back
}

struct FormatCase {
  const char* tag;
  RAT pickup;
  RAT beat;        // of measure 1
  float meastime;  // of the first tempo
  int flag;        // of the first tempo
};

TEST(PieceFormats, EachTempoFormatAndMeter) {
  const FormatCase cases[] = {
      {"sonatina", {1, 4}, {1, 4}, 2.0f, 0},    // format 1, 4/4, pickup from ".info"
      {"minuet", {1, 8}, {1, 4}, 2.0f, 0},      // format 2, 3/4, ".bar" pickup wins
      {"barcarolle", {0, 1}, {3, 8}, 2.0f, 1},  // format 3, 6/8, no ".info"
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_EQ(read_piece(fixture_piece(c.tag).c_str()), 1) << score.failure;
    EXPECT_EQ(rat_cmp(score.pickup, c.pickup), 0);
    EXPECT_EQ(rat_cmp(score.measure[1].beat, c.beat), 0);
    EXPECT_FLOAT_EQ(score.tempo[0].meastime, c.meastime);
    EXPECT_EQ(score.tempo[0].flag, c.flag);
  }
}

TEST(PieceFormats, AutomaticSoloGateAfterALongNote) {
  // The barcarolle's last note lasts 3/2 at 2 s per whole note: 3 s.
  ASSERT_EQ(read_piece(fixture_piece("barcarolle").c_str()), 1) << score.failure;
  EXPECT_EQ(score.solo[score.num_solo - 1].gate, accomp_at(rat_make(3, 4)));
}

}  // namespace
