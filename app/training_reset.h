// "Reset Training": forgetting what the player taught the program on the
// loaded piece. The two are separate: the timing model (the player's model
// and the take list ".bex") and the listening examples (".ex").
#pragma once

#include <string>
#include <vector>

struct TRAINING_RESET {
  bool listening = false;  // "Reset Listen Training"
  bool timing = false;     // "Reset Timing Training"
};

// Deletes what was asked for and rebuilds from what remains: the timing
// network from the orchestra's own model (else untrained), the note
// lengths from the score. Returns the files deleted.
std::vector<std::string> reset_training(const TRAINING_RESET& what);
