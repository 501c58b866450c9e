#include "engine/listening/listening_init.h"

#include "engine/listening/background.h"
#include "engine/listening/feature_registry.h"
#include "engine/listening/graph.h"
#include "engine/listening/pitch_table.h"
#include "engine/listening/spectrum.h"
#include "engine/listening/templates.h"

void init_listening() {
  init_spectrum();  // window and FFT plan: FFTW plans only here, never per token
  build_pitch_table();
  alloc_graph_pool();
  reset_feature_registry();
  register_features();
  use_uniform_trees();  // until a player's models are read
  build_rest_template();
  set_background_preset();
}
