// The building steps on small hand-set scores: the beat rule, reduce to
// beats, sounding sets at their capacity, the tempo list and directives.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/piece_steps.h"
#include "engine/score/score_model.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"
#include "tests/score/piece_helpers.h"

namespace {

RAT r(int num, int den) { return rat_make(num, den); }

struct BeatCase {
  RAT length;
  float meastime;
  bool solo_plays;
  RAT beat;
};

TEST(Beats, MeasuresAreDividedWhileTheBeatStaysLongEnough) {
  const BeatCase cases[] = {
      {{4, 4}, 2.0f, true, {1, 4}},  {{3, 4}, 2.0f, true, {1, 4}}, {{6, 8}, 2.0f, true, {3, 8}},
      {{5, 4}, 2.0f, true, {1, 4}},   // odd, not of three: split in five
      {{4, 4}, 3.0f, true, {1, 8}},   // an eighth is 0.375 s: above 0.3 s
      {{4, 4}, 3.0f, false, {1, 4}},  // but not above 0.4 s without the soloist
  };
  for (const BeatCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.length.num) + "/" + std::to_string(c.length.den) + " at " +
                 std::to_string(c.meastime));
    score_reset();
    writable_score.num_measures = 1;
    writable_score.measure[1].length = c.length;
    writable_score.measure[2].start = c.length;
    tempo_list_set(r(0, 1), c.meastime, r(1, 4), 60, 0);
    writable_score.num_solo = c.solo_plays ? 1 : 0;
    set_measure_beats();
    EXPECT_EQ(score.measure[1].beat.num, c.beat.num);
    EXPECT_EQ(score.measure[1].beat.den, c.beat.den);
  }
}

TEST(ReduceToBeats, AnExchangePointIsNeverRemoved) {
  ASSERT_EQ(read_piece(fixture_piece("sonatina").c_str()), 1) << score.failure;
  // Rebuild from the events: the chord at 11/8 lies inside the first beat
  // of measure 2, between chords that share that beat from either side.
  ASSERT_EQ(build_accomp_notes(), 1);
  int middle = accomp_at(r(11, 8));
  ASSERT_GE(middle, 0);
  writable_score.accomp[middle].xchg = 1;
  ASSERT_EQ(reduce_to_beats(), 1);
  EXPECT_EQ(score.num_accomp, score.num_accomp_built);
  EXPECT_GE(accomp_at(r(11, 8)), 0);

  ASSERT_EQ(build_accomp_notes(), 1);
  ASSERT_EQ(reduce_to_beats(), 1);
  EXPECT_EQ(score.num_accomp, score.num_accomp_built - 1);
  EXPECT_EQ(accomp_at(r(11, 8)), -1);
}

struct ChordCase {
  int pitches;
  int trills;  // the first `trills` pitches carry an upper note
  const char* stop;
  int sounding;
};

TEST(SoundingSets, ChordsAndTrillsUpToTheirCapacity) {
  const ChordCase cases[] = {
      {15, 0, "", 15},
      {16, 0, "out of room with MAX_SOUNDING_NOTES", 0},
      {9, 5, "", 14},
      {10, 5, "problem in set_trills_to_dobule_stops", 0},
  };
  for (const ChordCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.pitches) + " pitches, " + std::to_string(c.trills) + " trills");
    score_reset();
    for (int i = 0; i < c.pitches; ++i)
      add_sevent(2, 0x90, 40 + 2 * i, 0.0f, 80, 0, 1, i < c.trills ? 41 + 2 * i : 0);
    set_solo_events();
    std::string stopped = stop_message([] {
      solo_sounding_sets();
      trills_to_double_stops();
    });
    EXPECT_EQ(stopped, c.stop);
    if (!*c.stop) {
      EXPECT_EQ(score.solo[0].sounding.num, c.sounding);
      EXPECT_EQ(score.solo[0].trill_pitch, 0);
    }
  }
}

TEST(TempoList, SetReplacesRemoveSparesTheFirst) {
  score_reset();
  EXPECT_EQ(stop_message([] { tempo_at(r(0, 1)); }), "no tempo information");
  tempo_list_set(r(1, 1), 2.0f, r(1, 4), 120, 0);
  tempo_list_set(r(0, 1), 3.0f, r(1, 4), 80, 0);
  tempo_list_set(r(1, 1), 4.0f, r(1, 2), 30, 7);  // same position: replaced
  ASSERT_EQ(score.num_tempo, 2);
  EXPECT_EQ(score.tempo[1].bpm, 30);
  EXPECT_EQ(score.tempo[1].flag, 7);
  EXPECT_FLOAT_EQ(tempo_at(r(1, 2)), 3.0f);
  EXPECT_FLOAT_EQ(tempo_at(r(1, 1)), 4.0f);

  tempo_list_remove(r(0, 1));  // the first stays
  EXPECT_EQ(score.num_tempo, 2);
  tempo_list_remove(r(1, 1));
  EXPECT_EQ(score.num_tempo, 1);
  EXPECT_EQ(stop_message([] { tempo_at(r(-1, 4)); }), "no tempo for -1/4");

  for (int i = 1; i < MAX_TEMPO_CHANGES; ++i) tempo_list_set(r(i, 1), 2.0f, r(1, 4), 120, 0);
  EXPECT_EQ(stop_message([] { tempo_list_set(r(999, 1), 2.0f, r(1, 4), 120, 0); }),
            "out of room in tempo list");
}

// A directive belongs to the accompaniment note at its time; one that lands
// on none is a fault of the score, named in the load's failure.
TEST(Directives, ADirectiveMustLandOnAnAccompanimentNote) {
  ASSERT_EQ(read_piece(fixture_piece("sonatina").c_str()), 1) << score.failure;
  auto add_directive = [](const char* name, RAT at) {
    ACCOMP_DIR& d = writable_score.dir[writable_score.num_dirs++];
    d = ACCOMP_DIR{};
    std::snprintf(d.name, sizeof d.name, "%s", name);
    d.wholerat = at;
    d.time = rat_to_float(at);
  };
  add_directive("rit", r(3, 2));
  add_directive("fermata", r(5, 4));
  ASSERT_EQ(attach_directives(), 1) << score.failure;

  add_directive("a_tempo", r(11, 8));  // on a note that reduce to beats dropped
  EXPECT_EQ(attach_directives(), 0);
  EXPECT_NE(std::string(score.failure).find("a_tempo at 11/8 matches no accompaniment note"),
            std::string::npos)
      << score.failure;
}

}  // namespace
