// The orchestra recording aligned to its notes, on the corpus chorales:
// accomp.flac against tracks 2-4 of score.mid, each accompaniment onset
// against its true time (the median of its voices' audio_sec_gt), pooled
// over the pieces, beside the trivial alignment that stretches the score
// so its first and last onsets land on theirs. Then Google Benchmark times
// one piece (real time over the recording's length).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/orchestra/api.h"
#include "tests/support/corpus.h"
#include "engine/import/audio_import.h"
#include "engine/import/midi_file.h"

namespace {

// Reads processor time for the whole process, every thread included, in seconds, so
// report_accuracy can set it beside the wall clock.
double cpu_secs() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + 1e-9 * t.tv_nsec;
}

// One chorale as the alignment sees it: the notes of MIDI tracks 2 to 4 in score seconds, the
// accompaniment recording as 48 kHz mono floats, and the true audio time of each accompaniment
// onset.
struct PIECE_CASE {
  std::string name;
  std::vector<ORCHESTRA_NOTE> notes;
  std::vector<float> audio;
  std::map<double, double> truth;  // score seconds -> true audio seconds
};

// Takes its copy by value so the sort leaves the caller's order alone; empty gives NaN, and an
// even count averages the middle two, so {1, 3, 5, 7} gives 4.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? NAN : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

PIECE_CASE load_piece(const std::filesystem::path& dir) {
  PIECE_CASE p;
  p.name = dir.filename().string();
  MIDI_FILE midi = read_midi_file((dir / "score.mid").string());
  for (const MIDI_NOTE& n : midi.notes)
    if (n.track >= 2 && n.track <= 4)
      p.notes.push_back({midi_tick_seconds(midi, n.on_tick), midi_tick_seconds(midi, n.off_tick), n.pitch});
  p.audio = read_audio_48k_mono((dir / "accomp.flac").string());
  std::map<double, std::vector<double>> voices;
  for (const NoteRow& r : read_note_rows((dir / "notes.tsv").string())) {
    // The violin is the solo part, and rows without a ground-truth time give nothing to score
    // against.
    if (r.part == "violin" || r.audio_sec_gt.empty()) continue;
    double s = std::stod(r.score_sec);
    // Score times within 5 ms of a key already present join that key, so the voices of one chord
    // pool under one onset: 2.000 and 2.003 both land on 2.000.
    auto near = voices.lower_bound(s - 0.005);
    if (near != voices.end() && std::fabs(near->first - s) < 0.005) s = near->first;
    voices[s].push_back(std::stod(r.audio_sec_gt));
  }
  // Each onset's truth is the median of its voices' times: 10.02, 10.05 and 10.11 give 10.05.
  for (auto& [s, v] : voices) p.truth[s] = median(v);
  return p;
}

// Loads once and keeps the pieces for the whole run, sorted by folder name so pieces()[0] is
// always the same chorale; with no corpus folder the list stays empty and later calls look again.
std::vector<PIECE_CASE>& pieces() {
  static std::vector<PIECE_CASE> all;
  if (all.empty()) {
    std::filesystem::path root = std::filesystem::path(corpus_dir()) / "bach10";
    if (!std::filesystem::is_directory(root)) return all;
    std::vector<std::filesystem::path> dirs;
    for (const auto& e : std::filesystem::directory_iterator(root)) dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    for (const auto& d : dirs) all.push_back(load_piece(d));
  }
  return all;
}

// Matches an aligned onset to a true one with the same 5 ms tolerance as load_piece; nullptr means
// the onset has no truth and is left out of the tally.
const double* truth_at(const PIECE_CASE& p, double score_secs) {
  auto it = p.truth.lower_bound(score_secs - 0.005);
  return it != p.truth.end() && std::fabs(it->first - score_secs) < 0.005 ? &it->second : nullptr;
}

// errors_ms holds absolute errors and signed_ms aligned minus true; the baseline fills only
// errors_ms, so its signed median prints as NaN.
struct TALLY {
  std::vector<double> errors_ms;
  std::vector<double> signed_ms;
  void line(const char* what) const {
    // Percentage of errors at or under `ms`; the max with 1 keeps an empty tally from dividing by
    // zero, so it reads 0.
    auto within = [&](double ms) {
      return 100.0 * std::count_if(errors_ms.begin(), errors_ms.end(), [&](double e) { return e <= ms; }) /
             std::max<size_t>(1, errors_ms.size());
    };
    std::printf("%-28s onsets=%zu median_ms=%.1f signed_median_ms=%+.1f within50=%.1f within100=%.1f max_ms=%.0f\n",
                what, errors_ms.size(), median(errors_ms), median(signed_ms), within(50), within(100),
                errors_ms.empty() ? 0 : *std::max_element(errors_ms.begin(), errors_ms.end()));
  }
};

