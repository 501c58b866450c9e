#include "engine/performance/take_after.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/audio_state.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/stop.h"
#include "engine/listening/alignment.h"
#include "engine/listening/signals.h"
#include "engine/performance/performance_log.h"
#include "engine/performance/performance_state.h"
#include "engine/score/note_times.h"
#include "engine/score/piece.h"
#include "engine/score/score_model.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_state.h"

namespace {

// The parse as the follower heard it live, until the alignment replaces it.
// Onsets placed by hand in an earlier take mean nothing for this one: left
// fixed, they would pin its alignment.
void place_online_detections() {
  for (int k = take.range.firstnote; k <= take.range.lastnote; ++k) {
    const SOLO_NOTE& note = score.solo[k];
    fix_solo_note(k, 0);
    if (note.heard && std::isfinite(note.online_onset_tokens))
      place_solo_note(k, static_cast<int32_t>(std::lround(note.online_onset_tokens)),
                      note.online_onset_tokens, note.online_onset_secs);
    else
      place_solo_note(k, 0, 0, 0);
  }
}

// The alignment reads the orchestra's times from the take's ".acc" and
// leaves them as played times: the take records them on its own time line
// (input time: output time moved by the offset), and the performance's
// own values come back afterwards.
bool align_with_played_accompaniment() {
  std::vector<float> played(score.num_accomp);
  const float offset_secs = io_offset() / static_cast<float>(DEVICE_RATE);
  for (int a = 0; a < score.num_accomp; ++a) {
    played[a] = score.accomp[a].played_time;
    record_played_time(a, std::isfinite(played[a]) ? played[a] + offset_secs : 0);
  }
  write_accomp_times();
  const bool aligned = align_take();
  for (int a = 0; a < score.num_accomp; ++a) record_played_time(a, played[a]);
  return aligned;
}

}  // namespace

int align_after_take() {
  set_recording_length(performance.take_frames);
  log_line("take %s: %d frames", take.name, performance.take_frames);
  // The audio first: whatever the alignment does, the take is kept.
  if (!write_take_audio(take_file("raw")) || !write_take_orchestra(take_file("ork"))) {
    log_line("couldn't write the audio of take %s", take.name);
    return 0;
  }
  place_online_detections();
  write_parse();
  write_hand_marks_to(take_file("hnd").c_str());
  if (take.range.lastnote < take.range.firstnote) return 0;  // no solo part to align
  set_listening_signals(audio.recording.solo, audio.recording.orchestra,
                        static_cast<int64_t>(performance.take_frames) * FRAME_SAMPLES);
  if (!align_with_played_accompaniment()) return 0;
  write_parse();
  if (!write_performance_histograms(data_root() + "log.txt")) log_line("couldn't write %slog.txt", data_root().c_str());
  return 1;
}
