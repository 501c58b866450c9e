/*
 * Replays a recorded parse into the timing model. The parse's names are matched to solo and
 * accompaniment notes in the range and ordered by time. Each note is then entered through
 * enter_and_recalc, while a cursor tracks the next accompaniment note not yet sounded. Around each
 * entry the code records what prediction expected: the law of an accompaniment note sharing the
 * solo onset, taken before that onset is entered; the next note's law afterwards; and, for each
 * accompaniment note, the prediction made at the last solo onset before it. replay_errors_ms
 * compares those stored predictions with a reference parse.
 */
#include "engine/prediction/replay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/prediction/belief_network.h"
#include "engine/prediction/belief_state.h"
#include "engine/prediction/prediction.h"
#include "engine/score/score_model.h"

namespace {

struct ONSET {
  float time;
  int solo;    // solo note index, or -1
  int accomp;  // accompaniment note index, or -1
};

bool in_range(RAT p, RAT from, RAT to) { return rat_cmp(p, from) >= 0 && rat_cmp(p, to) <= 0; }

// The parse's notes that the piece knows, in time order.
std::vector<ONSET> onsets_of(const EXAMPLE& parse, RAT from, RAT to, int* unknown) {
  // emplace keeps the first index stored under a name, so a name repeated in the score always
  // resolves to its lowest index.
  std::unordered_map<std::string, int> solo, accomp;
  for (int s = 0; s < score.num_solo; ++s) solo.emplace(score.solo[s].name, s);
  for (int a = 0; a < score.num_accomp; ++a) accomp.emplace(score.accomp[a].name, a);
  std::vector<ONSET> onsets;
  *unknown = 0;
  for (const EXAMPLE_ENTRY& e : parse.entry) {
    // A name is tried as a solo note first, so a name shared by both parts counts as solo. Known
    // notes outside the range are dropped and are not counted as unknown.
    if (auto s = solo.find(e.name); s != solo.end()) {
      if (in_range(score.solo[s->second].wholerat, from, to)) onsets.push_back({e.time, s->second, -1});
    } else if (auto a = accomp.find(e.name); a != accomp.end()) {
      if (in_range(score.accomp[a->second].wholerat, from, to)) onsets.push_back({e.time, -1, a->second});
    } else {
      ++*unknown;
    }
  }
  // stable_sort keeps the parse's order among equal times, so notes at the same instant are
  // entered in the order the parse lists them.
  std::stable_sort(onsets.begin(), onsets.end(), [](const ONSET& a, const ONSET& b) { return a.time < b.time; });
  return onsets;
}

// The accompaniment note that starts with solo note `s`, or -1.
int coincident_accomp(int s) {
  // The scan stops at the first accompaniment note past the solo note, which relies on
  // accompaniment notes being in ascending position.
  for (int a = 0; a < score.num_accomp; ++a) {
    const int c = rat_cmp(score.accomp[a].wholerat, score.solo[s].wholerat);
    if (c == 0) return a;
    if (c > 0) break;
  }
  return -1;
}

}  // namespace

// Takes the earlier of the two parts' first notes and the later of their last notes. Needs at
// least one note in each part.
void whole_piece_range(RAT* from, RAT* to) {
  *from = rat_cmp(score.solo[0].wholerat, score.accomp[0].wholerat) < 0 ? score.solo[0].wholerat
                                                                         : score.accomp[0].wholerat;
  *to = rat_cmp(score.solo[score.num_solo - 1].wholerat, score.accomp[score.num_accomp - 1].wholerat) > 0
            ? score.solo[score.num_solo - 1].wholerat
            : score.accomp[score.num_accomp - 1].wholerat;
}

REPLAY replay_onsets(const EXAMPLE& parse, RAT from, RAT to) {
  REPLAY r;
  build_trees_in_range(from, to);
  recall_all_belief_states();
  // first_accomp skips accompaniment notes before `from`, and last_accomp then runs to the last
  // one at or before `to`. When no accompaniment note lies in the range, last_accomp stays at
  // first_accomp - 1 and every loop below is empty.
  while (r.first_accomp < score.num_accomp && rat_cmp(score.accomp[r.first_accomp].wholerat, from) < 0)
    ++r.first_accomp;
  r.last_accomp = r.first_accomp - 1;
  while (r.last_accomp + 1 < score.num_accomp && rat_cmp(score.accomp[r.last_accomp + 1].wholerat, to) <= 0)
    ++r.last_accomp;
  int cur = r.first_accomp;  // the next accompaniment note not yet sounded

  // NaN marks notes for which no prediction is made, and replay_errors_ms skips them.
  r.predicted.assign(static_cast<size_t>(score.num_accomp), NAN);
  for (const ONSET& o : onsets_of(parse, from, to, &r.unknown_names)) {
    REPLAY_STEP step;
    const RAT at = o.solo >= 0 ? score.solo[o.solo].wholerat : score.accomp[o.accomp].wholerat;
    step.name = o.solo >= 0 ? score.solo[o.solo].name : score.accomp[o.accomp].name;
    step.time = o.time;
    if (o.solo >= 0) {
      // This is read before the solo note is entered, so coincident_predicted is what the model
      // expected for the shared onset without knowing this onset.
      const int a = coincident_accomp(o.solo);
      if (a >= 0 && a <= r.last_accomp) {
        double mean = 0, variance = 0;
        node_time(belief_network.accomp_node[a].obs, &mean, &variance);
        if (std::isfinite(variance)) {
          step.coincident = a;
          step.coincident_predicted = mean;
        }
      }
    }
    // Everything at or before the observed note has sounded by now.
    while (cur <= r.last_accomp && rat_cmp(score.accomp[cur].wholerat, at) <= 0) ++cur;
    // The cursor has already passed every note at or before this one, so the recalculation targets
    // the first note still to come.
    enter_and_recalc(o.solo >= 0 ? belief_network.solo_node[o.solo].obs : belief_network.accomp_node[o.accomp].obs, o.time, cur,
                     r.last_accomp);
    if (o.solo >= 0) {
      // After a solo onset, each unsounded accompaniment note up to the next solo note's position
      // (or up to `to` after the last solo note) gets its current mean. A later solo onset
      // overwrites that value, so each note keeps the prediction from the nearest solo onset
      // before it.
      const RAT next_solo = o.solo + 1 < score.num_solo ? score.solo[o.solo + 1].wholerat : to;
      for (int a = cur; a <= r.last_accomp && rat_cmp(score.accomp[a].wholerat, next_solo) <= 0; ++a) {
        double mean = 0, variance = 0;
        accomp_onset(a, &mean, &variance);
        r.predicted[static_cast<size_t>(a)] = std::isfinite(variance) ? mean : NAN;
      }
    }
    if (cur <= r.last_accomp) {
      step.next = cur;
      accomp_onset(cur, &step.next_mean, &step.next_variance);
    }
    r.steps.push_back(step);
  }
  return r;
}

// Only notes that were both predicted and named in `truth` count, so the result can be shorter
// than the range. Differences in seconds are scaled by 1000.
std::vector<double> replay_errors_ms(const REPLAY& replay, const EXAMPLE& truth) {
  std::vector<double> errors;
  for (int a = replay.first_accomp; a <= replay.last_accomp; ++a) {
    const EXAMPLE_ENTRY* entry = find_in_example(truth, score.accomp[a].name);
    const double predicted = replay.predicted[static_cast<size_t>(a)];
    if (entry && !std::isnan(predicted)) errors.push_back(1000.0 * std::fabs(predicted - entry->time));
  }
  return errors;
}
