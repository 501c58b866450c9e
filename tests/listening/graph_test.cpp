// The score graph: note classes, note models, their joins and the length model.
#include "engine/listening/graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/listening/graph_view.h"
#include "engine/listening/hold_lengths.h"
#include "engine/listening/length_model.h"
#include "engine/listening/state_kinds.h"
#include "engine/score/score_model.h"
#include "engine/score/writable_score.h"
#include "tests/listening/listening_fixture.h"
#include "tests/support/corpus.h"

namespace {

class Graph : public ::testing::Test {
 protected:
  // Each graph test starts from listening_setup() and adds its own notes.
  void SetUp() override { listening_setup(); }
};

double next_sum(int32_t id) {
  double sum = 0;
  // The total of a state's outgoing arc probabilities, as stored on the state.
  for (int a = 0; a < graph_state(id).num_next; ++a) sum += graph_state(id).next[a].prob;
  return sum;
}

double arc_prob(int32_t from, int32_t to) {
  // Returns the first matching arc only, and 0 when the two states are not joined.
  for (int a = 0; a < graph_state(from).num_next; ++a)
    if (graph_state(from).next[a].state == to) return graph_state(from).next[a].prob;
  return 0;
}

// Every state but the end passes on all its probability, and every arc is
// stored at both ends with the same probability.
void expect_sound_graph() {
  for (int32_t id = 0; id < graph.num_states; ++id) {
    const gnode& s = graph_state(id);
    if (id != graph.end) {
      EXPECT_NEAR(next_sum(id), 1.0, 1e-6) << "state " << id << " of note " << s.note;
    }
    for (int a = 0; a < s.num_next; ++a) {
      const gnode& to = graph_state(s.next[a].state);
      int found = 0;
      for (int b = 0; b < to.num_prev; ++b)
        if (to.prev[b].state == id && to.prev[b].prob == s.next[a].prob) ++found;
      EXPECT_GE(found, 1) << id << " -> " << s.next[a].state;
    }
  }
}

bool has_kind(int note, int kind) {
  for (int32_t id = 0; id < graph.num_states; ++id)
    if (graph_state(id).note == note && graph_state(id).kind == kind) return true;
  return false;
}

// graph.model is offset by one, so the range's first note sits in slot 1.
const NOTE_MODEL& model_of(int note) { return graph.model[note - graph.first_note + 1]; }

}  // namespace

TEST_F(Graph, ShortNotesGetAnExplicitLengthTable) {
  struct Case {
    float mean, dev;
    bool short_prefix;
  };
  for (Case c : {Case{4, 1, true}, Case{16, 2, true}, Case{20, 5, false}, Case{40, 4, false}}) {
    score_reset();
    add_test_note({60}, 30, 3);
    add_test_note({62}, c.mean, c.dev);
    add_test_note({64}, 30, 3);
    add_test_note({65}, 30, 3);
    // A short prefix gives class 3 only for the shorter notes: means 4 and 16 get it, while means
    // 20 and 40 get the plain class 1.
    EXPECT_EQ(note_class(1, 0, 3), c.short_prefix ? 3 : 1) << c.mean << " " << c.dev;
  }
  // Mean 4, deviation 1: prefix mean 2.829 from position 1 on, tails at 15.
  score_reset();
  add_test_note({60}, 30, 3);
  add_test_note({62}, 4, 1);
  add_test_note({64}, 30, 3);
  build_graph(0, 2);
  const NOTE_MODEL& m = model_of(1);
  EXPECT_EQ(graph_state(m.chain[NOTE_EXIT]).position, MAX_SHORT_PREFIX_LEN);
  EXPECT_EQ(graph_state(m.chain[REST_EXIT]).kind, KIND_REST);
  // With f = 2 / (1 + sqrt(1.8)), about 0.854, the note exit's self-loop is about 0.146.
  double f = 2 / (1 + std::sqrt(1 + 4 * 0.2));
  EXPECT_NEAR(arc_prob(m.chain[NOTE_EXIT], m.chain[NOTE_EXIT]), 1 - f, 1e-6);
  expect_sound_graph();
}

