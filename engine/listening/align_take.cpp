/*
 * Turns the two alignment passes into solo onsets. align_posteriors sets the take's accompaniment
 * onsets and token count, then runs the forward and backward passes so every token's pairs hold
 * posteriors. align_onsets then picks each note's onset token where the posterior of its entry
 * states, summed over three neighbouring tokens, is largest. It then moves each unfixed note's
 * seconds to where its pitch's attack is heard. align_take runs both and sets progress to 1.
 */
#include "engine/core/log.h"
#include "engine/listening/alignment.h"
#include "engine/listening/attack.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/signals.h"
#include "engine/listening/snapshot_store.h"
#include "engine/listening/tokens.h"
#include "engine/score/note_times.h"
#include "engine/takes/parse_files.h"

namespace {

bool is_entry_of(int32_t state, int note) {
  const gnode& s = graph_state(state);
  return s.note == note && s.position == 0;
}

double entry_posterior(int64_t t, int note) {
  double w = 0;
  const STATE_PROB* pairs = token_pairs(t);
  for (int j = 0; j < snapshots.count[t]; ++j)
    if (is_entry_of(pairs[j].state, note)) w += pairs[j].prob;
  return w;
}

bool all_after(int64_t t, int note) {
  const STATE_PROB* pairs = token_pairs(t);
  for (int j = 0; j < snapshots.count[t]; ++j)
    if (graph_state(pairs[j].state).note <= note) return false;
  return true;
}

}  // namespace

void align_onsets() {
  const int64_t T = alignment.num_tokens;
  for (int i = follower.first_note; i <= follower.last_note; ++i) {
    // The search starts after the previous note's token: previous at 100 gives d = 101 and tau
    // from 102, so onsets strictly increase; the first note searches from token 1.
    int64_t d = i == follower.first_note ? 0 : score.solo[i - 1].frame + 1;
    double best = 0;
    int64_t onset = 0;
    // tau stops at T - 2 so tau + 1 is a valid token; if no window has weight above 0, the onset
    // stays 0.
    for (int64_t tau = d + 1; tau < T - 1; ++tau) {
      double w =
          entry_posterior(tau - 1, i) + entry_posterior(tau, i) + entry_posterior(tau + 1, i);
      if (w > best) {
        best = w;
        onset = tau;
      }
      // Once every state at tau + 1 belongs to a later note, the entry can gain no more weight.
      if (all_after(tau + 1, i)) break;
    }
    // A fixed note is searched but keeps its own placement, which the next note's search then
    // starts from.
    if (score.solo[i].fixed) continue;
    place_solo_note(i, static_cast<int32_t>(onset), static_cast<float>(onset),
                    static_cast<float>(frames_to_secs(static_cast<double>(onset))));
  }
  // Each attack where its pitch speaks, before the next note's token; the
  // token stays, so the next note's search above is not moved by it.
  for (int i = follower.first_note; i <= follower.last_note; ++i) {
    SOLO_NOTE note = score.solo[i];
    if (note.fixed) continue;
    double secs = frames_to_secs(static_cast<double>(note.frame));
    // At most half a token before the next note's token, or the take's end for the last note.
    double latest = i < follower.last_note
                        ? frames_to_secs(static_cast<double>(score.solo[i + 1].frame) - 0.5)
                        : frames_to_secs(static_cast<double>(alignment.num_tokens));
    int previous = i > 0 ? note_pitch(i - 1) : REST_PITCH;
    secs = refine_attack_secs(secs, latest, note_pitch(i), previous);
    place_solo_note(i, note.frame, static_cast<float>(secs_to_frames(secs)), static_cast<float>(secs));
  }
}

bool align_posteriors() {
  int first_named = 0, last_named = -1;
  load_take_accomp(&first_named, &last_named);
  ACCOMP_ONSETS& o = alignment.onsets;
  o = ACCOMP_ONSETS{};
  o.onset_secs = follower.accomp_secs;
  o.range_first = first_named;
  o.range_last = last_named;
  // Whole frames only; leftover samples are ignored.
  alignment.num_tokens = listening_signals.num_samples / FRAME_SAMPLES;
  alignment.progress = 0;
  clear_snapshots();
  // Fewer than 3 tokens leaves no tau with neighbours on both sides.
  if (alignment.num_tokens < 3) {
    log_line("take too short to align: %d tokens\n", static_cast<int>(alignment.num_tokens));
    return false;
  }
  align_forward();
  if (alignment.lost) return false;
  align_backward();
  return !alignment.lost;
}

bool align_take() {
  if (!align_posteriors()) return false;
  align_onsets();
  alignment.progress = 1;
  return true;
}
