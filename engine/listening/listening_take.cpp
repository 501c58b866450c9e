/*
 * Makes a recorded take ready for listening in three steps that share the take's selection.
 * read_listening_take selects the take, reads its ".raw" and any ".ork", and hands them to
 * listening as signals. recorded_range then reads that same take's ".times" into the score, or
 * falls back to the whole piece with no note placed. prepare_range sets the performance and
 * follower ranges and builds the graph over the solo notes between them.
 */
#include "engine/listening/listening_take.h"

#include "engine/audio/audio_state.h"
#include "engine/core/paths.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/signals.h"
#include "engine/listening/tokens.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_recovery.h"
#include "engine/takes/take_state.h"

double read_listening_take(const std::string& name, std::string* error) {
  // A take that cannot be selected and a take with no ".raw" give the same error; a recording-mark
  // file turns it into the message for a take still being recorded.
  if (!select_take(name) || !path_exists(take_file("raw"))) {
    *error = path_exists(take_file(RECORDING_MARK)) ? take_in_recording_message(name)
                                                    : "no take " + name + " in " + take_folder();
    return -1;
  }
  int frames = read_take_audio(take_file("raw"));
  if (frames < 0) {
    *error = "couldn't read " + take_file("raw");
    return -1;
  }
  if (frames == 0) {
    *error = take_file("raw") + " holds no audio";
    return -1;
  }
  // Without its own ".ork" the take was heard on headphones: no reference,
  // and never the buffer of the take before.
  bool has_orchestra = path_exists(take_file("ork")) && read_take_orchestra(take_file("ork")) >= 0;
  // Frames are widened to 64 bits before multiplying by FRAME_SAMPLES, so the sample count of a
  // long take cannot overflow an int.
  set_listening_signals(audio.recording.solo, has_orchestra ? audio.recording.orchestra : nullptr,
                        static_cast<int64_t>(frames) * FRAME_SAMPLES);
  // Seconds are frames times samples per frame, divided by the analysis rate.
  return frames * static_cast<double>(FRAME_SAMPLES) / ANALYSIS_RATE;
}

void recorded_range(RAT* start, RAT* end, std::string* damaged) {
  if (damaged) damaged->clear();
  const bool aligned = path_exists(take_file("times"));
  // read_parse is only tried when ".times" exists, so a take with no alignment file falls back
  // without being reported as damaged.
  if (!aligned || !read_parse()) {
    if (aligned && damaged)
      *damaged = "its alignment " + take_file("times") +
                 " could not be read: the take is shown with no note placed (Realign places them again)";
    // A note placed by hand in another take of the piece is not placed here.
    unfix_solo_notes();
    // The whole piece runs from the first solo note to the last, so this expects a score with at
    // least one solo note.
    set_performance_range(score.solo[0].wholerat, score.solo[score.num_solo - 1].wholerat);
  }
  *start = take.range.start;
  *end = take.range.end;
}

bool prepare_range(RAT start, RAT end) {
  set_performance_range(start, end);
  set_dp_range(start, end);
  // set_dp_range fixes the follower's first and last note; when the range holds no solo note the
  // last falls below the first and no graph is built.
  if (follower.last_note < follower.first_note) return false;
  build_graph(follower.first_note, follower.last_note);
  return true;
}
