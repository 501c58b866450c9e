/*
 * Estimates each solo note's mean and deviation of held length, in tokens. It pools a weighted
 * prior, built from the nominal length scaled by the hold factor, with the onset gaps seen in past
 * performances. Examples are taken newest first.
 */
#include "engine/listening/length_model.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/stop.h"
#include "engine/listening/tokens.h"
#include "engine/score/score_model.h"

NOTE_LENGTHS note_lengths;

void note_lengths_reset() { note_lengths = NOTE_LENGTHS{}; }

double nominal_length_tokens(int note) {
  const SOLO_NOTE& n = score.solo[note];
  return secs_to_frames(static_cast<double>(n.length) * n.meastime);
}

void compute_length_model(const LENGTH_EXAMPLE* examples, int num_examples,
                          const float* hold_factor) {
  for (int i = 0; i < score.num_solo; ++i) {
    double nominal = nominal_length_tokens(i) * (hold_factor ? hold_factor[i] : 1.0f);
    // The prior counts as 0.3 of a performance, with deviation a quarter of
    // the nominal length.
    double weight = 0.3, sum = 0.3 * nominal, squares = 0.3 * 1.0625 * nominal * nominal;
    // Examples are read newest first, and the loop stops once the weight reaches 10: after nine
    // examples the weight is 9.3, the tenth lifts it to 10.3, so at most ten count.
    for (int e = num_examples - 1; e >= 0 && weight < 10; --e) {
      const LENGTH_EXAMPLE& ex = examples[e];
      // A note's last example note is skipped because its length needs the next note's onset.
      if (i < ex.first_note || i >= ex.last_note) continue;
      float on = ex.onset_tokens[i - ex.first_note];
      float next = ex.onset_tokens[i + 1 - ex.first_note];
      // Unknown onsets and backward gaps add nothing, so such a note keeps fewer examples.
      if (on == -1 || next == -1) continue;
      double d = next - on;
      if (d < 0) continue;
      weight += 1;
      sum += d;
      squares += d * d;
    }
    double mean = sum / weight;
    if (mean < 0) stop_program("note = %s m = %f (ouch)\n", score.solo[i].name, mean);
    double var = squares / weight - mean * mean;
    // Rounding can take an exact zero a hair below it.
    if (var < 0 && var > -1e-9 * (1 + mean * mean)) var = 0;
    if (var < 0) stop_program("i = %d ss = %f count = %f m = %f\n", i, squares, weight, mean);
    note_lengths.mean[i] = static_cast<float>(mean);
    note_lengths.dev[i] = static_cast<float>(std::sqrt(var));
  }
}
