/*
 * Plays a recorded take on the sound card. take_player_start opens a read-ahead on the soloist
 * file, and on the orchestra file when one is named, then starts an output-only stream whose
 * callback is play_process. The callback copies samples out of fixed hops, swapping in new ones
 * from the read-aheads whenever hop_at reaches VOCODER_HOP, and publishes its count in `played`.
 * The waiting thread calls take_player_refill to keep the read-aheads filled and take_player_done
 * to learn when `played` has reached `length`.
 */
#include "platform/audio/take_player.h"

#include <sys/stat.h>

#include "engine/audio/stereo_mix.h"

namespace {

void play_process(void* user, const int16_t*, float* left, float* right, int n) {
  TAKE_PLAYER* p = static_cast<TAKE_PLAYER*>(user);
  const int64_t at = p->played.load(std::memory_order_relaxed);
  int i = 0;
  for (; i < n && at + i < p->length; ++i) {
    // hop_at starts at VOCODER_HOP, so the very first sample fetches a hop. A false return from
    // the soloist's read-ahead only counts one dry hop; the callback never waits for the disk.
    if (p->hop_at == VOCODER_HOP) {
      if (!solo_readahead_take(&p->solo, p->solo_hop)) p->dry.fetch_add(1, std::memory_order_relaxed);
      if (p->with_orchestra) solo_readahead_take(&p->orchestra, p->orchestra_hop);
      p->hop_at = 0;
    }
    const float solo = p->gain * p->solo_hop[p->hop_at];
    const STEREO s = p->with_orchestra ? stereo_mix(solo, p->gain * p->orchestra_hop[p->hop_at], p->mix)
                                       : mono_to_stereo(solo);
    left[i] = s.left;
    right[i] = s.right;
    ++p->hop_at;
  }
  // The release store pairs with the acquire load in take_player_done.
  p->played.store(at + i, std::memory_order_release);
}

}  // namespace

bool take_player_start(TAKE_PLAYER* p, const std::string& device, const std::string& solo_48k,
                       const std::string& orchestra_48o, const MIX_MODE& mix, float gain, std::string* why) {
  struct stat st {};
  if (stat(solo_48k.c_str(), &st) != 0 || !solo_readahead_open(&p->solo, solo_48k)) {
    *why = "couldn't read " + solo_48k;
    return false;
  }
  // Two bytes per soloist sample: a 96000-byte file gives a length of 48000.
  p->length = st.st_size / 2;
  p->with_orchestra = !orchestra_48o.empty();
  if (p->with_orchestra && !solo_readahead_open(&p->orchestra, orchestra_48o)) {
    // The soloist read-ahead is already open here, so it is closed before returning false.
    solo_readahead_close(&p->solo);
    *why = "couldn't read " + orchestra_48o;
    return false;
  }
  p->mix = mix;
  p->gain = gain;
  p->hop_at = VOCODER_HOP;
  p->played = 0;
  p->dry = 0;
  PA_STREAM_SETTINGS settings;
  settings.device = device;
  settings.inputs = 0;
  if (!pa_stream_open(&p->stream, settings, play_process, p) || !pa_stream_start(&p->stream)) {
    *why = p->stream.error;
    take_player_stop(p);
    return false;
  }
  return true;
}

void take_player_refill(TAKE_PLAYER* p) {
  solo_readahead_refill(&p->solo);
  if (p->with_orchestra) solo_readahead_refill(&p->orchestra);
}

bool take_player_done(const TAKE_PLAYER& p) { return p.played.load(std::memory_order_acquire) >= p.length; }

void take_player_stop(TAKE_PLAYER* p) {
  pa_stream_close(&p->stream);
  if (p->solo.file) solo_readahead_close(&p->solo);
  if (p->orchestra.file) solo_readahead_close(&p->orchestra);
}