TEST_F(Graph, CumulativeDistributionFitsOrFails) {
  double cum[MAX_SHORT_PREFIX_LEN + 1];
  // A fitted table runs from 0 at index 0 to 1 at MAX_SHORT_PREFIX_LEN without decreasing. A mean
  // past the last token, a third argument of 16, or a spread too wide all return false instead of
  // stopping. Only a mean of 0 stops the program.
  ASSERT_TRUE(create_cum_dist(2.829, 0.8, 0, cum));
  EXPECT_EQ(cum[0], 0);
  EXPECT_NEAR(cum[MAX_SHORT_PREFIX_LEN], 1.0, 1e-12);
  for (int k = 1; k <= MAX_SHORT_PREFIX_LEN; ++k) EXPECT_GE(cum[k], cum[k - 1]);
  EXPECT_FALSE(create_cum_dist(15.5, 1, 0, cum));
  EXPECT_FALSE(create_cum_dist(5, 1, 16, cum));
  EXPECT_FALSE(create_cum_dist(2, 30, 0, cum));  // the spread cannot fit in 15 tokens
  EXPECT_EQ(stop_message([&] { create_cum_dist(0, 0.1, 15, cum); }),
            "problem in create_cum_dist\n");
}

TEST_F(Graph, FirstNoteOfARangeIsEnteredThroughTheFallPrefix) {
  add_test_note({60}, 4, 1);
  add_test_note({60}, 4, 1);  // repeats note 0 and would fit a short prefix
  add_test_note({62}, 30, 3);
  GRAPH_ENDS ends = build_graph(1, 2);
  EXPECT_EQ(graph.note_class[1], 1);
  const NOTE_MODEL& m = model_of(1);
  // From silence only: the start state is the virtual note's rest exit.
  EXPECT_EQ(m.prefix[SLUR_ENTRY], NO_STATE);
  ASSERT_NE(m.prefix[ATTACK_ENTRY], NO_STATE);
  std::vector<int> kinds;
  // Follows each state's first next arc three times from the attack entry, recording the kinds
  // along the way.
  for (int32_t s = m.prefix[ATTACK_ENTRY]; kinds.size() < 3; s = graph_state(s).next[0].state)
    kinds.push_back(graph_state(s).kind);
  EXPECT_EQ(kinds, (std::vector<int>{KIND_ATTACK, KIND_FALL, KIND_NOTE}));
  EXPECT_TRUE(has_kind(1, KIND_REST));  // may be released before note 2
  // The start state waits with 0.95 and passes 0.05 per token to the attack.
  EXPECT_FLOAT_EQ(arc_prob(ends.start, ends.start), 0.95f);
  EXPECT_NEAR(arc_prob(ends.start, m.prefix[ATTACK_ENTRY]), 0.05, 1e-7);
  EXPECT_EQ(graph_state(ends.start).note, -1);
  // The end state belongs to note 3, one past the range's last note, and keeps all its probability
  // with a self-arc of 1.
  EXPECT_EQ(graph_state(ends.end).note, 3);
  EXPECT_FLOAT_EQ(arc_prob(ends.end, ends.end), 1.0f);
  expect_sound_graph();
}

TEST_F(Graph, NoteBeforeAMarkedRestOrAtTheEndCannotBeReleased) {
  add_test_note({60}, 40, 4);
  add_test_note({62}, 40, 4);
  int marked = add_test_note({}, 40, 4);
  writable_score.solo[marked].pitch = 124;
  add_test_note({62}, 40, 4);
  add_test_note({62}, 40, 4);  // repeats, last of the score
  build_graph(0, 4);
  struct Case {
    int note;
    int cls;
    bool rests;
  };
  // Pitch 124 marks a rest. The note before it and the score's last note get class 5 and no rest
  // state. The marked rest itself is class 0, and the other notes are class 1 with a rest state.
  for (Case c : {Case{0, 1, true}, Case{1, 5, false}, Case{2, 0, true}, Case{3, 1, true},
                 Case{4, 5, false}}) {
    EXPECT_EQ(graph.note_class[c.note], c.cls) << c.note;
    EXPECT_EQ(has_kind(c.note, KIND_REST), c.rests) << c.note;
  }
  // Not the range's last, not open, repeating: repeat prefix and note chain.
  writable_score.solo[4].pitch = 0;
  add_test_note({64}, 40, 4);
  writable_score.solo[5].pitch = 124;
  // note_class is asked directly here, with no rebuild, so the graph checked just after is still
  // the one built above.
  EXPECT_EQ(note_class(4, 0, 5), 6);
  expect_sound_graph();
}

