/*
 * Mixes a take's soloist and orchestra through the stereo mixer into one 16-bit stereo WAV, from
 * the 48 kHz pair or the 8 kHz pair. export_take_wav writes the header into an AtomicFile, so the
 * target appears only on commit. It then runs mix_blocks over the take once, or twice when
 * levelling: a peak pass whose result level_gain turns into a gain, a rewind, then a writing pass
 * of scaled samples. take_mix_peak makes the same peak pass over given files.
 */
#include "engine/audio/wav_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/audio_format.h"
#include "engine/audio/stereo_mix.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/read_file.h"

namespace {

// At 8 kHz, 32 frames are 8192 samples (1.024 s); at 48 kHz they are 49152.
constexpr int EXPORT_BLOCK_FRAMES = 32;  // analysis frames: about a second

void put_u32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put_u16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// What the system said about the last failure, for a message.
std::string reason() { return errno ? std::string(": ") + std::strerror(errno) : std::string(); }

// Closes on every path out.
struct InFile {
  FILE* f = nullptr;
  ~InFile() {
    if (f) std::fclose(f);
  }
};

}  // namespace

bool write_wav_header(FILE* f, int channels, int rate, int64_t frames) {
  uint32_t data_bytes = static_cast<uint32_t>(frames * channels * 2);
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own eight bytes: the 36 header bytes that follow
  // plus the data.
  put_u32(h + 4, data_bytes + 36);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  put_u32(h + 16, 16);
  put_u16(h + 20, 1);  // PCM
  put_u16(h + 22, static_cast<uint16_t>(channels));
  put_u32(h + 24, static_cast<uint32_t>(rate));
  put_u32(h + 28, static_cast<uint32_t>(channels * rate * 2));
  put_u16(h + 32, static_cast<uint16_t>(channels * 2));
  put_u16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put_u32(h + 40, data_bytes);
  return std::fwrite(h, 1, sizeof h, f) == sizeof h;
}

std::string export_gain_text(double gain_db, double peak_dbfs) {
  char text[80];
  // The tolerance catches a gain at the cap after rounding, so a take raised by the full 30 dB is
  // reported as nearly silent.
  if (gain_db >= EXPORT_MAX_GAIN_DB - 0.05)
    std::snprintf(text, sizeof text, "levelled %+.1f dB, the most it takes: a nearly silent take", gain_db);
  else
    std::snprintf(text, sizeof text, "levelled %+.1f dB to a peak of %.0f dBFS", gain_db, peak_dbfs);
  return text;
}

float level_gain(float peak, double peak_dbfs) {
  // Full scale in engine units is 0.5 (32767 / 65536 lies just below it), so -1 dBFS gives a
  // target near 0.4456.
  const float target = 32767.0f / 65536.0f * static_cast<float>(std::pow(10.0, peak_dbfs / 20));
  const float most = static_cast<float>(std::pow(10.0, EXPORT_MAX_GAIN_DB / 20));
  // A peak of 0 keeps the gain at 1; a peak of 0.25 gives about 1.78, under the cap of about 31.6.
  return peak > 0 ? std::min(most, target / peak) : 1.0f;
}

