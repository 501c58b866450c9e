// Graphs of whole pieces as the loader builds them.
#include <gtest/gtest.h>

#include <string>

#include "engine/listening/graph.h"
#include "engine/listening/piece_listening.h"
#include "engine/listening/templates.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/listening/listening_fixture.h"

TEST(PieceGraph, ArcsOutOfEveryStateButTheEndSumToOne) {
  listening_setup();
  const std::string fixtures = TEMBROOK_FIXTURES;
  // Hand-made test pieces, a chorale imported from MIDI, and the demo piece.
  for (std::string path :
       {fixtures + "/pieces/sonatina/sonatina", fixtures + "/pieces/minuet/minuet",
        fixtures + "/pieces/barcarolle/barcarolle", fixtures + "/rendered/chorale",
        fixtures + "/../../data/demo/demo"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(read_piece(path.c_str()), 1) << score.failure;
    prepare_piece_listening();
    // Listening's stage of the load built the whole solo part's graph.
    ASSERT_EQ(graph.first_note, 0);
    ASSERT_EQ(graph.last_note, score.num_solo - 1);
    int classes_seen = 0;
    for (int n = 0; n < score.num_solo; ++n) classes_seen |= 1 << graph.note_class[n];
    for (int32_t id = 0; id < graph.num_states; ++id) {
      if (id == graph.end) continue;
      const gnode& s = graph_state(id);
      double sum = 0;
      for (int a = 0; a < s.num_next; ++a) sum += s.next[a].prob;
      ASSERT_NEAR(sum, 1.0, 1e-6) << "state " << id << " of note " << s.note;
    }
    // Templates came with it: a sounding note's sums to 1.
    int sounding = 0;
    while (score.solo[sounding].sounding.num == 0) ++sounding;
    double total = 0;
    for (int k = 0; k < NUM_BINS; ++k) total += solo_template(sounding)[k];
    EXPECT_NEAR(total, 1.0, 1e-4);
    std::printf("%s: %d notes, %d states, classes mask %#x\n", path.c_str(), score.num_solo,
                graph.num_states, classes_seen);
  }
}
