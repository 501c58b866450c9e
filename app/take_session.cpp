/*
 * Connects the window to the take held in the engine's globals. open_take reads the take and
 * prepares its range. The frame count and the spectrogram read the 8 kHz soloist in
 * audio.recording, and the two jobs wrap alignment and export for the background worker. The other
 * calls only describe a take after open_take has succeeded for it.
 */
#include "app/take_session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/audio/audio_state.h"
#include "engine/audio/take_audio.h"
#include "engine/audio/wav_export.h"
#include "engine/core/log.h"
#include "engine/core/names.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/listening/alignment.h"
#include "engine/listening/follower.h"
#include "engine/listening/graph.h"
#include "engine/listening/listening_take.h"
#include "engine/listening/signals.h"
#include "engine/listening/take_spectrum.h"
#include "engine/score/note_times.h"
#include "engine/score/score_model.h"
#include "engine/takes/parse_files.h"
#include "engine/takes/take_files.h"
#include "engine/takes/take_state.h"

bool open_take(const std::string& name, std::string* note) {
  // A score with no solo notes has nothing to open.
  if (score.num_solo == 0) return false;
  std::string error;
  if (read_listening_take(name, &error) < 0) {
    log_line("%s", error.c_str());
    return false;
  }
  RAT start, end;
  // note receives the message about a damaged alignment; the take then opens unaligned.
  recorded_range(&start, &end, note);
  return prepare_range(start, end);
}

int take_frames() { return std::max(0, audio.recording.frames); }

void take_spectrogram(SPECTROGRAM* out) {
  const int frames = std::max(0, audio.recording.frames);
  out->frames = frames;
  out->levels.assign(static_cast<size_t>(frames) * NUM_BINS, 0);
  out->max_sample = 0;
  const int64_t samples = static_cast<int64_t>(frames) * FRAME_SAMPLES;
  int16_t loudest = 0;
  // Finds the largest absolute sample over every frame of the soloist.
  for (int64_t i = 0; i < samples; ++i)
    loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(audio.recording.solo[i])));
  out->max_sample = loudest / 65536.0f;
  log_line("max audio level = %f", out->max_sample);
  // With no frames, levels is empty and max_sample is 0, which is still logged.
  if (frames == 0) return;

  std::vector<float> db(static_cast<size_t>(frames) * NUM_BINS);
  float top = -1e30f;
  float power[NUM_BINS];
  for (int t = 0; t < frames; ++t) {
    solo_token_spectrum(t, power);
    for (int k = 0; k < NUM_BINS; ++k) {
      // The 1e-12 floor keeps log10 finite for a silent bin (-120 dB).
      const float v = 10.0f * std::log10(power[k] + 1e-12f);
      db[static_cast<size_t>(t) * NUM_BINS + k] = v;
      top = std::max(top, v);
    }
  }
  // 80 dB below the loudest bin is black: a soloist over room noise.
  constexpr float RANGE_DB = 80.0f;
  for (size_t i = 0; i < db.size(); ++i) {
    // For example, with the loudest bin at -10 dB, a bin at -50 dB gives (-50 + 90) / 80 = 0.5,
    // which maps to level 128.
    const float x = (db[i] - (top - RANGE_DB)) / RANGE_DB;
    out->levels[i] = static_cast<uint8_t>(std::lround(255.0f * std::clamp(x, 0.0f, 1.0f)));
  }
}

void save_take_parse() { write_parse(); }

const std::atomic<float>* alignment_progress() { return &alignment.progress; }

int realign_job() {
  HeardAsRecorded heard_as_recorded;
  // The guard object lives through the whole align_take call and ends when the function returns.
  return align_take() ? 1 : 0;
}

int output_wave_job(const std::string& path, std::atomic<float>* progress, double* gain_db) {
  *progress = 0;
  return export_take_wav(take_folder(), take.name, path, settings.mix[1], progress, nullptr, gain_db) ? 1 : 0;
}
