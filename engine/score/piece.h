// Loading a piece into the score model, and writing the player's marks.
//
// A piece is a family of text files sharing one path stem, the piece path
// (<data root>/scores/TAG/TAG): TAG.bar, TAG.solo and so on. The player's
// own marks (TAG.hnd, TAG.cue) live in the player's piece folder
// (<data root>/audio/PLAYER/TAG/) and take precedence over the piece's.
#pragma once

#include "engine/score/score_model.h"

// Empties the score model and fills it from the piece at `path`. Returns 1
// when the piece is ready, 0 when a required step failed (score.failure
// then says why). Some errors stop the program instead. `player_folder`
// ends with "/"; empty to load without a player's marks.
int read_piece(const char* path, const char* player_folder = "");

// Rewrite the player's ".hnd" and ".cue" from the score model.
void write_hand_marks();
// The same list to any file: a take keeps the marks in force while it was played.
void write_hand_marks_to(const char* path);
void write_cues();

// The hand marks in force in the score model, unsorted: cues, exchanges
// and tempo settings from the notes and the tempo list, the kept marks as
// read. At most MAX_HAND_MARKS ("out of room in hand mark list" stops).
int hand_marks_of_score(HAND_MARK* marks);
// Writes `marks`, sorted by position and then action, as the player's
// ".hnd" (or to `path`). False ("couldn't open %s" logged) when it cannot
// be written; an old file is then left whole.
bool write_hand_mark_list(const HAND_MARK* marks, int count);
bool write_hand_mark_list_to(const char* path, const HAND_MARK* marks, int count);
