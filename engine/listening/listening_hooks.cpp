/*
 * Connects listening to the score loader's hook table: the template builder, and a graph builder
 * that first recomputes note lengths from the player's examples.
 */
#include "engine/listening/listening_hooks.h"

#include "engine/listening/graph.h"
#include "engine/listening/length_examples.h"
#include "engine/listening/templates.h"
#include "engine/score/score_hooks.h"

void build_piece_graph(int first, int last) {
  if (score.num_solo == 0) return;
  use_player_length_examples();
  build_graph(first, last);
}

void install_listening_score_hooks() {
  score_hooks.build_templates = build_templates;
  score_hooks.build_graph = build_piece_graph;
}
