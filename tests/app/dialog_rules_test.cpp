// The dialogs' rules without the dialogs: the range and its history, the
// tuning bar, the two boxes of "Save Rehearsal", the increment, the shift
// of a take's accompaniment times, deleting a take, and the markup editor
// round trip through the player's ".hnd".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/audio_settings.h"
#include "app/increment.h"
#include "app/live_options.h"
#include "app/markup_editor.h"
#include "app/range_choice.h"
#include "app/save_rehearsal.h"
#include "app/take_list.h"
#include "app/take_session.h"
#include "app/window_rules.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/listening/listening_init.h"
#include "engine/listening/piece_listening.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece.h"
#include "engine/score/positions.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"
#include "tests/score/piece_helpers.h"
#include "tests/support/test_support.h"

namespace {

// Shorthand for building rationals such as 1/4 or 17/4 in the tests.
RAT r(int num, int den) { return rat_make(num, den); }
namespace fs = std::filesystem;

// The sonatina (pickup 1/4, measures 3 and 4 played twice) as the player
// Clara's piece, in a data root of its own.
class SonatinaForClara : public ::testing::Test {
 protected:
  // Each test selects the player and piece, creates the take folder, and reads the sonatina
  // fixture into the global score, printing score.failure if the read fails.
  void SetUp() override {
    ASSERT_TRUE(select_player_piece("Clara", "sonatina"));
    fs::create_directories(take_folder());
    ASSERT_EQ(read_piece(fixture_piece("sonatina").c_str(), take_folder().c_str()), 1) << score.failure;
  }
  // Reading the piece again after the markup editor saves or reverts, so the score holds what was
  // written.
  void reload() { ASSERT_EQ(read_piece(fixture_piece("sonatina").c_str(), take_folder().c_str()), 1) << score.failure; }
  TempDataRoot data;
};

TEST(RangeChoice, StartMustComeBeforeEnd) {
  const RAT a = r(1, 4), b = r(9, 4);
  // A missing start or end is refused before the order is compared. Equal positions are refused
  // like a reversed range.
  EXPECT_EQ(range_refusal(nullptr, &b), START_NOT_SET);
  EXPECT_EQ(range_refusal(&a, nullptr), END_NOT_SET);
  EXPECT_EQ(range_refusal(&a, &a), START_NOT_BEFORE_END);
  EXPECT_EQ(range_refusal(&b, &a), START_NOT_BEFORE_END);
  EXPECT_EQ(range_refusal(&a, &b), "");
}

TEST_F(SonatinaForClara, AMeasureOffersItsOnsetsPassByPass) {
  // Measure 3 lies in the repeat and has two passes. measure_passes(5) returns 0, so a measure
  // number past the fixture's range offers none.
  EXPECT_EQ(measure_passes(3), 2);
  EXPECT_EQ(measure_passes(5), 0);
  // The pickup counts with the first measure.
  const std::vector<RAT> first = measure_positions(1, 1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.front().num, 0);
  // The second pass of measure 3 runs from 17/4 up to, but not including, 21/4. The loop checks
  // the upper bound and strict ordering.
  const std::vector<RAT> again = measure_positions(3, 2);  // the repeat: 17/4 to 21/4
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(rat_cmp(again.front(), r(17, 4)), 0);
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_LT(rat_cmp(again[i], r(21, 4)), 0);
    if (i > 0) {
      EXPECT_LT(rat_cmp(again[i - 1], again[i]), 0);  // sorted, no repeats
    }
  }
  // Measure 3 has no third pass, so the list is empty.
  EXPECT_TRUE(measure_positions(3, 3).empty());
  // Reduce to beats left out the note at 2+1/8; the markup editor offers it.
  auto has = [](const std::vector<RAT>& v, RAT p) {
    for (RAT q : v)
      if (rat_cmp(p, q) == 0) return true;
    return false;
  };
  // measure_positions lacks 11/8, the note at 2+1/8, which markup_positions still lists.
  EXPECT_FALSE(has(measure_positions(2, 1), r(11, 8)));
  EXPECT_TRUE(has(markup_positions(2, 1), r(11, 8)));
}

