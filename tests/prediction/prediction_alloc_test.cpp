// Observations are entered on the recording thread after each solo onset
// and on the playback side after each played accompaniment note: entering
// one, propagating it and recalculating the next target must not touch
// the heap.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "tests/support/count_malloc.h"
#include "tests/prediction/network_helpers.h"

namespace {

#if TEMBROOK_COUNT_ALLOCATIONS
TEST(PredictionHeap, ObservationsAndRecalcAllocateNothing) {
  TempDir dir;
  std::vector<std::string> solo, accomp;
  for (int i = 0; i < 32; ++i) solo.push_back(std::to_string(i) + "/8");
  for (int i = 0; i < 32; i += 2) accomp.push_back(std::to_string(i) + "/8");
  SMALL_PIECE piece(solo, accomp);
  piece.measures = 6;
  load_small_piece(dir, piece);
  log_line("warming the log up\n");

  heap_watch::allocations = 0;
  heap_watch::counting = true;
  int targets = 0;
  for (int s = 0, a = 0; s < 30; ++s) {
    while (a < score.num_accomp && rat_cmp(score.accomp[a].wholerat, score.solo[s].wholerat) <= 0)
      ++a;
    next_accomp = a;
    targets += std::isfinite(hear_solo(s, 1.0f + 2.2f * score.solo[s].time).target_secs);
    if (s % 4 == 1) hear_accomp(a - 1, 1.0f + 2.2f * score.accomp[a - 1].time);
  }
  recall_all_belief_states();
  heap_watch::counting = false;
  EXPECT_EQ(heap_watch::allocations.load(), 0);
  EXPECT_GT(targets, 20);
}
#else
TEST(PredictionHeap, ObservationsAndRecalcAllocateNothing) {
  GTEST_SKIP() << "the sanitizers own the allocator";
}
#endif

}  // namespace
