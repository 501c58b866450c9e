// The hidden "Trn Aud Feats" command: the player's instrument's listening
// models trained further on the player's checked takes of the loaded piece
// (its ".ex" list), from the installed models. The result is written under
// the data root, "train/<instrument>/", for study; the program goes on
// following with the installed models.
#pragma once

#include <atomic>
#include <string>

// For the background worker: 1 when the models were written, `*progress`
// moving from 0 to 1 and `*outcome` what it did, or why it did not, as a
// sentence for the user. The piece is left as the training left it: load
// it again afterwards.
int listening_training_job(std::atomic<float>* progress, std::string* outcome);
