/*
 * Loads the rendered chorale fixture as a take. The piece is read and prepared for listening, and
 * its soloist is read at 8 kHz and handed to listening. Each truth row is then paired, in order,
 * with the next sounding solo note. rendered_accomp_secs reads accompaniment times from
 * chorale.atm by note name against the score already loaded, so it runs after load_rendered_take.
 */
#include "tests/listening/rendered_take.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/listening/piece_listening.h"
#include "engine/listening/signals.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "tests/support/corpus.h"

namespace {

const std::string folder = std::string(TEMBROOK_FIXTURES) + "/rendered/";

}  // namespace

RenderedTake load_rendered_take() {
  RenderedTake take;
  int loaded = read_piece((folder + "chorale").c_str());
  if (loaded == 1) prepare_piece_listening();
  if (loaded != 1) {
    ADD_FAILURE() << "the rendered chorale does not load: " << score.failure;
    return take;
  }
  take.solo = read_soloist_8k(folder + "solo.flac");
  if (take.solo.empty()) ADD_FAILURE() << "cannot read " << folder << "solo.flac";
  set_listening_signals(take.solo.data(), nullptr, static_cast<int64_t>(take.solo.size()));

  // pitch, score_sec, audio_sec: one row per sounding solo note, in order.
  std::ifstream truth(folder + "solo-truth.tsv");
  std::string line;
  std::getline(truth, line);
  int note = 0;
  while (std::getline(truth, line)) {
    while (note < score.num_solo && score.solo[note].sounding.num == 0) ++note;
    // Truth rows beyond the last sounding note are dropped.
    if (note >= score.num_solo) break;
    take.notes.push_back(note++);
    take.onset_secs.push_back(std::stod(line.substr(line.rfind('\t') + 1)));
  }
  return take;
}

std::vector<float> rendered_accomp_secs() {
  std::vector<float> secs(static_cast<size_t>(score.num_accomp), 0.0f);
  std::ifstream atm(folder + "chorale.atm");
  std::string name;
  float value;
  int next = 0;
  while (atm >> name >> value)
    for (int a = next; a < score.num_accomp; ++a)
      if (name == score.accomp[a].name) {
        secs[static_cast<size_t>(a)] = value;
        // Searching resumes past each match, so names match in score order; unmatched notes keep
        // 0.
        next = a + 1;
        break;
      }
  return secs;
}
