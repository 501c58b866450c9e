// Automatic gates keep the two parts from drifting far apart where the
// score gives the follower little to go on: an accompaniment note waits
// for a solo note some seconds before it, and a solo note after a long
// silence of the soloist waits for the accompaniment before it.
#include "engine/core/log.h"
#include "engine/score/note_lookup.h"
#include "engine/score/piece_steps.h"
#include "engine/score/positions.h"
#include "engine/score/tempo.h"
#include "engine/score/writable_score.h"

namespace {

constexpr int ACCOMP_GATE_NOTES = 4;      // the gate lies more notes back than this
constexpr float ACCOMP_GATE_SECS = 3.0f;  // and at least this long before
constexpr float SOLO_GATE_SECS = 2.5f;    // a longer gap in the solo part gates

bool same_pitches(const SOUNDING& a, const SOUNDING& b) {
  if (a.num != b.num) return false;
  for (int i = 0; i < a.num; ++i)
    if (a.pitch[i] != b.pitch[i]) return false;
  return true;
}

// A note the follower cannot tell apart from its surroundings: silent, or
// sounding just what the note before it sounded.
bool indistinct(int q) {
  const SOLO_NOTE& note = score.solo[q];
  if (note.sounding.num == 0 && !note.rhythmic_rest) return true;
  return q > 0 && same_pitches(note.sounding, score.solo[q - 1].sounding);
}

}  // namespace

void automatic_accomp_gates() {
  for (int a = 0; a < score.num_accomp; ++a) {
    ACCOMP_NOTE& note = writable_score.accomp[a];
    if (note.gate != -1) continue;
    int c = last_solo_before(note.wholerat);
    for (int q = c; q >= 0; --q) {
      if (indistinct(q) || c - q <= ACCOMP_GATE_NOTES) continue;
      const SOLO_NOTE& solo = score.solo[q];
      if ((note.time - solo.time) * tempo_at(solo.wholerat) >= ACCOMP_GATE_SECS) {
        note.gate = q;
        break;
      }
    }
  }
}

void automatic_solo_gates() {
  for (int p = 1; p < score.num_solo; ++p) {
    SOLO_NOTE& note = writable_score.solo[p];
    const SOLO_NOTE& previous = score.solo[p - 1];
    float gap_secs = (note.time - previous.time) * tempo_at(previous.wholerat);
    if (gap_secs <= SOLO_GATE_SECS) continue;
    int a = last_accomp_before(note.wholerat);
    // A gate marked by hand stays.
    if (a < 0 || note.gate != -1) continue;
    note.gate = a;
    log_line("automatic solo gate at %s (%s) %f wholerat = %d/%d",
             pos_string(note.wholerat).c_str(), score.accomp[a].name, gap_secs, note.wholerat.num,
             note.wholerat.den);
  }
}
