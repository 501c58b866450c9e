/*
 * Sends each heard solo onset to the installed observer. While no observer is installed, it
 * records the note and seconds in call order until MAX_SOLO_NOTES are held, and drops any later
 * calls.
 */
#include "engine/listening/solo_observer.h"

SOLO_OBSERVER solo_observer;

void clear_solo_observations() { solo_observer.num_recorded = 0; }

void observe_heard_solo(int solo_index, float onset_secs) {
  if (solo_observer.observe_solo) {
    solo_observer.observe_solo(solo_index, onset_secs);
    return;
  }
  if (solo_observer.num_recorded >= MAX_SOLO_NOTES) return;  // every note once at most per take
  solo_observer.note[solo_observer.num_recorded] = solo_index;
  solo_observer.secs[solo_observer.num_recorded] = onset_secs;
  ++solo_observer.num_recorded;
}