void report_accuracy() {
  TALLY aligned_all, baseline_all;
  double audio_secs = 0, work_secs = 0, cpu_work_secs = 0;
  for (const PIECE_CASE& p : pieces()) {
    // The clocks bracket only align_orchestra, so loading and tallying stay out of the speed
    // figure.
    auto start = std::chrono::steady_clock::now();
    double cpu_start = cpu_secs();
    ORCHESTRA_ALIGNMENT a = align_orchestra(p.notes, p.audio.data(), p.audio.size(), 48000);
    work_secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu_work_secs += cpu_secs() - cpu_start;
    audio_secs += a.recording_secs;
    TALLY aligned, baseline;
    const auto& first = *p.truth.begin();
    const auto& last = *p.truth.rbegin();
    for (const ALIGNED_ONSET& o : a.onsets) {
      const double* t = truth_at(p, o.score_secs);
      if (!t) continue;
      aligned.errors_ms.push_back(1000 * std::fabs(o.audio_secs - *t));
      aligned.signed_ms.push_back(1000 * (o.audio_secs - *t));
      // Setting SHOW_ERRORS lists each onset more than 50 ms off, with its sureness.
      if (std::getenv("SHOW_ERRORS") && std::fabs(o.audio_secs - *t) > 0.05)
        std::printf("    score %.3f: aligned %.3f true %.3f error %+.0f ms sureness %.2f%s\n", o.score_secs,
                    o.audio_secs, *t, 1000 * (o.audio_secs - *t), o.sureness, o.aligned ? "" : " (between)");
      // The baseline maps score time linearly between the first and last true onsets: with (0 s,
      // 1.0 s) and (60 s, 121.0 s), score 30 s lands at 61.0 s.
      double stretched = first.second + (o.score_secs - first.first) * (last.second - first.second) /
                                            (last.first - first.first);
      baseline.errors_ms.push_back(1000 * std::fabs(stretched - *t));
    }
    std::printf("%s: match_cost=%.2f sureness=%.2f%s\n", p.name.c_str(), a.match_cost, a.sureness,
                a.problem == ALIGNMENT_PROBLEM::none ? "" : " (refused)");
    aligned.line("  aligned");
    baseline.line("  first and last stretched");
    // Per-piece errors are concatenated, so the pooled figures weight each piece by its number of
    // matched onsets.
    aligned_all.errors_ms.insert(aligned_all.errors_ms.end(), aligned.errors_ms.begin(), aligned.errors_ms.end());
    aligned_all.signed_ms.insert(aligned_all.signed_ms.end(), aligned.signed_ms.begin(), aligned.signed_ms.end());
    baseline_all.errors_ms.insert(baseline_all.errors_ms.end(), baseline.errors_ms.begin(),
                                  baseline.errors_ms.end());
  }
  std::printf("pooled over %zu pieces:\n", pieces().size());
  aligned_all.line("  aligned");
  baseline_all.line("  first and last stretched");
  // Processor time as well: on a shared machine the wall clock measures
  // the neighbours too.
  std::printf("  speed: %.0f x real time (%.1f s of recording in %.2f s; %.2f s of processor time, %.0f x)\n",
              audio_secs / work_secs, audio_secs, work_secs, cpu_work_secs, audio_secs / cpu_work_secs);
  // A recording of another piece must be refused.
  if (pieces().size() >= 2) {
    // Each piece's notes go against the next piece's recording, the last wrapping to the first; an
    // alignment that comes back without a problem is printed as TAKEN.
    for (size_t i = 0; i < pieces().size(); ++i) {
      const PIECE_CASE& score = pieces()[i];
      const PIECE_CASE& other = pieces()[(i + 1) % pieces().size()];
      ORCHESTRA_ALIGNMENT a = align_orchestra(score.notes, other.audio.data(), other.audio.size(), 48000);
      std::printf("  %s's notes against %s's recording: match_cost=%.2f sureness=%.2f%s\n", score.name.c_str(),
                  other.name.c_str(), a.match_cost, a.sureness, a.problem == ALIGNMENT_PROBLEM::none ? " (TAKEN)" : "");
    }
  }
  std::fflush(stdout);
}

void BM_AlignChorale(benchmark::State& state) {
  if (pieces().empty()) {
    state.SkipWithError("no corpus (set TEMBROOK_CORPUS)");
    return;
  }
  // Only the first chorale is timed; recording_secs lets the time per iteration be read against
  // real time.
  const PIECE_CASE& p = pieces()[0];
  for (auto _ : state) {
    ORCHESTRA_ALIGNMENT a = align_orchestra(p.notes, p.audio.data(), p.audio.size(), 48000);
    benchmark::DoNotOptimize(a.onsets.data());
  }
  state.counters["recording_secs"] = static_cast<double>(p.audio.size()) / 48000;
}
BENCHMARK(BM_AlignChorale)->Unit(benchmark::kMillisecond);

// A long movement: the chorale's notes and recording repeated to 40
// minutes, to show the warp's memory stays bounded.
void BM_AlignFortyMinutes(benchmark::State& state) {
  if (pieces().empty()) {
    state.SkipWithError("no corpus (set TEMBROOK_CORPUS)");
    return;
  }
  const PIECE_CASE& p = pieces()[0];
  double notes_len = 0;
  for (const ORCHESTRA_NOTE& n : p.notes) notes_len = std::max(notes_len, n.end_secs);
  const double audio_len = static_cast<double>(p.audio.size()) / 48000;
  // Enough copies to pass 2400 s: a 60 s recording gives 40 copies.
  const int copies = static_cast<int>(std::ceil(2400 / audio_len));
  std::vector<ORCHESTRA_NOTE> notes;
  std::vector<float> audio;
  for (int c = 0; c < copies; ++c) {
    for (ORCHESTRA_NOTE n : p.notes) {
      // Each copy's notes move by the notes' length plus 1 s, and a second of silence follows each
      // copy of the recording.
      n.onset_secs += c * (notes_len + 1);
      n.end_secs += c * (notes_len + 1);
      notes.push_back(n);
    }
    audio.insert(audio.end(), p.audio.begin(), p.audio.end());
    audio.insert(audio.end(), 48000, 0.0f);
  }
  for (auto _ : state) {
    ORCHESTRA_ALIGNMENT a = align_orchestra(notes, audio.data(), audio.size(), 48000);
    benchmark::DoNotOptimize(a.onsets.data());
  }
  state.counters["recording_secs"] = static_cast<double>(audio.size()) / 48000;
}
BENCHMARK(BM_AlignFortyMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Benchmark flags are taken off argv first; the accuracy report prints before any timing runs.
  benchmark::Initialize(&argc, argv);
  report_accuracy();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
