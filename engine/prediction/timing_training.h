// Learning the timing model's laws from performances: an expectation-
// maximisation over one component's clique tree that moves the means of its
// trainable laws (backbone updates, resets and phrase starts) to where the
// examples put them. The covariances keep the values they had.
//
// Between performances only: uses the heap, the pools and the log.
#pragma once

#include <vector>

#include "engine/prediction/example.h"

struct COMPONENT;
struct BELIEF_NODE;

// The log-likelihood of `example` under the component's saved state: each
// observation in node order is predicted from those before it, then entered.
// Minus infinity when a prediction has no spread.
double example_log_likelihood(COMPONENT* component, const EXAMPLE& example);
// The sum over `examples`, stopping at the first minus infinity.
double examples_log_likelihood(COMPONENT* component, const std::vector<EXAMPLE>& examples);

// Enters every observation of `example` that names a note of the component.
void enter_example(COMPONENT* component, const EXAMPLE& example);

// True when the example names a note observed in the component.
bool example_reaches(const COMPONENT& component, const EXAMPLE& example);

// `iterations` EM steps over the examples that reach the component; leaves
// it at equilibrium under the new laws with that state saved. A component
// no example reaches is left as it was. The tree must have been built.
// Returns the log-likelihood of all examples before each iteration's step.
std::vector<double> train_component(COMPONENT* component, const std::vector<EXAMPLE>& examples,
                                    int iterations);