TEST_F(Graph, TrillsAreLeftOnlyIntoTheNextNotesSlurSide) {
  add_test_note({60}, 30, 3);
  int trill = add_test_note({60}, 30, 3);
  writable_score.solo[trill].trill_pitch = 62;
  add_test_note({64}, 30, 3);
  build_graph(0, 2);
  const NOTE_MODEL& t = model_of(1);
  const NOTE_MODEL& next = model_of(2);
  // A trill note is class 4 and has no rest exit. The next note therefore gets no attack entry and
  // can be reached only through its slur side.
  EXPECT_EQ(graph.note_class[1], 4);
  EXPECT_EQ(t.chain[REST_EXIT], NO_STATE);
  EXPECT_EQ(next.prefix[ATTACK_ENTRY], NO_STATE);
  // The trill's second chain is built on the trill pitch 62, with its previous pitch set to the
  // main pitch 60.
  EXPECT_EQ(graph_state(t.chain[SECOND_ENTRY]).pitch, 62);
  EXPECT_EQ(graph_state(t.chain[SECOND_ENTRY]).prev_pitch, 60);
  for (int exit : {NOTE_EXIT, SECOND_EXIT})
    EXPECT_GT(arc_prob(t.chain[exit], next.prefix[SLUR_ENTRY]), 0) << exit;
  expect_sound_graph();

  // Trill into trill: each exit's remainder is split between both slur sides.
  writable_score.solo[2].trill_pitch = 66;
  build_graph(0, 2);
  const NOTE_MODEL& t2 = model_of(1);
  const NOTE_MODEL& n2 = model_of(2);
  for (int exit : {NOTE_EXIT, SECOND_EXIT}) {
    int32_t e = t2.chain[exit];
    double to_main = arc_prob(e, n2.prefix[SLUR_ENTRY]);
    EXPECT_GT(to_main, 0);
    // When the next note also trills, each exit's remaining probability goes in equal parts to
    // SLUR_ENTRY and SLUR2_ENTRY.
    EXPECT_FLOAT_EQ(to_main, arc_prob(e, n2.prefix[SLUR2_ENTRY]));
  }
  expect_sound_graph();
}

TEST_F(Graph, ChainParametersMatchTheLengthModel) {
  add_test_note({60}, 2, 1);  // shorter than its 3-token prefix
  add_test_note({62}, 6, 4);  // more variable than any chain of one stage
  add_test_note({64}, 33, 4);
  int n;
  double p;
  // The second argument is the 3-token prefix. Note 0's mean of 2 is already shorter than it, so
  // one stage that leaves at once, with p = 1, is used.
  chain_parameters(0, 3, &n, &p);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(p, 1.0);
  log_capture_begin();
  chain_parameters(1, 3, &n, &p);
  std::string log = log_capture_text();
  log_capture_end();
  // m = 3, v = 16: one stage with p = 1/3 has variance only 6.
  EXPECT_EQ(n, 1);
  EXPECT_NE(log.find("m = 3.000000 mhat = 3.000000 v = 16.000000 vhat = 6.000000"),
            std::string::npos);
  EXPECT_NE(log.find("problem matching desired distribution"), std::string::npos);
  EXPECT_NE(log.find("note is solo_1"), std::string::npos);
  // m = 30, v = 16: n = trunc(30 / (16/30 + 1)) = 19, capped at 11; p = 11/30.
  chain_parameters(2, 3, &n, &p);
  EXPECT_EQ(n, 11);
  EXPECT_DOUBLE_EQ(p, 11.0 / 30);
  add_test_note({65}, 13, 3);  // m = 10, v = 9: n = trunc(10 / 1.9) = 5
  chain_parameters(3, 3, &n, &p);
  EXPECT_EQ(n, 5);
  // For note 3, m = 13 - 3 = 10 and v = 9. Then n = 5, and p = n / m = 0.5, the same rule that
  // gave 11/30 for note 2.
  EXPECT_DOUBLE_EQ(p, 0.5);
}

