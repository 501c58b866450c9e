/*
 * Opens a recorded take for the score follower and runs its passes over it. open_recorded_take
 * loads the piece, reads the take's audio into the listening signals and narrows them to the
 * requested range. The follow, align, evaluate and oracle calls each open first, then work on the
 * global score, follower, take and rate-control state that opening leaves. A range starting inside
 * the take moves the signals' start forward, so pass times count from there, and `skipped_secs` is
 * added back to keep reports on the take's own clock.
 */
#include "app/take_analysis.h"

#include <algorithm>
#include <chrono>

#include "engine/audio/audio_state.h"
#include "engine/audio/oracle_render.h"
#include "engine/audio/orchestra_source.h"
#include "engine/audio/phase_vocoder.h"
#include "engine/audio/rate_control.h"
#include "engine/core/paths.h"
#include "engine/performance/background_worker.h"
#include "engine/listening/alignment.h"
#include "engine/listening/follower.h"
#include "engine/listening/listening_take.h"
#include "engine/listening/signals.h"
#include "engine/listening/tokens.h"
#include "engine/measure/true_onsets.h"
#include "engine/prediction/prediction.h"
#include "engine/score/positions.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_state.h"

namespace {

// Sets `failure` and returns false, for one-line error returns.
bool fail(std::string* failure, const std::string& why) {
  *failure = why;
  return false;
}

bool position(const std::string& text, RAT* out, std::string* failure) {
  // An empty text leaves `out` as it was, the take's own end of the range.
  if (text.empty()) return true;
  *out = pos_from_string(text.c_str());
  // A denominator above zero marks a position found in the score.
  if (out->den > 0) return true;
  return fail(failure, "no position " + text + " in the score");
}

std::string range_text(RAT start, RAT end) {
  return std::string(pos_string(start).c_str()) + " to " + pos_string(end).c_str();
}

// Listening starts `tokens` into the take's audio.
void skip_tokens(int64_t tokens) {
  // Works from the current signals, so each call moves the start further; a null reference stays
  // null.
  const LISTENING_SIGNALS whole = listening_signals;
  // Ten tokens move both buffers 10 × FRAME_SAMPLES samples on and shorten the count by as much.
  const int64_t samples = tokens * FRAME_SAMPLES;
  set_listening_signals(whole.solo + samples, whole.reference ? whole.reference + samples : nullptr,
                        whole.num_samples - samples);
}

// The take's audio begins at the start of the range it was recorded for;
// a range that starts later starts listening just before the take's
// alignment places its first note.
bool start_within_take(const std::string& name, RAT recorded_start, RAT start, double* skipped_secs,
                       std::string* failure) {
  // `first` becomes the first solo note at or after `start`.
  int first = 0;
  while (first < score.num_solo && rat_cmp(score.solo[first].wholerat, start) < 0) ++first;
  if (first == score.num_solo) return fail(failure, "no solo notes in the range");
  // A frame of 0 or less means the alignment has not placed the note.
  if (score.solo[first].frame <= 0)
    return fail(failure, "take " + name + " begins at " + pos_string(recorded_start).c_str() +
                             " and has no alignment to find " + pos_string(start).c_str() +
                             " in its audio: align it first (tembrook-cli align), or leave out --from");
  // A quarter of a second, and never more than half the note before it:
  // more of the notes before the range would be taken for its first.
  int64_t lead_tokens = static_cast<int64_t>(0.25 / frames_to_secs(1.0));
  // Capped at half the gap to the previous note when that note is aligned: if 0.25 s is 8 tokens
  // and the previous note lies 6 tokens earlier, listening starts 3 tokens before the first note.
  if (first > 0 && score.solo[first - 1].frame > 0)
    lead_tokens = std::min<int64_t>(lead_tokens, (score.solo[first].frame - score.solo[first - 1].frame) / 2);
  // Clamped at 0 for a first note placed nearer the take's start than the lead.
  const int64_t tokens = std::max<int64_t>(0, score.solo[first].frame - lead_tokens);
  skip_tokens(tokens);
  *skipped_secs = frames_to_secs(static_cast<double>(tokens));
  return true;
}

// A range that ends before the take's own stops listening where the
// take's alignment places the next note, so that the alignment does not
// stretch the range's last note over the notes after it. Without an
// alignment the audio runs on.
void end_within_take(RAT end, double skipped_secs) {
  // `next` becomes the first solo note strictly after `end`, so a note exactly at `end` stays in
  // the range.
  int next = 0;
  while (next < score.num_solo && rat_cmp(score.solo[next].wholerat, end) <= 0) ++next;
  // No later note, or an unaligned one, leaves the audio running to its end.
  if (next == score.num_solo || score.solo[next].frame <= 0) return;
  // Alignment frames count from the take's start, while the signals may already begin
  // `skipped_secs` later. Those seconds are turned back into tokens, rounded, and subtracted
  // before converting to samples.
  const int64_t samples = (score.solo[next].frame - static_cast<int64_t>(skipped_secs / frames_to_secs(1.0) + 0.5)) * FRAME_SAMPLES;
  // Only a cut strictly inside the current signals is applied.
  if (samples > 0 && samples < listening_signals.num_samples)
    set_listening_signals(listening_signals.solo, listening_signals.reference, samples);
}

template <class Pass>
TIMED_PASS timed(Pass pass) {
  // Elapsed time is measured on a steady clock, which system clock changes do not move.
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
    // The follow returns no success of its own, so it always counts as done.
    return true;
  });
}

