// Finding notes by position in the loaded score. Both note lists are in
// time order, so each lookup is a binary search. -1 when there is none.
#pragma once

#include "engine/score/rat.h"

int solo_at(RAT r);           // the solo note at exactly r
int accomp_at(RAT r);         // the accompaniment note at exactly r
int last_solo_before(RAT r);  // strictly before
int last_accomp_at_or_before(RAT r);
int last_accomp_before(RAT r);  // strictly before
int first_accomp_at_or_after(RAT r);
int first_solo_at_or_after(RAT r);
int nearest_solo(RAT r);  // the earlier one on a tie
