// The score library's writable handle on the one score. Only the score
// library includes it (its api.h does not list it, so the arrow check keeps
// it from other libraries); test fixtures that build a score by hand may.
// Everyone else reads `score`, which is const.
#pragma once

#include "engine/score/score_model.h"

extern SCORE writable_score;