// The orchestra the oracle renders from: the vocoder keeps a pointer to it.
ORCHESTRA_SOURCE oracle_source;

}  // namespace

bool open_recorded_take(const TAKE_REQUEST& request, OPENED_TAKE* opened, std::string* failure) {
  PIECE_LOAD load = request.piece;
  // Listening is always loaded, whatever the request asked.
  load.listening = true;
  if (!load_piece(load, failure)) return false;
  if (score.num_solo == 0) return fail(failure, "the piece has no solo notes to follow");
  std::string error;
  // A negative length marks a take that could not be read, with `error` saying why.
  const double secs = read_listening_take(request.take, &error);
  if (secs < 0) return fail(failure, error);
  RAT recorded_start, recorded_end;
  recorded_range(&recorded_start, &recorded_end);
  // The take's recorded range is the default; --from and --to replace either end.
  RAT start = recorded_start, end = recorded_end;
  if (!position(request.from, &start, failure) || !position(request.to, &end, failure)) return false;
  if (rat_cmp(start, end) > 0) return fail(failure, "the range " + range_text(start, end) + " ends before it starts");
  // The requested range must lie inside the recorded one: a take holding 1 to 20 cannot answer a
  // request for 5 to 25.
  if (rat_cmp(start, recorded_start) < 0 || rat_cmp(end, recorded_end) > 0)
    return fail(failure, "take " + request.take + " holds " + range_text(recorded_start, recorded_end) +
                             ", not all of " + range_text(start, end));
  // Reset first, so a take listened to from its start reports no skip.
  opened->skipped_secs = 0;
  opened->starts_later = rat_cmp(start, recorded_start) > 0;
  if (opened->starts_later &&
      !start_within_take(request.take, recorded_start, start, &opened->skipped_secs, failure))
    return false;
  // The end is cut after the start has moved, as end_within_take needs the skipped seconds to
  // place its cut in the shifted signals.
  if (rat_cmp(end, recorded_end) < 0) end_within_take(end, opened->skipped_secs);
  // prepare_range builds the range's graph; a false return is reported as a range without solo
  // notes.
  if (!prepare_range(start, end)) return fail(failure, "no solo notes in the range");
  opened->name = request.take;
  opened->secs = secs;
  return true;
}

bool follow_recorded_take(const TAKE_REQUEST& request, FOLLOW_REPORT* report, std::string* failure) {
  if (!open_recorded_take(request, &report->take, failure)) return false;
  {
    // HeardAsRecorded lives only while the passes run; the alignment runs first, giving the
    // aligned onsets the follow is compared with.
    HeardAsRecorded heard_as_recorded;
    report->alignment = timed_alignment();
    report->follow = timed_follow();
  }
  for (int n = follower.first_note; n <= follower.last_note; ++n) {
    const SOLO_NOTE& note = score.solo[n];
    FOLLOWED_NOTE_STATE::Kind kind = note.heard ? FOLLOWED_NOTE_STATE::HEARD : FOLLOWED_NOTE_STATE::MISSED;
    // A note not heard, with no detection token or lag, was never decided on, so it is NOT_REACHED
    // rather than MISSED.
    if (note.detect_token == 0 && note.detect_lag == 0 && !note.heard) kind = FOLLOWED_NOTE_STATE::NOT_REACHED;
    report->heard += note.heard ? 1 : 0;
    // On the take's clock, wherever listening began.
    const auto skipped = static_cast<float>(report->take.skipped_secs);
    report->notes.push_back({kind, n, note.name, note.online_onset_secs + skipped, note.detect_lag,
                             note.detect_clock + skipped, note.onset_secs + skipped, note.onset_std_secs});
  }
  return true;
}

