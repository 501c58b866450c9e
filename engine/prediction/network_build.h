// Building the belief network of the loaded piece from its notes, its tempo
// settings and a trained model. Never on a real-time thread.
#pragma once

#include "engine/prediction/trained_model.h"

// What the accompaniment's observations stand for. In a performance they
// are the orchestra's own played times, which follow the prediction and say
// little about the music; in the orchestra recording they are the music.
enum ACCOMP_EVIDENCE { ACCOMP_AS_PLAYED, ACCOMP_AS_PERFORMANCE };

// Empties the permanent matrix pool and builds the backbone, every node and
// potential and the components; clique trees come later, when first
// needed. 0 when a potential could not be added.
int add_composite_graph_xchg(const TRAINED_MODEL& trained,
                             ACCOMP_EVIDENCE accomp = ACCOMP_AS_PLAYED);

// Finds the connected parts of the network (one per phrase) and hands each
// its nodes and potentials.
void find_components();