TEST_F(SonatinaForClara, TheHistoryHoldsThirtyRangesTheOldestOfThePlayersGoingFirst) {
  TempDir dir;
  // The piece's text history, the player's text history and a binary .rng file. The line without a
  // tab-separated range is skipped.
  const std::string piece = dir.path() + "p.hst", player = dir.path() + "player.hst", rng = dir.path() + "p.rng";
  write_text(piece, "Opening\t1+0/1 2+3/4\nno range here\n");
  write_text(player, "Mine, slowly\t3+0/1\t4+1/2\n");
  RANGE_HISTORY h = read_range_history(piece, player, rng);
  ASSERT_EQ(h.entries.size(), 2u);
  EXPECT_TRUE(h.entries[0].from_piece);
  EXPECT_EQ(range_list_text(h.entries[1]), "Mine, slowly  3+0/1 --- 4+1/2");
  // A range equal to one already held is not added.
  EXPECT_FALSE(add_range(&h, "same again", h.entries[1].start, h.entries[1].end));

  // The history holds two entries plus 29 new ones, one more than MAX_RANGES. The oldest of the
  // player's entries, "Mine, slowly", is dropped, and the piece's own entry stays first.
  for (int i = 0; i < 29; ++i) EXPECT_TRUE(add_range(&h, "take " + std::to_string(i), r(0, 1), r(i + 1, 8)));
  ASSERT_EQ(h.entries.size(), size_t(MAX_RANGES));
  EXPECT_EQ(h.entries.front().name, "Opening");  // the piece's own stays
  EXPECT_EQ(h.entries[1].name, "take 0");        // "Mine, slowly" gave way
  ASSERT_TRUE(write_range_history(h, player));
  const std::string written = read_text(player);
  // The player file's first line is the first player entry written as name, tab, start, tab, end.
  EXPECT_EQ(written.substr(0, written.find('\n')),
            std::string("take 0\t") + pos_string(r(0, 1)).c_str() + "\t" + pos_string(r(1, 8)).c_str());
  // After writing, the history reads back at full size.
  EXPECT_EQ(read_range_history(piece, player, rng).entries.size(), size_t(MAX_RANGES));
}

