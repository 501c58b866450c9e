// Real-time: observe_heard_solo allocates nothing, takes no lock, touches
// no disk (beyond what the installed observer does).
//
// Where the follower sends each heard solo onset: prediction's
// observe_solo(note, onset seconds) once it is installed; until then the
// calls are recorded, so that a performance and the tests can see them.
#pragma once

#include "engine/score/score_model.h"

struct SOLO_OBSERVER {
  void (*observe_solo)(int solo_index, float time) = nullptr;  // null: record
  int num_recorded = 0;
  int note[MAX_SOLO_NOTES] = {};
  float secs[MAX_SOLO_NOTES] = {};
};

extern SOLO_OBSERVER solo_observer;

// Forgets the recorded calls; the installed observer stays.
void clear_solo_observations();

void observe_heard_solo(int solo_index, float onset_secs);
