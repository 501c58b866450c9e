/*
 * Loads the ground-truth corpus for tests: it finds the corpus folder, parses a piece's
 * tab-separated note table into raw text rows and typed violin notes, and reduces audio to 16-bit
 * samples at 8 kHz. read_at_8k filters and decimates any rate that is a multiple of 8000 on its
 * own. read_soloist_8k instead feeds 48 kHz mono audio through the engine's downsampler, block by
 * block.
 */
#include "tests/support/corpus.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/audio/downsample.h"

std::string corpus_dir() {
  const char* env = std::getenv("TEMBROOK_CORPUS");
  // An empty variable counts as unset, so the compiled-in folder is used.
  return env && *env ? env : TEMBROOK_CORPUS;
}

std::vector<NoteRow> read_note_rows(const std::string& tsv_path, std::string* header) {
  std::ifstream in(tsv_path);
  std::string line;
  // The first line is the header and never becomes a row; an unreadable file gives no rows.
  std::getline(in, line);
  if (header) *header = line;
  std::vector<NoteRow> rows;
  while (std::getline(in, line)) {
    NoteRow r;
    r.line = line;
    std::stringstream fields(line);
    // Fields split on tabs in a fixed order; fields past the end of a short line stay empty.
    std::getline(fields, r.part, '\t');
    std::getline(fields, r.pitch, '\t');
    std::getline(fields, r.score_sec, '\t');
    std::getline(fields, r.audio_sec_tapped, '\t');
    std::getline(fields, r.audio_sec_gt, '\t');
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<CorpusNote> corpus_violin_notes(const std::string& tsv_path) {
  std::vector<CorpusNote> notes;
  for (const NoteRow& r : read_note_rows(tsv_path)) {
    if (r.part != "violin") continue;
    // std::stoi and std::stod throw on a non-numeric field. An empty ground-truth field becomes
    // -1.
    notes.push_back({std::stoi(r.pitch), std::stod(r.score_sec),
                     r.audio_sec_gt.empty() ? -1.0 : std::stod(r.audio_sec_gt)});
  }
  return notes;
}

std::vector<int16_t> read_at_8k(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<double> in(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_double(f, in.data(), info.frames);
  sf_close(f);
  // step is the decimation factor: 48000 Hz gives 6, and a rate below 8000 gives 0.
  const int taps = 121, half = taps / 2, step = info.samplerate / 8000;
  // The cutoff is in cycles per sample: 3600/48000 = 0.075.
  const double cutoff = 3600.0 / info.samplerate;
  std::vector<double> h(taps);
  for (int n = 0; n < taps; ++n) {
    double x = n - half;
    // At the centre tap the sinc's limit, 2·cutoff, avoids dividing by zero. The cosine term is a
    // Hamming window.
    double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
    h[n] = sinc * (0.54 - 0.46 * std::cos(2 * M_PI * n / (taps - 1)));
  }
  std::vector<int16_t> out;
  // The first and last 60 frames are skipped so the kernel never reads outside the buffer.
  for (sf_count_t i = half; i + half < info.frames; i += step) {
    double acc = 0;
    // Stepping by channels reads only the first channel of interleaved frames.
    for (int n = 0; n < taps; ++n) acc += h[n] * in[(i - half + n) * info.channels];
    out.push_back(static_cast<int16_t>(std::lround(std::clamp(acc, -1.0, 1.0) * 32767)));
  }
  return out;
}

std::vector<int16_t> read_soloist_8k(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f || info.samplerate != 48000 || info.channels != 1) {
    if (f) sf_close(f);
    return {};
  }
  std::vector<short> in(static_cast<size_t>(info.frames));
  // The buffer shrinks to the frames actually read.
  in.resize(static_cast<size_t>(sf_readf_short(f, in.data(), info.frames)));
  sf_close(f);
  DOWNSAMPLER d;
  downsampler_init(&d);
  // One sixth of the input, plus 256 samples of room.
  std::vector<int16_t> out(in.size() / 6 + 256);
  size_t written = 0;
  int block = 0;
  // Input is fed in whole 1536-sample blocks, with the block index passed along, and any tail
  // shorter than a block is dropped.
  for (size_t i = 0; i + 1536 <= in.size(); i += 1536, ++block)
    written += filtered_downsample(&d, in.data() + i, 1536, block, out.data() + written);
  out.resize(written);
  return out;
}