bool take_mix_peak(const std::string& solo_path, const std::string& orchestra_path, const MIX_MODE& mix,
                   float* peak) {
  InFile solo, orch;
  solo.f = open_to_read(solo_path.c_str(), "rb");
  if (!solo.f) return false;
  if (!orchestra_path.empty()) {
    orch.f = open_to_read(orchestra_path.c_str(), "rb");
    if (!orch.f) return false;
  }
  constexpr size_t BLOCK = 1 << 15;
  std::vector<int16_t> a(BLOCK), b(BLOCK);
  float loudest = 0;
  for (;;) {
    const size_t n = std::fread(a.data(), 2, BLOCK, solo.f);
    if (n == 0) break;
    // Only as many orchestra samples as the soloist block holds are read, and the ones it lacks
    // are zeroed, so a shorter orchestra is silence.
    const size_t got = orch.f ? std::fread(b.data(), 2, n, orch.f) : 0;
    std::fill(b.begin() + static_cast<long>(got), b.begin() + static_cast<long>(n), 0);
    for (size_t i = 0; i < n; ++i) {
      const STEREO s = orch.f ? stereo_mix(sample_to_float(a[i]), sample_to_float(b[i]), mix)
                              : mono_to_stereo(sample_to_float(a[i]));
      loudest = std::max({loudest, std::fabs(s.left), std::fabs(s.right)});
    }
  }
  *peak = loudest;
  // A read error on either file returns false even though *peak was set.
  return !std::ferror(solo.f) && !(orch.f && std::ferror(orch.f));
}

