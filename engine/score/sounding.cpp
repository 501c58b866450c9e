// Which solo pitches sound from each solo onset on, and trills heard as
// the double stops they sound like to the listener.
#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/score/piece_steps.h"
#include "engine/score/writable_score.h"

namespace {

constexpr int NUM_PITCHES = 256;  // any data byte, so no event can index past

bool is_note_off(const EVENT& e) {
  int kind = e.status & 0xF0;
  return kind == 0x80 || (kind == 0x90 && e.data2 == 0);
}

}  // namespace

void solo_sounding_sets() {
  // A pitch attacked again while held counts twice: it sounds until both
  // of its note-offs have passed.
  int held[NUM_PITCHES] = {};
  int extra[NUM_PITCHES] = {};
  int velocity[NUM_PITCHES] = {};
  for (int n = 0; n < score.num_solo; ++n) {
    SOLO_NOTE& note = writable_score.solo[n];
    bool attacked[NUM_PITCHES] = {};
    for (int k = note.events; k < note.events + note.num_events; ++k) {
      const EVENT& e = score.sevent[k];
      int p = e.data1;
      if (is_sounding_note_on(e.status, e.data2)) {
        ++held[p];
        attacked[p] = true;
        extra[p] = e.extra;
        velocity[p] = e.data2;
      } else if (is_note_off(e)) {
        // A stray note-off must not silence the pitch's next attack.
        held[p] = std::max(0, held[p] - 1);
        extra[p] = 0;
        velocity[p] = e.data2;
      } else if ((e.status & 0xF0) == 0xB0) {
        log_line("need to fix this to account for sustain pedal");
      } else {
        char status[8];
        std::snprintf(status, sizeof status, "%02x", e.status);
        log_line("unknown midi command %s", status);
      }
    }

    SOUNDING& s = note.sounding;
    s = SOUNDING{};
    note.trill_pitch = 0;
    for (int p = 0; p < NUM_PITCHES; ++p) {
      if (held[p] <= 0) continue;
      if (s.num == MAX_SOUNDING_NOTES) stop_program("out of room with MAX_SOUNDING_NOTES");
      s.pitch[s.num] = p;
      s.velocity[s.num] = velocity[p];
      s.attacked[s.num] = attacked[p];
      s.alt_pitch[s.num] = extra[p];
      if (extra[p] != 0) note.trill_pitch = 1;
      ++s.num;
    }
  }
}

void trills_to_double_stops() {
  for (int n = 0; n < score.num_solo; ++n) {
    SOLO_NOTE& note = writable_score.solo[n];
    if (note.trill_pitch == 0) continue;
    SOUNDING& s = note.sounding;
    const int written = s.num;
    for (int k = 0; k < written; ++k) {
      if (s.alt_pitch[k] == 0) continue;
      if (s.num == MAX_SOUNDING_NOTES) stop_program("problem in set_trills_to_dobule_stops");
      s.pitch[s.num] = s.alt_pitch[k];
      s.velocity[s.num] = s.velocity[k];
      s.attacked[s.num] = s.attacked[k];
      s.alt_pitch[s.num] = 0;
      ++s.num;
      log_line("added %d to %d", s.alt_pitch[k], n);
    }
    note.trill_pitch = 0;
    if (s.num > MAX_SOUNDING_NOTES - 1) stop_program("problem in set_trills_to_dobule_stops");
  }
}