TEST_F(Graph, EveryClassTogetherKeepsProbabilityWhole) {
  add_test_note({}, 20, 3);  // a rest opens the range
  add_test_note({60}, 12, 2);
  add_test_note({60}, 12, 2);          // repeat
  add_test_note({62, 65}, 5, 1);       // short chord
  int t = add_test_note({64}, 25, 5);  // trill
  writable_score.solo[t].trill_pitch = 65;
  add_test_note({67}, 3, 0.5f);
  add_test_note({67}, 60, 3);
  add_test_note({}, 10, 2);
  add_test_note({69}, 1, 0.2f);
  add_test_note({}, 30, 5);  // and a rest ends it
  log_capture_begin();
  // The range runs from an opening rest to a closing rest and covers every class. The log records
  // that the score ends with a rest.
  GRAPH_ENDS ends = build_graph(0, score.num_solo - 1);
  std::string log = log_capture_text();
  log_capture_end();
  EXPECT_NE(log.find("ending score with a rest."), std::string::npos);
  // A range that opens with a rest starts in that rest's chain.
  EXPECT_EQ(ends.start, model_of(0).chain[REST_ENTRY]);
  expect_sound_graph();
  for (int32_t id = 0; id < graph.num_states; ++id) {
    // Both arc counts are checked against their limits for every state, since add_arc stops when a
    // list is full.
    ASSERT_LE(graph_state(id).num_next, MAX_NEXT_ARCS);
    ASSERT_LE(graph_state(id).num_prev, MAX_PREV_ARCS);
  }

  char* text = nullptr;
  size_t size = 0;
  // open_memstream collects print_graph's text in memory. The buffer is valid only after fclose
  // and must then be freed.
  FILE* out = open_memstream(&text, &size);
  print_graph(out, 4, 4);
  std::fclose(out);
  std::string view(text, size);
  std::free(text);
  // print_graph(out, 4, 4) prints note 4, the trill, with its slur chain at pitch 64, and nothing
  // of note 5.
  EXPECT_NE(view.find("note 4 solo_4 class 4"), std::string::npos);
  EXPECT_NE(view.find("slur pos 2 pitch 64"), std::string::npos);
  EXPECT_EQ(view.find("\nnote 5 "), std::string::npos);
}

TEST_F(Graph, ArcAndPoolLimitsStop) {
  add_test_note({60});
  // Setting num_states to 0 lets the test take bare nodes from the pool and join them by hand.
  graph.num_states = 0;
  int32_t a = grab_gnode(), b = grab_gnode();
  EXPECT_EQ(stop_message([&] { add_arc(a, b, 1.0001); }), "bad probability\n");
  EXPECT_EQ(stop_message([&] { add_arc(a, NO_STATE, 0.5); }), "can't add to null node\n");
  EXPECT_EQ(stop_message([&] { get_gnode(13, 0, 0, false); }), "weird state in get_gnode\n");
  // An arc of probability 0 is not stored at all.
  add_arc(a, b, 0);  // nothing
  EXPECT_EQ(graph_state(a).num_next, 0);
  for (int i = 0; i < MAX_NEXT_ARCS; ++i) add_arc(a, b, 0.1);
  EXPECT_EQ(stop_message([&] { add_arc(a, b, 0.1); }), "can't add next arc lim = 5\n");
  int32_t x = grab_gnode();
  add_arc(x, x, 0.4);
  // make_connect gives b whatever x has not yet passed on: 1 - 0.4 = 0.6. A state that already
  // passes all of its probability to itself has no room left, and make_connect stops.
  make_connect(x, b, NO_STATE);
  EXPECT_FLOAT_EQ(arc_prob(x, b), 0.6f);
  EXPECT_EQ(stop_message([&] { make_connect(b, NO_STATE, NO_STATE); }),
            "problem in make_connect()\n");
  int32_t c = grab_gnode();
  add_arc(c, c, 1.0);
  EXPECT_EQ(stop_message([&] { make_connect(c, b, NO_STATE); }),
            "haven't left enough room for connection probability (1.000000)\n");
  while (graph_state(b).num_prev < MAX_PREV_ARCS) add_arc(grab_gnode(), b, 0.5);
  int32_t e = grab_gnode();
  EXPECT_EQ(stop_message([&] { add_arc(e, b, 0.5); }), "can't add prev arc lim = 20\n");
  // Pretending the pool is full makes the next grab_gnode stop, without building 100000 nodes.
  graph.num_states = MAX_GNODES;
  EXPECT_EQ(stop_message([] { grab_gnode(); }), "out of room in grab_gnode()  max=100000\n");
}

