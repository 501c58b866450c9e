// The hidden "Trn Aud Feats" command: the player's instrument's listening
// models trained further on the player's checked takes of the loaded piece
// (its ".ex" list), from the installed models. The result is written under
// the data root, "train/<instrument>/", for study; the program goes on
// following with the installed models.
#pragma once

#include <atomic>
#include <string>

extern std::atomic<float> listening_training_progress;

// For the background worker: 1 when the models were written. The piece is
// left as the training left it: load it again afterwards.
int listening_training_job();
// What the last run did, or why it did not: a sentence for the user.
const std::string& listening_training_outcome();
