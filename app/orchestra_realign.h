// Not real-time: reads the recording, aligns it, writes the piece's files.
//
// An installed piece's orchestra recording aligned to its accompaniment
// again. Onsets placed by hand (flag 1 in the orchestra's parse) stay where
// they are and the alignment fills in the rest; the orchestra's parse is
// written and the accompaniment-only timing model learnt again from it.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The flag of an onset in the orchestra's parse that the hand placed.
constexpr int ORCHESTRA_ONSET_BY_HAND = 1;

struct UNSURE_PLACE {
  std::string place;  // "measure 3, beat 2"
  float sureness = 0;
};

struct ORCHESTRA_REALIGNMENT {
  std::string failure;  // empty when done
  int onsets_by_hand = 0;
  int onsets_aligned = 0;
  int onsets_interpolated = 0;
  float sureness = 0;                   // 0 to 1, the median of the aligned onsets'
  std::vector<UNSURE_PLACE> least_sure;  // least sure first
  std::string timing_model;             // the accompaniment-only model written
};

// `tag` names a piece in the data root's "scores". The piece's score and
// orchestra are loaded (replacing whatever piece was loaded).
ORCHESTRA_REALIGNMENT realign_orchestra(const std::string& tag,
                                        const std::function<void(double)>& progress = {});