TEST_F(Graph, LengthModelBlendsTheNominalLengthWithThePlayersExamples) {
  for (int i = 0; i < 3; ++i) add_test_note({60 + i});  // 1/4 at 2 s per whole: 15.625 tokens
  compute_length_model(nullptr, 0);
  // A quarter at 2 s per whole lasts 0.5 s, which is 15.625 tokens of 32 ms. The nominal deviation
  // is a quarter of the mean.
  EXPECT_FLOAT_EQ(note_lengths.mean[0], 15.625f);
  EXPECT_NEAR(note_lengths.dev[0], 0.25 * 15.625, 1e-4);

  // Twelve examples, oldest first: the two oldest say 100 tokens, the ten
  // newest 20. Only the newest ten count (weight 0.3 + 10).
  std::vector<std::vector<float>> onsets;
  for (int e = 0; e < 12; ++e) onsets.push_back({0, e < 2 ? 100.0f : 20.0f, -1});
  onsets.push_back({50, 40, 60});  // negative for note 0: skipped; note 1 gives 20
  std::vector<LENGTH_EXAMPLE> examples;
  for (auto& o : onsets) examples.push_back({0, 2, o.data()});
  compute_length_model(examples.data(), static_cast<int>(examples.size()));
  // The nominal length weighs 0.3 and each of the ten newest examples weighs 1. This gives a mean
  // of (4.6875 + 200) / 10.3, about 19.87 tokens.
  double weight = 10.3, mean = (0.3 * 15.625 + 10 * 20) / weight;
  EXPECT_NEAR(note_lengths.mean[0], mean, 1e-4);
  // The nominal second moment is 0.3 times (mean^2 + dev^2). Since dev is 0.25 times the mean,
  // that is 1.0625 times mean^2.
  double squares = (0.3 * 1.0625 * 15.625 * 15.625 + 10 * 400) / weight;
  EXPECT_NEAR(note_lengths.dev[0], std::sqrt(squares - mean * mean), 1e-3);
  // Note 1: only the newest example knows its next onset; note 2 none does.
  double m1 = (0.3 * 15.625 + 20) / 1.3;
  EXPECT_NEAR(note_lengths.mean[1], m1, 1e-4);
  EXPECT_FLOAT_EQ(note_lengths.mean[2], 15.625f);
}

TEST_F(Graph, TheOrchestraRecordingsHoldsStretchTheNominalLengths) {
  // Five quarters at 2 s per whole (0.5 s each); an accompaniment note on
  // every quarter and one past the last.
  for (int i = 0; i < 5; ++i) add_test_note({60 + i});
  writable_score.num_accomp = 6;
  // Accompaniment notes fall on every quarter, 0.25 whole apart, with one more past the last solo
  // note.
  for (int k = 0; k < 6; ++k) writable_score.accomp[k].time = 0.25f * static_cast<float>(k);
  struct Case {
    const char* what;
    std::vector<float> orchestra_secs;  // per accompaniment note, -1 unknown
    std::vector<float> factor;          // per solo note
  };
  const Case cases[] = {
      {"no parse", {}, {1, 1, 1, 1, 1}},
      {"in the piece's own pace, slower than written", {0, 0.6f, 1.2f, 1.8f, 2.4f, 3.0f},
       {1, 1, 1, 1, 1}},
      {"the second note held twice as long", {0, 0.5f, 1.5f, 2, 2.5f, 3}, {1, 2, 1, 1, 1}},
      {"a note the parse does not reach, and one placed between its neighbours",
       {0, 0.5f, -1, 1.5f, 2, -1},
       {1, 1, 1, 1, 1}},
      {"a fermata beyond belief is taken as at most four times", {0, 0.5f, 6, 6.5f, 7, 7.5f},
       {1, 4, 1, 1, 1}},
  };
  // Factors are measured against the recording's own pace: an even 0.6 s per quarter still gives 1
  // everywhere. A note lasting 1.0 s against 0.5 s gives 2. Unknown times give 1. The 5.5 s
  // fermata is capped at 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float factor[5];
    hold_factors(c.orchestra_secs, factor);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(factor[i], c.factor[static_cast<size_t>(i)], 1e-5) << i;
  }
  // The held note's length model expects the hold.
  float factor[5];
  hold_factors({0, 0.5f, 1.5f, 2, 2.5f, 3}, factor);
  compute_length_model(nullptr, 0, factor);
  // The factor multiplies only the held note's mean, to 31.25 tokens, while the next note stays at
  // 15.625.
  EXPECT_FLOAT_EQ(note_lengths.mean[1], 2 * 15.625f);
  EXPECT_FLOAT_EQ(note_lengths.mean[2], 15.625f);
  // Other tests build their scores with no accompaniment, so the count is set back to 0 here.
  writable_score.num_accomp = 0;
}