TEST_F(SonatinaForClara, TheOlderBinaryHistoryIsReadWhenNoTextOneExists) {
  TempDir dir;
  const std::string rng = dir.path() + "p.rng";
  // Binary layout: an int32 count, then 30 records, each holding start and end as num/den int32
  // pairs, a 100-byte name, and an int32 flag.
  std::ofstream out(rng, std::ios::binary);
  auto put = [&](int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  put(2);
  for (int i = 0; i < 30; ++i) {
    put(1 + i), put(4), put(9 + i), put(4);
    char name[100] = {};
    std::snprintf(name, sizeof name, "range %d", i);
    out.write(name, sizeof name);
    put(i == 0);
  }
  out.close();
  RANGE_HISTORY h = read_range_history(dir.path() + "none.hst", dir.path() + "none", rng);
  // With a count of 2, only the first two records are read. Record 1 ends at (9+1)/4 = 10/4.
  ASSERT_EQ(h.entries.size(), 2u);
  EXPECT_EQ(h.entries[1].name, "range 1");
  EXPECT_EQ(rat_cmp(h.entries[1].end, r(10, 4)), 0);
  write_text(dir.path() + "player.hst", "Mine\t3+0/1\t4+1/2\n");
  // Once a player text history exists, it is read instead of the binary file, giving its single
  // entry.
  EXPECT_EQ(read_range_history(dir.path() + "none.hst", dir.path() + "player.hst", rng).entries.size(), 1u);
}

TEST(AudioSettings, TheTuningBarFromEndToEnd) {
  const struct {
    int position;
    const char* label;
  } cases[] = {{TUNING_MIN_POSITION, "-50 cents (a = 427.5)"},
               {0, "+0 cents (a = 440.0)"},
               {TUNING_MAX_POSITION, "+50 cents (a = 452.9)"},
               {TUNING_MIN_POSITION + 1, "-50 cents (a = 427.6)"}};
  // The label at the bar's lowest position and the one at the next position up show the same cents
  // and different frequencies.
  for (const auto& c : cases) EXPECT_EQ(tuning_label_at(c.position), c.label);
  EXPECT_EQ(tuning_position(440.0f), 0);
  EXPECT_EQ(tuning_position(tuning_a(-50)), TUNING_MIN_POSITION);
  // A frequency above the +50-cent end clamps to the bar's last position.
  EXPECT_EQ(tuning_position(460.0f), TUNING_MAX_POSITION);  // past +50 cents: the bar's end
  EXPECT_EQ(tuning_label(tuning_a(50)), "+50 cents");
  EXPECT_EQ(tuning_label(442.0f), "+8 cents");
}

TEST(SaveRehearsal, TheTwoBoxesHangTogether) {
  SAVE_CHOICE c;
  // Ticking the training box also ticks verified. Unticking verified clears training with it.
  check_training(&c, true);  // a training example is a verified one
  EXPECT_TRUE(c.verified && c.training);
  check_verified(&c, false);  // and no longer one when not verified
  EXPECT_FALSE(c.verified || c.training);
  check_verified(&c, true);
  EXPECT_TRUE(c.verified && !c.training);
  EXPECT_EQ(save_refusal(c), "");
  // A choice of training without verified is refused.
  EXPECT_EQ(save_refusal(SAVE_CHOICE{false, true}), TRAIN_ONLY_VERIFIED);
}

TEST(Increment, FirstTouchIsAQuarterThenNumAndDenStep) {
  INCREMENT inc;
  // The first step of the numerator gives a quarter, 1/4, rather than 1/1.
  step_increment_num(&inc, +1);
  EXPECT_EQ(inc.num, 1);
  EXPECT_EQ(inc.den, 4);
  for (int i = 0; i < 6; ++i) step_increment_num(&inc, +1);
  // After six more steps, the numerator stops at the denominator, 4.
  EXPECT_EQ(inc.num, 4);  // within 1..den
  // Stepping the denominator doubles it and resets the numerator to 1, so 4/4 becomes 1/8.
  step_increment_den(&inc, +1);
  EXPECT_EQ(inc.num, 1);
  EXPECT_EQ(inc.den, 8);
  for (int i = 0; i < 5; ++i) step_increment_den(&inc, +1);
  // Doubling from 8 stops at 64. Nine halvings stop at 1.
  EXPECT_EQ(inc.den, 64);
  for (int i = 0; i < 9; ++i) step_increment_den(&inc, -1);
  EXPECT_EQ(inc.den, 1);
  // show_all_notes sets the numerator to 0. The next step is no longer a first touch, so it gives
  // 1/1.
  show_all_notes(&inc);
  EXPECT_EQ(inc.num, 0);
  step_increment_num(&inc, +1);  // not a first touch any more
  EXPECT_EQ(inc.num, 1);
  EXPECT_EQ(inc.den, 1);
  // The increment's name gives the fraction followed by a note name in brackets.
  EXPECT_EQ(increment_name({3, 8, true}), "3/8 (dotted quarter)");
}

TEST(LiveOptions, TheShiftMovesTheTimesOnceWhateverTheStepsTaken) {
  TempDataRoot data;
  ASSERT_TRUE(select_player_piece("Clara", "sonatina"));
  ASSERT_TRUE(select_take("sonatina.001"));
  fs::create_directories(take_folder());
  // The shift fails while the take has no .acc file.
  EXPECT_FALSE(set_take_shift(10));  // no ".acc" to move
  write_text(take_file("acc"), "atm_1+0/1\t1.000000\natm_2+0/1\t2.500000\n");
  EXPECT_EQ(take_shift_ms(), 0);
  // Each call sets the shift outright, so after 10, 20, 30 and -60 the times are the originals
  // minus 60 ms: 1.000 becomes 0.940 and 2.500 becomes 2.440.
  for (int ms : {10, 20, 30, -60}) ASSERT_TRUE(set_take_shift(ms));
  EXPECT_EQ(take_shift_ms(), -60);
  EXPECT_EQ(read_text(take_file("acc")), "atm_1+0/1\t0.940000\natm_2+0/1\t2.440000\n");
  // A shift of 0 restores the written times exactly.
  ASSERT_TRUE(set_take_shift(0));
  EXPECT_EQ(read_text(take_file("acc")), "atm_1+0/1\t1.000000\natm_2+0/1\t2.500000\n");
}

TEST_F(SonatinaForClara, DeletingATakeTouchesNoOtherAndLeavesTheLists) {
  const std::string folder = take_folder();
  for (const char* name : {"sonatina.000", "sonatina.001", "sonatina.002"})
    for (const char* ext : {"raw", "times", "atm", "48k", "sft"}) write_text(folder + name + "." + ext, "x");
  write_text(folder + "sonatina.001.wav", "an export of the user's");
  write_text(folder + "sonatina.hnd", "cue\t1+0/1\n");
  write_text(folder + "sonatina.bex", "sonatina.000\nsonatina.001\n");
  write_text(folder + "sonatina.ex", "sonatina.001\nsonatina.002\n");

  // A name holding "../", or a take of another piece, deletes nothing.
  EXPECT_TRUE(delete_take("../sonatina.001").deleted.empty());
  EXPECT_TRUE(delete_take("other.001").deleted.empty());
  const TAKE_DELETION gone = delete_take("sonatina.001");
  // The five per-take files of sonatina.001 go. The user's .wav export and the piece's .hnd are
  // kept.
  EXPECT_EQ(gone.deleted.size(), 5u);
  EXPECT_TRUE(gone.was_training);
  EXPECT_TRUE(gone.was_verified);
  for (const char* ext : {"raw", "times", "atm", "48k", "sft"}) {
    EXPECT_FALSE(fs::exists(folder + "sonatina.001." + ext));
    EXPECT_TRUE(fs::exists(folder + "sonatina.000." + ext));
    EXPECT_TRUE(fs::exists(folder + "sonatina.002." + ext));
  }
  EXPECT_TRUE(fs::exists(folder + "sonatina.001.wav"));
  EXPECT_TRUE(fs::exists(folder + "sonatina.hnd"));
  // The take is removed from both lists, and the other takes' entries stay.
  EXPECT_EQ(read_text(folder + "sonatina.bex"), "sonatina.000\n");
  EXPECT_EQ(read_text(folder + "sonatina.ex"), "sonatina.002\n");
  // A take recorded later under the freed number is nobody's example.
  const std::vector<TAKE_DETAILS> takes = take_details();
  ASSERT_EQ(takes.size(), 2u);
  // sonatina.000, listed only in .bex, reads as training and verified. sonatina.002, listed only
  // in .ex, reads as verified and not training.
  EXPECT_TRUE(takes[0].training && takes[0].verified);
  EXPECT_TRUE(!takes[1].training && takes[1].verified);
}

TEST_F(SonatinaForClara, MarkupRefusals) {
  MARKUP m = markup_of_score();
  // The positions are: a solo onset, the note dropped by reduce to beats, a position in the repeat
  // with a repeated pitch, and the first accompaniment onset.
  const RAT on_solo = r(1, 2), dropped = r(11, 8), repeated = r(18, 4), first_accomp = r(1, 4);
  const struct {
    const RAT* position;
    const char* kind;
    const char* refusal;
  } cases[] = {
      {nullptr, "cue", NO_MARK_POSITION},
      {&on_solo, "", NO_MARK_KIND},
      {&repeated, "cue", CUE_ON_REPEATED_PITCH},
      {&dropped, "xchg_to_solo", NO_SOLO_NOTE},
      {&on_solo, "xchg_to_accomp", NO_ACCOMP_NOTE},
      {&on_solo, "accomp_gate", NO_ACCOMP_NOTE},
      {&dropped, "xchg_to_accomp", ""},  // reduce to beats will keep it
      {&first_accomp, "accomp_gate", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each refusal is the constant for its case. An empty string means the mark was added.
    EXPECT_EQ(markup_add(&m, c.position, c.kind), c.refusal);
  }
  const RAT at = r(5, 4);
  EXPECT_EQ(markup_add_tempo(&m, nullptr, r(1, 4), 80), NO_MARK_POSITION);
  EXPECT_EQ(markup_add_tempo(&m, &at, r(1, 4), 0), NO_TEMPO_BPM);
  EXPECT_EQ(markup_add_tempo(&m, &at, r(0, 1), 80), NO_BEAT_LENGTH);
  // The first tempo cannot be deleted.
  EXPECT_EQ(markup_delete_tempo(&m, markup_tempi(m).front()), FIRST_TEMPO_STAYS);
  // Saving an unchanged markup is refused.
  EXPECT_EQ(markup_save(markup_of_score()), NO_CHANGES);
}

// What the editor saves is what the next load holds, every kind of change
// included; "Revert" gives the piece's marks back.
TEST_F(SonatinaForClara, MarkupSavesAndRevertsEveryKindOfChange) {
  // 11/8 is the dropped note, 9/4 the piece's own exchange mark, 5/4 where a slower tempo goes,
  // and 1/4 a solo cue.
  MARKUP m = markup_of_score();
  const RAT dropped = r(11, 8), piece_xchg = r(9, 4), slower = r(5, 4), cue = r(1, 4);
  ASSERT_EQ(markup_add(&m, &dropped, "xchg_to_accomp"), "");
  ASSERT_EQ(markup_add(&m, &cue, "accomp_cue"), "");  // in place of the piece's cue there
  for (int row : markup_rows(m))
    if (std::strcmp(m.marks[row].name, "xchg_to_accomp") == 0 && rat_cmp(m.marks[row].wholerat, piece_xchg) == 0) {
      markup_delete(&m, row);  // the piece's ".xchg" put this one there
      break;
    }
  // A tempo at 5/4 with a 3/8 beat at 72.5 bpm.
  ASSERT_EQ(markup_add_tempo(&m, &slower, r(3, 8), 72.5f), "");
  const std::vector<int> tempi = markup_tempi(m);
  ASSERT_EQ(markup_delete_tempo(&m, tempi.back()), "");  // the piece's 3+0/1(2)
  ASSERT_EQ(markup_save(m), "");

  reload();
  EXPECT_EQ(score.accomp[accomp_at(dropped)].xchg, 1);
  EXPECT_EQ(score.accomp[accomp_at(piece_xchg)].xchg, 0);
  EXPECT_EQ(score.solo[solo_at(cue)].cue, 2);
  ASSERT_EQ(score.num_tempo, 3);
  EXPECT_EQ(rat_cmp(score.tempo[1].wholerat, slower), 0);
  // Measure time per whole note is 60 s divided by 72.5 bpm, times 8/3 beats per whole: 480 /
  // 217.5, about 2.207 s.
  EXPECT_FLOAT_EQ(score.tempo[1].meastime, 60.0f * 8 / (3 * 72.5f));
  // Saved again unchanged, the file is the same.
  const std::string saved = player_marks_text();
  MARKUP again = markup_of_score();
  // Marking the markup changed forces a save even though nothing differs. The text must come out
  // byte for byte the same.
  again.changes = 1;
  ASSERT_EQ(markup_save(again), "");
  EXPECT_EQ(player_marks_text(), saved);

  // Revert drops the player's marks. The dropped note is gone again, and the piece's exchange mark
  // and cue value return.
  ASSERT_TRUE(markup_revert());
  reload();
  EXPECT_LT(accomp_at(dropped), 0);
  EXPECT_EQ(score.accomp[accomp_at(piece_xchg)].xchg, 1);
  EXPECT_EQ(score.solo[solo_at(cue)].cue, 1);
  EXPECT_EQ(score.num_tempo, 3);  // the piece's two and its ".hnd"'s 3+0/1
}

// A take of the sonatina aligned as the aligner leaves it: each note on a
// token 12 apart from token 10, its attack heard 0, 7, 14 or 21 ms into it.
class AlignedSonatinaTake : public SonatinaForClara {
 protected:
  // Note k sits on token 10 + 12k: tokens 10, 22, 34, and so on. Its attack falls 7 ms times (k
  // mod 4) after the token's start.
  static constexpr int FIRST_TOKEN = 10, APART = 12;
  static int token(int k) { return FIRST_TOKEN + APART * k; }
  static double attack(int k) { return frames_to_secs(token(k)) + 0.007 * (k % 4); }
  void SetUp() override {
    // init_listening runs once for the whole test process, through the static's initialiser.
    static const bool listening_ready = (init_listening(), true);
    ASSERT_TRUE(listening_ready);
    SonatinaForClara::SetUp();
    prepare_piece_listening();
    ASSERT_TRUE(select_take("sonatina.000"));
    // The range spans every solo note, so lastnote is the last solo index.
    set_performance_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
    ASSERT_EQ(take.range.lastnote, score.num_solo - 1);
    for (int k = 0; k <= take.range.lastnote; ++k)
      place_solo_note(k, token(k), static_cast<float>(secs_to_frames(attack(k))), static_cast<float>(attack(k)));
    write_parse();
    const int frames = token(score.num_solo) + 20;
    // The .raw file is zeros, two bytes per sample, long enough for every token plus 20 frames.
    write_text(take_file("raw"), std::string(static_cast<size_t>(frames) * FRAME_SAMPLES * 2, '\0'));
    // The notes are unplaced after the parse is written, so open_take must rebuild them from the
    // files.
    unplace_solo_notes();
  }
  // Each line's second column: frames of ".times", seconds of ".atm".
  static std::vector<double> column(const std::string& text, std::vector<int>* flags = nullptr) {
    // Lines containing '=' and lines without a name and a number are skipped. A line with no third
    // column gets the flag -1.
    std::vector<double> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string name;
      double value = 0;
      int flag = 0;
      if (line.find('=') != std::string::npos || !(words >> name >> value)) continue;
      values.push_back(value);
      if (flags) flags->push_back(words >> flag ? flag : -1);
    }
    return values;
  }
};

// Reopened, one note moved by hand and saved: the moved note is written at
// its new frame's time and held there; every other note keeps the attack
// the alignment heard. Reopened and saved again, nothing changes.
TEST_F(AlignedSonatinaTake, ASaveKeepsTheHeardAttacksAndPutsAMovedNoteAtItsFrame) {
  // Note 2's attack lies 14 ms into its token and is moved 3 frames later.
  ASSERT_TRUE(open_take("sonatina.000"));
  TAKE_VIEW view;
  view_reset_for_take(&view, take.range.firstnote, take.range.lastnote, take_frames());
  const int moved = 2;  // heard 14 ms into its token
  view.current = moved;
  ASSERT_TRUE(move_marker(&view, 3, nullptr));
  ASSERT_TRUE(save_rehearsal(SAVE_CHOICE{}));

  std::vector<int> flags;
  const std::vector<double> frames = column(read_text(take_file("times")), &flags);
  const std::vector<double> secs = column(read_text(take_file("atm")));
  ASSERT_EQ(static_cast<int>(frames.size()), score.num_solo);
  ASSERT_EQ(static_cast<int>(secs.size()), score.num_solo);
  for (int k = 0; k < score.num_solo; ++k) {
    const int placed = token(k) + (k == moved ? 3 : 0);
    EXPECT_EQ(frames[k], placed) << k;
    EXPECT_EQ(flags[k], k == moved ? 1 : 0) << k;
    // The moved note's time is its new frame's start. Every other note keeps its heard attack
    // within 0.6 ms.
    EXPECT_NEAR(secs[k], k == moved ? frames_to_secs(placed) : attack(k), 0.0006) << k;
  }

  const std::string times = read_text(take_file("times")), atm = read_text(take_file("atm"));
  unplace_solo_notes();
  ASSERT_TRUE(open_take("sonatina.000"));
  // A second open and save without changes writes both files exactly as before.
  ASSERT_TRUE(save_rehearsal(SAVE_CHOICE{}));
  EXPECT_EQ(read_text(take_file("times")), times);
  EXPECT_EQ(read_text(take_file("atm")), atm);
}

// An ".atm" that is not this parse's gives no note its time: the note is
// at its token, as before attacks were placed within it.
TEST_F(AlignedSonatinaTake, SecondsThatAreNotTheParsesLeaveTheNoteAtItsToken) {
  // Each case rewrites note k's line in .atm and checks which time the reopened take gives the
  // note.
  const int k = 2;
  const struct {
    const char* what;
    double secs;  // note k's line in ".atm"; NaN: no ".atm"
    bool kept;
  } cases[] = {
      {"heard as aligned", attack(k), true},
      {"less than half a token before its token", frames_to_secs(token(k) - 0.4), true},
      {"more than half a token before its token", frames_to_secs(token(k) - 0.6), false},
      {"at the next note's token", frames_to_secs(token(k + 1)), false},
      {"no file", NAN, false},
  };
  const std::string atm = read_text(take_file("atm"));
  for (const auto& c : cases) {
    std::ostringstream text;
    std::istringstream in(atm);
    int line = 0;
    for (std::string s; std::getline(in, s); ++line) {
      if (line == k) {
        char value[32];
        // The value is written with three decimals, as the file holds it. In the NaN case the file
        // is removed instead.
        std::snprintf(value, sizeof value, "%6.3f", c.secs);
        s = s.substr(0, s.find('\t') + 1) + value;
      }
      text << s << '\n';
    }
    if (std::isnan(c.secs)) fs::remove(take_file("atm"));
    else write_text(take_file("atm"), text.str());
    unplace_solo_notes();
    ASSERT_TRUE(open_take("sonatina.000")) << c.what;
    // A kept time is used as the onset. Otherwise the note falls back to its token's start.
    EXPECT_NEAR(score.solo[k].onset_secs, c.kept ? c.secs : frames_to_secs(token(k)), 0.0006) << c.what;
    const bool file = !std::isnan(c.secs);
    // The next note keeps its heard attack whenever an .atm exists, so only the altered line's
    // note loses its time.
    EXPECT_NEAR(score.solo[k + 1].onset_secs, file ? attack(k + 1) : frames_to_secs(token(k + 1)), 0.0006) << c.what;
  }
}

}  // namespace
