// "Set Tempo", the markup editor: the player's hand marks of the loaded
// piece (cues, exchanges between soloist and orchestra, gates, rhythmic
// rests, tempo settings), edited as a list and saved as the player's
// ".hnd", which the next load of the piece reads in place of the piece's.
#pragma once

#include <string>
#include <vector>

#include "engine/score/rat.h"
#include "engine/score/score_model.h"

constexpr const char* NO_MARK_POSITION = "Measure position not set.";
constexpr const char* NO_MARK_KIND = "The state is not set.";
constexpr const char* CUE_ON_REPEATED_PITCH = "Cue not allowed on repeated pitch";
constexpr const char* NO_TEMPO_BPM = "Tempo bpm not set.";
constexpr const char* NO_BEAT_LENGTH = "Beat length not set.";
constexpr const char* NO_SOLO_NOTE = "No solo note at position";
constexpr const char* NO_SOLO_NOTE_BEFORE = "No solo note before position";
constexpr const char* NO_ACCOMP_NOTE = "No accompaniment note at position";
constexpr const char* FIRST_TEMPO_STAYS = "The first tempo of the piece cannot be deleted.";
constexpr const char* NO_CHANGES = "must add 1 or more changes before saving";

// The kinds "Control Type" offers, as the file names them.
const std::vector<std::string>& markup_kinds();
// How the dialog names a kind ("Cue: the orchestra waits for you", ...).
std::string markup_kind_caption(const std::string& kind);

struct MARKUP {
  std::vector<HAND_MARK> marks;  // what Save writes: marks, tempi, removals
  int changes = 0;               // since the list was taken from the score
};

// The marks in force in the loaded piece.
MARKUP markup_of_score();

// The rows of the "Settings" grid (every mark but tempi and removals) and
// of "Current Tempi", each as indices into `marks`, in score order.
std::vector<int> markup_rows(const MARKUP& markup);
std::vector<int> markup_tempi(const MARKUP& markup);

// The positions the dialog offers in a measure: every onset of the solo
// part and of the accompaniment's notes, those that reduce to beats leaves
// out included (an exchange there keeps the note).
std::vector<RAT> markup_positions(int number, int pass);

// "Add/Change": the mark of `kind` at `position`, in place of the mark of
// the same family there (one cue or exchange per position; one gate of each
// side and one rest). "" or the message that refuses it.
std::string markup_add(MARKUP* markup, const RAT* position, const std::string& kind);
// "Delete": the grid's row `row` (an index from markup_rows).
void markup_delete(MARKUP* markup, int row);

// "Add Tempo": `bpm` beats of `beat` a minute from `position` on, in place
// of a tempo there. A zero bpm or beat is "not set".
std::string markup_add_tempo(MARKUP* markup, const RAT* position, RAT beat, float bpm);
// "Delete Tempo": the tempo at `index` (from markup_tempi).
std::string markup_delete_tempo(MARKUP* markup, int index);

// The beat the measure holding `position` is counted in, for the dialog's
// "Beat length" field.
RAT beat_at(RAT position);
// "3/8" and back; false for a text that is no positive N/D.
std::string beat_text(RAT beat);
bool read_beat(const std::string& text, RAT* beat);

// "Save" writes the player's ".hnd" from the list: "" or the message that
// refuses it (no change, or a file that cannot be written). Loading the
// piece again and retraining follow (rebuild_after_marks).
std::string markup_save(const MARKUP& markup);
// "Revert": the player's ".hnd" deleted, the piece's marks in force again
// at the next load. False when there was none.
bool markup_revert();

// Loads the current piece again with the marks as saved; retraining the
// timing model (retrain_timing_model) is the caller's next step. When the
// new marks do not load, the marks saved before are put back (`previous`: the
// old file's text, empty for none) and loaded, and the load's complaint
// is returned; "" on success. The take to show again is the caller's.
std::string reload_with_marks(const std::string& previous);
// The player's ".hnd" as it is now ("" when there is none).
std::string player_marks_text();
