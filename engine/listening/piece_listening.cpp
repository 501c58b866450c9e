#include "engine/listening/piece_listening.h"

#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/length_examples.h"
#include "engine/listening/length_model.h"
#include "engine/listening/signals.h"
#include "engine/listening/snapshot_store.h"
#include "engine/listening/templates.h"
#include "engine/score/score_model.h"

// Sets up listening for a loaded piece: the templates first, then the length examples, then the
// graph over every solo note. Forgetting clears each of these along with the follower, the
// snapshots and the signals.
void build_piece_graph(int first, int last) {
  // A piece with no solo notes returns before the length examples are set or any graph is built.
  if (score.num_solo == 0) return;
  use_player_length_examples();
  build_graph(first, last);
}

void prepare_piece_listening() {
  build_templates();
  build_piece_graph(0, score.num_solo - 1);
}

void forget_piece_listening() {
  graph_reset();
  note_lengths_reset();
  forget_templates();
  follower_reset();
  clear_snapshots();
  set_listening_signals(nullptr, nullptr, 0);
}
