#include "engine/listening/piece_listening.h"

#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/templates.h"
#include "engine/score/score_model.h"

void build_piece_graph(int first, int last) {
  if (score.num_solo == 0) return;
  // The player's examples sharpen the model when training reads them.
  compute_length_model(nullptr, 0);
  build_graph(first, last);
}

void prepare_piece_listening() {
  build_templates();
  build_piece_graph(0, score.num_solo - 1);
}
