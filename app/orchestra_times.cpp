/*
 * Supports correcting the orchestra's note times by hand. open_orchestra_times turns each
 * accompaniment note into a SOLO_NOTE holding its recorded onset as a frame, its note-on pitches
 * and its hand flag. It also builds the recording's spectrogram by downsampling to 8 kHz and
 * taking a spectrum per token. orchestra_view_reset points a TAKE_VIEW straight at the notes
 * vector's storage, so that vector must not be resized while the view is in use.
 * orchestra_playback_open sets up clicks at the marker frames, and save_orchestra_times writes
 * back the moved times and flags, then the parse, then the model.
 */
#include "app/orchestra_times.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/orchestra_realign.h"
#include "app/take_playback.h"
#include "engine/audio/audio_format.h"
#include "engine/audio/audio_state.h"
#include "engine/audio/downsample.h"
#include "engine/core/clock.h"
#include "engine/core/settings.h"
#include "engine/core/stop.h"
#include "engine/listening/take_spectrum.h"
#include "engine/prediction/timing_ops.h"
#include "engine/score/note_times.h"
#include "engine/takes/accomp_files.h"
#include "engine/takes/take_state.h"

namespace {

// 48 kHz to 8 kHz is a factor of 6, so six times a token's samples make one token.
constexpr int BLOCK_48K = 6 * FRAME_SAMPLES;  // one token's worth at 48 kHz

// The recording at the listening's 8 kHz, through the soloist's own filter.
std::vector<int16_t> orchestra_8k() {
  const std::vector<int16_t>& in = audio.orchestra.samples;
  std::vector<int16_t> out;
  out.reserve(in.size() / 6 + FRAME_SAMPLES);
  auto d = std::make_unique<DOWNSAMPLER>();
  downsampler_init(d.get());
  int16_t token[FRAME_SAMPLES];
  // A tail shorter than a whole block is dropped. The block index goes to filtered_downsample with
  // each call.
  for (size_t at = 0, block = 0; at + BLOCK_48K <= in.size(); at += BLOCK_48K, ++block) {
    const int n = filtered_downsample(d.get(), in.data() + at, BLOCK_48K, static_cast<int>(block), token);
    out.insert(out.end(), token, token + n);
  }
  return out;
}

void spectrogram_of(const std::vector<int16_t>& s, SPECTROGRAM* out) {
  const int frames = static_cast<int>(s.size() / FRAME_SAMPLES);
  out->frames = frames;
  out->levels.assign(static_cast<size_t>(frames) * NUM_BINS, 0);
  int16_t loudest = 0;
  for (int16_t x : s) loudest = std::max<int16_t>(loudest, static_cast<int16_t>(std::abs(x)));
  out->max_sample = loudest / 65536.0f;
  std::vector<int16_t> window(WINDOW_SAMPLES, 0);
  float power[NUM_BINS];
  // The previous token and this one, as the follower frames a signal.
  auto spectrum = [&](int t) {
    for (int i = 0; i < WINDOW_SAMPLES; ++i) {
      // Each window begins one token before t; for t = 0 the samples before the start are zeros.
      const int64_t k = static_cast<int64_t>(t - 1) * FRAME_SAMPLES + i;
      window[i] = k >= 0 ? s[static_cast<size_t>(k)] : 0;
    }
    recording_frame_spectrum(window.data(), power);
  };
  // Twice through the spectra rather than keeping a movement's levels in
  // decibels (600 bytes a frame) to find the loudest.
  float top = 1e-12f;
  for (int t = 0; t < frames; ++t) {
    spectrum(t);
    for (float p : power) top = std::max(top, p);
  }
  // An orchestra fills the spectrum: 60 dB below its loudest bin is black,
  // so that its attacks stand out of the sustained sound.
  constexpr float RANGE_DB = 60.0f;
  const float top_db = 10.0f * std::log10(top);
  for (int t = 0; t < frames; ++t) {
    spectrum(t);
    uint8_t* level = &out->levels[static_cast<size_t>(t) * NUM_BINS];
    for (int k = 0; k < NUM_BINS; ++k) {
      // Maps top_db-60 to top_db onto 0 to 1, then onto 0 to 255. Example: a bin 30 dB below the
      // loudest gives 0.5, which becomes 128; 60 dB or more below gives 0.
      const float x = (10.0f * std::log10(power[k] + 1e-12f) - (top_db - RANGE_DB)) / RANGE_DB;
      level[k] = static_cast<uint8_t>(std::lround(255.0f * std::clamp(x, 0.0f, 1.0f)));
    }
  }
}

int32_t frame_of(float secs) { return static_cast<int32_t>(std::lround(secs_to_frames(secs))); }

}  // namespace