bool align_recorded_take(const TAKE_REQUEST& request, ALIGN_REPORT* report, std::string* failure) {
  if (!open_recorded_take(request, &report->take, failure)) return false;
  // Refused for a range starting inside the take, since the parse written would count from the
  // skipped point.
  if (report->take.starts_later)
    return fail(failure, "a take's alignment begins where its audio begins; align the take whole (no --from)");
  {
    HeardAsRecorded heard_as_recorded;
    report->alignment = timed_alignment();
    // The parse is written only for a successful alignment, while HeardAsRecorded is still in
    // scope.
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
  // Not a damaged file: a take recorded here knows no true onsets until it is given them.
  if (truth_path.empty() && !path_exists(path))
    return fail(failure, "take " + report->take.name + " has no true onsets (no " + report->take.name +
                             ".truth): name a file of them (evaluate PIECE TAKE TRUTH), or import the "
                             "recording with them (import-take PIECE FILE --truth TRUTH)");
  // The truth's seconds are on the take's clock; they are shifted onto the clock of the listened
  // audio before any comparison.
  TRUE_ONSETS truth = read_true_onsets(path, column);
  // On the clock of the audio listened to.
  for (auto& [name, secs] : truth) secs -= report->take.skipped_secs;
  int with_truth = 0;
  // Counts the range's notes that have a truth entry; notes outside the range do not count.
  for (int n = follower.first_note; n <= follower.last_note; ++n) with_truth += truth.count(score.solo[n].name);
  if (with_truth == 0) return fail(failure, "no solo note of the range has a true onset in " + path);
  {
    HeardAsRecorded heard_as_recorded;
    report->alignment = timed_alignment();
    // The follow's timing is not reported; follower_errors reads the follower state it leaves.
    timed_follow();
  }
  report->errors = follower_errors(truth, follower.first_note, follower.last_note, report->alignment.done);
  // Back on the take's clock, matching the truth file.
  for (FOLLOWED_NOTE& n : report->errors.per_note) n.true_secs += report->take.skipped_secs;
  report->range_notes = follower.last_note - follower.first_note + 1;
  return true;
}

bool render_oracle_of_take(const TAKE_REQUEST& request, void (*between)(), ORACLE_REPORT* report,
                           std::string* failure) {
  TAKE_REQUEST load = request;
  // The oracle needs prediction and the orchestra besides listening.
  load.piece.prediction = load.piece.orchestra = true;
  if (!open_recorded_take(load, &report->take, failure)) return false;
  // Without the take's `.atm` alignment there are no targets to render to.
  if (!path_exists(take_file("atm")))
    return fail(failure, "take " + report->take.name + " has no alignment; run tembrook-cli align first");
  // `take.range` is the global take state that open_recorded_take set.
  set_accomp_range(take.range.start, take.range.end);
  oracle_targets(take_file("atm").c_str(), rate_control.first_accomp, rate_control.last_accomp);

  // The vocoder is initialised on each call before its source is set; the source sits at file
  // scope because the vocoder keeps a pointer to it.
  vocoder_init();
  oracle_source = orchestra_source_of(audio.orchestra);
  vocoder_set_source(&oracle_source);
  const float take_secs = static_cast<float>(report->take.secs);
  report->written = take_file("48o");
  const auto render = [take_secs] {
    // The render yields 0 on success, the value checked against 0 after waiting.
    return oracle_render_48o(take_file("48o"), take.range.start, take.range.end, take_secs) ? 0 : 1;
  };
  // `between` runs while waiting for the background render; a failed start or a non-zero result is
  // reported as an unwritten file.
  if (!background_run(render) || background_wait(between) != 0)
    return fail(failure, "couldn't write " + report->written);
  return true;
}

// Reads the rate control's atomic progress, so `between` can call it while the render runs.
double oracle_progress() { return rate_control.progress.load(); }
