/*
 * Gives the Gaussian laws of the backbone and the noise of observed note times, from the score's
 * tempo and note data. The default laws are used when no trained law applies, stored_default_law
 * gives the law kept on each trainable node, and the variance functions set how far each observed
 * time can move the estimate.
 */
#include "engine/prediction/node_laws.h"

#include <cmath>

#include "engine/core/stop.h"
#include "engine/prediction/belief_nodes.h"
#include "engine/linalg/matrix.h"
#include "engine/score/score_model.h"

namespace {

constexpr double TOKEN_SECS = 256.0 / 8000.0;  // one listening frame
constexpr double CUE_SOLO_VARIANCE = 0.01;
constexpr double PINNED_ACCOMP_VARIANCE = 0.00001;
constexpr double LEADING_ACCOMP_VARIANCE = 0.001;
constexpr double FOLLOWING_ACCOMP_VARIANCE = 5.0;

MATRIX column(double a, double b) {
  MATRIX m = Mnew(2, 1);
  m.el[0][0] = a;
  m.el[1][0] = b;
  return m;
}

QF one_coordinate(double variance) {
  MATRIX c = Mnew(1, 1);
  c.el[0][0] = variance;
  return QFmv(Mzeros(1, 1), c);
}

}  // namespace

QF default_update_law(float tempo, float length) {
  // Both values scale with the step's nominal length in seconds: tempo 2 and length 0.25 give 0.5
  // s, so 0.02 and 0.005.
  double nominal_secs = static_cast<double>(tempo) * length;
  return QFpair(0.04 * nominal_secs, 0.01 * nominal_secs);
}

QF default_xchg_law(float tempo) {
  MATRIX C = Mzeros(2, 2);
  C.el[0][0] = 0.1;
  // The tempo variance is (T/4)²: at T = 2 it is 0.25, a standard deviation of 0.5.
  C.el[1][1] = (tempo / 4.0) * (tempo / 4.0);
  // The mean is no time change and tempo T.
  return QFmv(column(0, tempo), C);
}

QF default_phrase_start_law(float tempo) {
  double sd = (tempo / 4.0) * (tempo / 4.0);
  return QFpair_unif_time(tempo, sd);
}

QF stored_default_law(int kind, float tempo, float length) {
  switch (kind) {
    case BBONE_UPDATE_NODE:
      return QFpair(0.01 * length, 0.01 * length);
    case BBONE_PHRASE_START_NODE:
      return QFpair_unif_time(tempo, 0.1);
    case BBONE_XCHG_NODE: {
      MATRIX C = Miden(2);
      return QFmv(column(0, tempo), C);
    }
    default:
      // Only the three trainable kinds have a stored law.
      stop_program("can't handle type\n");
  }
}

QF solo_observation_variance(int solo, const BBONE_EVENT& e) {
  const SOLO_NOTE& note = score.solo[solo];
  double v = TOKEN_SECS * TOKEN_SECS * note.obs_var_scale;
  // Written as !(v > 0) so that a NaN scale also stops.
  if (!(v > 0)) stop_program("bad variance in solo_observation_variance (%f) \n", v);
  // The cue is checked first, so a cue note always gets the fixed tight variance, even when the
  // orchestra leads.
  if (note.cue) return one_coordinate(CUE_SOLO_VARIANCE);
  // Uniform in one coordinate: the observation tells nothing when the orchestra leads or the scale
  // is infinite.
  if (e.accomp_lead || std::isinf(v)) return QFunif(1);
  return one_coordinate(v);
}

double accomp_observation_variance(int accomp, const BBONE_EVENT& e) {
  if (e.solo_note >= 0 && accomp_note_pinned(accomp, e.solo_note)) return PINNED_ACCOMP_VARIANCE;
  if (e.accomp_lead) return LEADING_ACCOMP_VARIANCE;
  return FOLLOWING_ACCOMP_VARIANCE;
}

double performed_accomp_variance() { return LEADING_ACCOMP_VARIANCE; }

bool accomp_note_pinned(int accomp, int solo) {
  const ACCOMP_NOTE& a = score.accomp[accomp];
  const SOLO_NOTE& s = score.solo[solo];
  // Only a solo cue at exactly the same position can pin an accompaniment note.
  if (!s.cue || rat_cmp(a.wholerat, s.wholerat) != 0) return false;
  if (accomp >= score.num_accomp - 1 || solo >= score.num_solo - 1) return false;
  bool sounds = false;
  // Also bounded by num_events, so an event range running past the table stops there.
  for (int i = a.events; i < a.events + a.num_events && i < score.num_events; ++i)
    if (is_sounding_note_on(score.event[i].status, score.event[i].data2)) sounds = true;
  // The accompaniment note may not come after the soloist's.
  return sounds && rat_cmp(a.wholerat, s.wholerat) <= 0;
}