bool export_take_wav(const std::string& take_folder, const std::string& take_name,
                     const std::string& out_path, const MIX_MODE& mix,
                     std::atomic<float>* progress, std::string* failure, double* gain_db) {
  // Without a caller's string, messages land in this local, so no assignment below needs a null
  // check.
  std::string unused;
  std::string& why = failure ? *failure : unused;
  std::string base = take_folder + take_name;
  int rate;
  std::string solo_path, orch_path;
  // The 48 kHz pair is used only when both of its files exist; otherwise the 8 kHz pair must be
  // complete, or the export fails.
  if (path_exists(base + ".48k") && path_exists(base + ".48o")) {
    rate = DEVICE_RATE;
    solo_path = base + ".48k";
    orch_path = base + ".48o";
  } else if (path_exists(base + ".raw") && path_exists(base + ".ork")) {
    rate = ANALYSIS_RATE;
    solo_path = base + ".raw";
    orch_path = base + ".ork";
  } else {
    log_line("coulnd't create wav from %s %s", take_folder.c_str(), take_name.c_str());
    if (!path_exists(base + ".48k") && !path_exists(base + ".raw"))
      why = "no take " + take_name + " in " + take_folder;
    else
      why = "take " + take_name + " has its soloist but no orchestra (.48o or .ork)";
    return false;
  }
  log_line("sr = %d", rate);
  log_line("the output wave file is %s", out_path.c_str());

  InFile solo, orch;
  errno = 0;  // the checks above may leave one behind
  for (auto [file, path] : {std::pair{&solo, &solo_path}, std::pair{&orch, &orch_path}}) {
    file->f = open_to_read(path->c_str(), "rb");
    if (!file->f) {
      why = "couldn't open " + *path + reason();
      log_line("couldn't open %s", path->c_str());
      return false;
    }
  }
  AtomicFile out;
  if (!out.open(out_path, "wb")) {
    why = "couldn't write " + out_path + ": " + out.reason();
    log_line("couldn't open %s", out_path.c_str());
    log_line("couldn't write %s: %s", out_path.c_str(), out.reason());
    return false;
  }

  // Samples per analysis frame at the chosen rate: 256 at 8 kHz, and 48000 x 256 / 8000 = 1536 at
  // 48 kHz.
  const int frame_samples = rate * FRAME_SAMPLES / ANALYSIS_RATE;
  struct stat st;
  // A failed fstat counts as an empty soloist: the file gets a header and no data.
  int64_t solo_bytes = fstat(fileno(solo.f), &st) == 0 ? st.st_size : 0;
  // Only whole frames count: a 10000-byte ".raw" holds 19 frames of 512 bytes, so 4864 samples are
  // written and the last 272 bytes are dropped.
  int64_t frames = solo_bytes / (2 * frame_samples);
  int64_t total = frames * frame_samples;
  bool ok = write_wav_header(out.file(), 2, rate, total);
  int write_error = ok ? 0 : errno;

  // A second or so at a time: one read per source and one write per block.
  const int64_t block_samples = static_cast<int64_t>(EXPORT_BLOCK_FRAMES) * frame_samples;
  std::vector<int16_t> a(block_samples), b(block_samples), lr(2 * block_samples);
  // Each pass over the take: the mix of every block handed to `use`.
  auto mix_blocks = [&](auto use) {
    for (int64_t done = 0; done < total;) {
      const size_t n = static_cast<size_t>(std::min(block_samples, total - done));
      size_t got_solo = std::fread(a.data(), 2, n, solo.f);
      size_t got_orch = std::fread(b.data(), 2, n, orch.f);
      // A source shorter than total leaves the rest of its block as zeros.
      std::fill(a.begin() + static_cast<long>(got_solo), a.begin() + static_cast<long>(n), 0);
      std::fill(b.begin() + static_cast<long>(got_orch), b.begin() + static_cast<long>(n), 0);
      // A pass that returns false, as the writing pass does after a failed write, ends the loop.
      if (!use(n)) return;
      done += static_cast<int64_t>(n);
    }
  };
  const bool normalise = gain_db != nullptr;
  // Progress: half for finding the peak, half for writing, when normalising.
  auto report = [&](float part) {
    // With levelling the writing pass fills the second half: 40% written shows as 0.7.
    if (progress) progress->store(normalise ? 0.5f + part / 2 : part, std::memory_order_relaxed);
  };
  if (progress) progress->store(0, std::memory_order_relaxed);
  float gain = 1;
  if (normalise) {
    float peak = 0;  // in the mixer's units, where full scale is 0.5
    int64_t seen = 0;
    mix_blocks([&](size_t n) {
      for (size_t i = 0; i < n; ++i) {
        const STEREO s = stereo_mix(sample_to_float(a[i]), sample_to_float(b[i]), mix);
        peak = std::max({peak, std::fabs(s.left), std::fabs(s.right)});
      }
      seen += static_cast<int64_t>(n);
      // The peak pass fills the first half, 0 to 0.5, without going through report.
      if (progress) progress->store(0.5f * seen / total, std::memory_order_relaxed);
      return true;
    });
    gain = level_gain(peak);
    *gain_db = 20 * std::log10(gain);
    // Doubling the peak turns engine units into a fraction of full scale, so a peak of 0.25 logs
    // about -6.0 dBFS; silence logs -999.
    log_line("export gain %+.1f dB (peak was %.1f dBFS)", *gain_db, peak > 0 ? 20 * std::log10(peak * 2) : -999.0);
    // Both sources are rewound so that the writing pass reads the take from its start.
    ok = std::fseek(solo.f, 0, SEEK_SET) == 0 && std::fseek(orch.f, 0, SEEK_SET) == 0;
    if (!ok) write_error = errno;
  }
  int64_t written = 0;
  if (ok)
    mix_blocks([&](size_t n) {
      for (size_t i = 0; i < n; ++i) {
        STEREO s = stereo_mix(sample_to_float(a[i]), sample_to_float(b[i]), mix);
        lr[2 * i] = float_to_sample(s.left * gain);
        lr[2 * i + 1] = float_to_sample(s.right * gain);
      }
      ok = std::fwrite(lr.data(), 2, 2 * n, out.file()) == 2 * n;
      if (!ok) write_error = errno;
      written += static_cast<int64_t>(n);
      report(static_cast<float>(written) / total);
      return ok;
    });
  // Without a commit, the AtomicFile's destructor removes the temporary, so a failed export leaves
  // any earlier file at out_path as it was.
  if (!ok || !out.commit()) {
    // The errno saved at the failing write is preferred; otherwise the AtomicFile's first error is
    // reported.
    why = "couldn't write " + out_path + ": " + (write_error ? std::strerror(write_error) : out.reason());
    log_line("couldn't write %s: %s", out_path.c_str(), write_error ? std::strerror(write_error) : out.reason());
    return false;
  }
  if (progress) progress->store(1, std::memory_order_relaxed);
  return true;
}
