// The backbone event list: one entry per distinct score position at which
// the soloist or the accompaniment starts a note, with the marks that decide
// the law of the step into it.
#pragma once

#include <cstdint>

#include "engine/score/rat.h"

constexpr int MAX_BBONE_EVENTS = 20000;

struct BBONE_EVENT {
  int32_t cue = 0;  // the solo note's cue: 1 the soloist's, 2 an accompaniment cue
  RAT position;
  int32_t axchg = 0;  // control passes to the accompaniment
  int32_t sxchg = 0;  // control passes to the soloist
  int32_t accomp_lead = 0;
  int32_t has_tempo_setting = 0;
  float tempo_setting = 0;   // seconds per whole note
  int32_t tempo_fixed = 0;   // the setting carries the fixed flag
  int32_t solo_note = -1;    // the solo note starting here, or -1
  int32_t accomp_note = -1;  // the accompaniment note starting here, or -1
};

struct BBONE_LIST {
  int32_t num = 0;
  BBONE_EVENT event[MAX_BBONE_EVENTS];
};

// Fills `list` from the loaded score: entries, merging, tempo settings and
// the lead flags.
void build_backbone(BBONE_LIST* list);

// Who leads at each entry: the accompaniment from an accompaniment exchange
// or cue until the next solo exchange or cue.
void set_accomp_lead(BBONE_LIST* list);
