#include "app/take_analysis.h"

#include <chrono>

#include "engine/audio/audio_state.h"
#include "engine/audio/oracle_render.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/performance/background_worker.h"
#include "engine/listening/alignment.h"
#include "engine/listening/follower.h"
#include "engine/listening/listening_take.h"
#include "engine/measure/true_onsets.h"
#include "engine/prediction/prediction.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_state.h"

namespace {

bool fail(std::string* failure, const std::string& why) {
  *failure = why;
  return false;
}

bool position(const std::string& text, RAT* out, std::string* failure) {
  if (text.empty()) return true;
  *out = pos_from_string(text.c_str());
  if (out->den > 0) return true;
  return fail(failure, "no position " + text + " in the score");
}

// The take is heard with the accompaniment as it was recorded (on the
// speakers or not) while it is followed or aligned; the setting comes back
// afterwards, however the pass ends.
class TakeSetting {
 public:
  TakeSetting() : saved_(settings.accomp_on_speakers) {
    settings.accomp_on_speakers = accomp_on_speakers_of_take();
  }
  ~TakeSetting() { settings.accomp_on_speakers = saved_; }
  TakeSetting(const TakeSetting&) = delete;
  TakeSetting& operator=(const TakeSetting&) = delete;

 private:
  int saved_;
};

template <class Pass>
TIMED_PASS timed(Pass pass) {
  const auto start = std::chrono::steady_clock::now();
  TIMED_PASS t;
  t.done = pass();
  t.secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

TIMED_PASS timed_alignment() {
  return timed([] { return align_take(); });
}

TIMED_PASS timed_follow() {
  return timed([] {
    follow_take();
    return true;
  });
}

// What the oracle's job on the background worker renders.
struct ORACLE_JOB {
  ORCHESTRA_SOURCE source;
  float take_secs = 0;
};

ORACLE_JOB oracle_job;

int render_oracle_job() {
  return oracle_render_48o(take_file("48o"), take.range.start, take.range.end, oracle_job.take_secs) ? 0 : 1;
}

}  // namespace

bool open_recorded_take(const TAKE_REQUEST& request, OPENED_TAKE* opened, std::string* failure) {
  PIECE_LOAD load = request.piece;
  load.listening = true;
  if (!load_piece(load, failure)) return false;
  if (score.num_solo == 0) return fail(failure, "the piece has no solo notes to follow");
  std::string error;
  const double secs = read_listening_take(request.take, &error);
  if (secs < 0) return fail(failure, error);
  RAT start, end;
  recorded_range(&start, &end);
  if (!position(request.from, &start, failure) || !position(request.to, &end, failure)) return false;
  if (!prepare_range(start, end)) return fail(failure, "no solo notes in the range");
  opened->name = request.take;
  opened->secs = secs;
  return true;
}

bool follow_recorded_take(const TAKE_REQUEST& request, FOLLOW_REPORT* report, std::string* failure) {
  if (!open_recorded_take(request, &report->take, failure)) return false;
  {
    TakeSetting heard_as_recorded;
    report->alignment = timed_alignment();
    report->follow = timed_follow();
  }
  for (int n = follower.first_note; n <= follower.last_note; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    FOLLOWED_NOTE_STATE::Kind kind = note.heard ? FOLLOWED_NOTE_STATE::HEARD : FOLLOWED_NOTE_STATE::MISSED;
    if (note.detect_token == 0 && note.detect_lag == 0 && !note.heard) kind = FOLLOWED_NOTE_STATE::NOT_REACHED;
    report->heard += note.heard ? 1 : 0;
    report->notes.push_back({kind, n, note.name, note.online_onset_secs, note.detect_lag, note.detect_clock,
                             note.onset_secs, note.onset_std_secs});
  }
  return true;
}

bool align_recorded_take(const TAKE_REQUEST& request, ALIGN_REPORT* report, std::string* failure) {
  if (!open_recorded_take(request, &report->take, failure)) return false;
  {
    TakeSetting heard_as_recorded;
    report->alignment = timed_alignment();
    if (report->alignment.done) write_parse();
  }
  if (!report->alignment.done) return fail(failure, "Couldn't match audio to score");
  report->first_note = follower.first_note;
  report->last_note = follower.last_note;
  report->times_path = take_file("times");
  return true;
}

bool evaluate_recorded_take(const TAKE_REQUEST& request, const std::string& truth_path,
                            const std::string& column, EVALUATE_REPORT* report, std::string* failure) {
  if (!open_recorded_take(request, &report->take, failure)) return false;
  const std::string path = truth_path.empty() ? take_file("truth") : truth_path;
  const TRUE_ONSETS truth = read_true_onsets(path, column);
  int with_truth = 0;
  for (int n = follower.first_note; n <= follower.last_note; ++n) with_truth += truth.count(score.solo[n].name);
  if (with_truth == 0) return fail(failure, "no solo note of the range has a true onset in " + path);
  {
    TakeSetting heard_as_recorded;
    report->alignment = timed_alignment();
    timed_follow();
  }
  report->errors = follower_errors(truth, follower.first_note, follower.last_note, report->alignment.done);
  report->range_notes = follower.last_note - follower.first_note + 1;
  return true;
}

bool render_oracle_of_take(const TAKE_REQUEST& request, void (*between)(), ORACLE_REPORT* report,
                           std::string* failure) {
  TAKE_REQUEST load = request;
  load.piece.prediction = load.piece.orchestra = true;
  if (!open_recorded_take(load, &report->take, failure)) return false;
  if (!path_exists(take_file("atm")))
    return fail(failure, "take " + report->take.name + " has no alignment; run tembrook-cli align first");
  set_accomp_range(take.range.start, take.range.end);
  oracle_targets(take_file("atm").c_str(), rate_control.first_accomp, rate_control.last_accomp);

  vocoder_init();
  oracle_job.source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&oracle_job.source);
  oracle_job.take_secs = static_cast<float>(report->take.secs);
  report->written = take_file("48o");
  if (!background_run(render_oracle_job) || background_wait(between) != 0)
    return fail(failure, "couldn't write " + report->written);
  return true;
}

double oracle_progress() { return rate_control.progress.load(); }