bool open_orchestra_times(ORCHESTRA_TIMES* out, std::string* failure) {
  if (score.num_accomp == 0) {
    *failure = "The piece has no accompaniment notes";
    return false;
  }
  if (audio.orchestra.form != ORCHESTRA_SAMPLED || audio.orchestra.samples.empty()) {
    *failure = "The piece has no orchestra recording (" + piece_path() + ".raw)";
    return false;
  }
  // Both vectors are assigned afresh, so anything opened before is discarded.
  out->notes.assign(static_cast<size_t>(score.num_accomp), SOLO_NOTE{});
  out->opened_frames.assign(static_cast<size_t>(score.num_accomp), 0);
  for (int k = 0; k < score.num_accomp; ++k) {
    const ACCOMP_NOTE& a = score.accomp[k];
    SOLO_NOTE& n = out->notes[static_cast<size_t>(k)];
    n.wholerat = a.wholerat;
    n.time = a.time;
    n.onset_secs = a.orchestra_time;
    n.frame = frame_of(a.orchestra_time);
    n.onset_frame = static_cast<float>(n.frame);
    n.fixed = a.orchestra_flag == ORCHESTRA_ONSET_BY_HAND;
    // Only note-ons with velocity above 0 count, up to MAX_SOUNDING_NOTES. The event range is
    // clipped to the score's events.
    for (int e = a.events; e < a.events + a.num_events && e < score.num_events; ++e) {
      const EVENT& ev = score.event[e];
      if (ev.status != 0x90 || ev.data2 == 0 || n.sounding.num >= MAX_SOUNDING_NOTES) continue;
      n.sounding.pitch[n.sounding.num] = ev.data1;
      n.sounding.velocity[n.sounding.num] = ev.data2;
      n.sounding.attacked[n.sounding.num] = 1;
      ++n.sounding.num;
    }
    // The frames as opened; on save these tell moved notes from untouched ones.
    out->opened_frames[static_cast<size_t>(k)] = n.frame;
  }
  spectrogram_of(orchestra_8k(), &out->spectrogram);
  return true;
}

void orchestra_view_reset(TAKE_VIEW* v, ORCHESTRA_TIMES* times) {
  *v = TAKE_VIEW{};
  v->notes = times->notes.data();
  v->own_notes = times->notes.data();
  v->num_notes = static_cast<int>(times->notes.size());
  v->first = 0;
  v->last = v->num_notes - 1;
  v->num_frames = times->spectrogram.frames;
  // A view counts as loaded only when the spectrogram has frames.
  v->take_loaded = v->num_frames > 0;
  v->current = -1;
}

void orchestra_playback_open(const TAKE_VIEW& v, int frame) {
  WINDOW_PLAYBACK& p = window_renderer.take;
  // All earlier playback state is cleared first.
  p = WINDOW_PLAYBACK{};
  p.kind = MIX_SOLO_MARKERS;
  p.pluck = settings.pluck_marker != 0;
  p.solo = audio.orchestra.samples;
  for (int n = v.first; n <= v.last && n < v.num_notes; ++n) {
    const SOLO_NOTE& note = v.notes[n];
    // Skips markers at frame 0 or before, and rests unless marker_mode is MARKERS_IN_REST.
    if (note.frame <= 0 || (note_is_rest(note) && v.marker_mode != MARKERS_IN_REST)) continue;
    p.marker_at.push_back(static_cast<int64_t>(note.frame) * FRAME_SAMPLES_48K);
    int pitch = 128;
    for (int k = 0; k < note.sounding.num; ++k) pitch = std::min(pitch, note.sounding.pitch[k]);
    // Clicks at the lowest sounding pitch, or 69 for a note that sounds nothing.
    p.marker_pitch.push_back(pitch < 128 ? pitch : 69);
  }
  // Markers moved past their neighbours' places still click in order, and
  // two onsets in one frame click once.
  std::vector<size_t> order(p.marker_at.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p.marker_at[a] < p.marker_at[b]; });
  std::vector<int64_t> at;
  std::vector<int> pitch;
  for (size_t i : order) {
    // Several onsets at one sample give a single click, with the pitch of the earliest in note
    // order.
    if (!at.empty() && at.back() == p.marker_at[i]) continue;
    at.push_back(p.marker_at[i]);
    pitch.push_back(p.marker_pitch[i]);
  }
  p.marker_at = std::move(at);
  p.marker_pitch = std::move(pitch);
  // Clamped to the recording, so a frame past its end starts playback at the end.
  p.position = std::clamp<int64_t>(static_cast<int64_t>(frame) * FRAME_SAMPLES_48K, 0,
                                   static_cast<int64_t>(p.solo.size()));
  while (p.next_marker < p.marker_at.size() && p.marker_at[p.next_marker] < p.position) ++p.next_marker;
  window_renderer.reached.store(p.position, std::memory_order_relaxed);
}

ORCHESTRA_TIMES_SAVED save_orchestra_times(const ORCHESTRA_TIMES& times, std::atomic<float>* progress) {
  ORCHESTRA_TIMES_SAVED saved;
  // The times must match the loaded score note for note.
  if (static_cast<int>(times.notes.size()) != score.num_accomp) {
    saved.failure = "The piece changed since its orchestra's note times were opened";
    return saved;
  }
  for (int k = 0; k < score.num_accomp; ++k) {
    const SOLO_NOTE& n = times.notes[static_cast<size_t>(k)];
    const bool moved = n.frame != times.opened_frames[static_cast<size_t>(k)];
    // An untouched note keeps its exact stored time. Rounding it through frames would shift it.
    const float secs = moved ? static_cast<float>(frames_to_secs(n.frame)) : score.accomp[k].orchestra_time;
    // Every note's flag is rewritten, so a note no longer fixed loses its hand flag.
    place_accomp_note(k, secs, n.fixed ? ORCHESTRA_ONSET_BY_HAND : 0);
    saved.onsets_moved += moved;
    saved.onsets_by_hand += n.fixed != 0;
  }
  if (!write_orchestra_parse()) {
    saved.failure = "Couldn't write the orchestra's note times in " + piece_path() + ".times";
    return saved;
  }
  try {
    saved.timing_model = train_accompaniment(progress).written;
  } catch (const Stop& stop) {
    // A Stop raised during training becomes the failure; the parse written before it stays on
    // disk.
    saved.failure = stop.what();
  }
  return saved;
}