TEST_F(Graph, ViewShowsTheRangeBetweenTwoPositions) {
  writable_score.num_measures = 2;
  // Measures 1-3 each last one whole, so "1+3/4" lands on the fourth quarter, note 3, and "2+1/4"
  // lands on note 5.
  for (int m = 1; m <= 3; ++m) {
    writable_score.measure[m].start = rat_make(m - 1, 1);
    writable_score.measure[m].start_time = m - 1.0f;
    writable_score.measure[m].length = rat_make(1, 1);
    writable_score.measure[m].number = m;
    writable_score.measure[m].pass = 1;
  }
  for (int i = 0; i < 8; ++i) add_test_note({60 + i}, 12, 3);  // quarters over two measures
  auto view = [](const char* from, const char* to) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    bool ok = view_graph(out, from, to);
    std::fclose(out);
    // When view_graph fails, its message is still read from the stream, behind a "failed: "
    // prefix.
    std::string s = ok ? std::string(text, size) : "failed: " + std::string(text, size);
    std::free(text);
    return s;
  };
  std::string shown = view("1+3/4", "2+1/4");
  EXPECT_EQ(shown.find("solo notes 3 to 5:"), 0u) << shown;
  EXPECT_NE(shown.find("before the range\n  state 0 rest pos 0 pitch 120: (start) self 0.950000"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("\nnote 3 solo_3 class 1"), std::string::npos);
  EXPECT_NE(shown.find("\nafter the range\n"), std::string::npos);
  // A reversed range finds no solo notes, and a measure past the score cannot be found. Both fail.
  EXPECT_EQ(view("2+1/2", "1+1/4").rfind("failed: no solo notes", 0), 0u);
  EXPECT_EQ(view("9+0/1", "2+1/4").rfind("failed: no such position: 9+0/1", 0), 0u);
}

TEST_F(Graph, RealChoraleMelodiesKeepProbabilityWhole) {
  std::string root = corpus_dir() + "/bach10";
  // The test is skipped, not failed, when the corpus is not present.
  if (!std::filesystem::exists(root))
    GTEST_SKIP() << "corpus not found at " << root << " (set TEMBROOK_CORPUS)";
  int pieces = 0;
  for (const auto& piece : std::filesystem::directory_iterator(root)) {
    auto notes = corpus_violin_notes((piece.path() / "notes.tsv").string());
    ASSERT_FALSE(notes.empty());
    score_reset();
    for (size_t i = 0; i < notes.size(); ++i) {
      int n = add_test_note({notes[i].pitch});
      // One second per whole note: lengths in whole notes are the score's seconds.
      writable_score.solo[n].meastime = 1;
      // At one second per whole note, each length is the gap to the next note's score time. The
      // last note gets length 0.
      writable_score.solo[n].length = i + 1 < notes.size()
                                 ? static_cast<float>(notes[i + 1].score_secs - notes[i].score_secs)
                                 : 0;
    }
    compute_length_model(nullptr, 0);
    build_graph(0, score.num_solo - 1);
    SCOPED_TRACE(piece.path().string());
    expect_sound_graph();
    ++pieces;
  }
  // The count must be 6, so a missing or extra piece directory fails the test.
  EXPECT_EQ(pieces, 6);
}
