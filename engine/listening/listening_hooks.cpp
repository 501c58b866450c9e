#include "engine/listening/listening_hooks.h"

#include "engine/listening/graph.h"
#include "engine/listening/length_model.h"
#include "engine/listening/templates.h"
#include "engine/score/score_hooks.h"

void build_piece_graph(int first, int last) {
  if (score.num_solo == 0) return;
  // The player's examples sharpen the model when training reads them.
  compute_length_model(nullptr, 0);
  build_graph(first, last);
}

void install_listening_score_hooks() {
  score_hooks.build_templates = build_templates;
  score_hooks.build_graph = build_piece_graph;
}
