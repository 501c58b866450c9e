/*
 * Carries out the "Save Rehearsal" choices on the current take. The two check handlers keep the
 * boxes consistent. save_rehearsal writes the parse and, for a verified take that is not a
 * training one, the length examples. train_saved_take is the later step for a training example.
 */
#include "app/save_rehearsal.h"

#include "app/take_session.h"
#include "app/take_training.h"
#include "engine/core/log.h"
#include "engine/listening/length_examples.h"
#include "engine/takes/take_state.h"

void check_verified(SAVE_CHOICE* choice, bool checked) {
  choice->verified = checked;
  if (!checked) choice->training = false;
}

void check_training(SAVE_CHOICE* choice, bool checked) {
  choice->training = checked;
  if (checked) choice->verified = true;
}

std::string save_refusal(const SAVE_CHOICE& choice) {
  return choice.training && !choice.verified ? TRAIN_ONLY_VERIFIED : "";
}

bool save_rehearsal(const SAVE_CHOICE& choice) {
  // A refused choice or an unnamed take writes nothing.
  if (!save_refusal(choice).empty() || !take.name[0]) return false;
  save_take_parse();
  // A training example's lists are left to train_saved_take.
  if (choice.verified && !choice.training && !add_length_examples({take.name})) {
    log_line("couldn't write %s", length_examples_path().c_str());
    return false;
  }
  return true;
}

TIMING_TRAINING_REPORT train_saved_take(std::atomic<float>* progress) { return train_on_verified_take(take.name, progress); }
