/*
 * Maps a graph state's kind, and for the bang feature the age of the latest accompaniment onset,
 * to the leaf class that applies; every other argument is ignored.
 */
#include "engine/listening/classifiers.h"

#include "engine/core/stop.h"
#include "engine/listening/state_kinds.h"

int energy_signature(int, int, const float*, int kind, int, int, const void*, float, int) {
  switch (kind) {
    case KIND_REST:
      return 0;
    case KIND_NOTE:
    case KIND_ATTACK:
    case KIND_REARTIC:
    case KIND_SLUR:
    case KIND_FALL:
      return 1;
  }
  stop_program("unknown state in energy_signature() %d \n", kind);
}

int bang_signature(int, int, const float*, int kind, int, int, const void*, float onset_age, int) {
  // An accompaniment onset within 128 ms can explain a bang by itself.
  bool recent_accomp = onset_age <= 0.128f;
  switch (kind) {
    case KIND_NOTE:
      return recent_accomp ? 0 : 1;
    case KIND_REST:
      return recent_accomp ? 2 : 3;
    case KIND_FALL:
      return 4;
    case KIND_ATTACK:
    case KIND_SLUR:
      return 5;
    case KIND_REARTIC:
      return 6;
  }
  stop_program("unknown state in bang_signature() %d \n", kind);
}
