// Playing the open take from the window: the soloist alone, with a click
// or a pluck at each marked onset, or with the orchestra as it sounded,
// through the mix of that kind. The renderer is plain arithmetic over the
// take held in memory; the window's timer hands its blocks to the device.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "app/window_rules.h"

struct WINDOW_PLAYBACK {
  std::vector<int16_t> solo;       // 48 kHz
  std::vector<int16_t> orchestra;  // 48 kHz; empty: none
  std::vector<int64_t> marker_at;  // 48 kHz sample of each marked onset, in order
  std::vector<int> marker_pitch;   // its lowest attacked pitch, for plucks
  MIX_KIND kind = MIX_SOLO_SOLO;
  bool pluck = false;
  // The export's levelling of the recorded parts (take_level_gain).
  float gain = 1;
  int64_t position = 0;  // the next sample (the rendering thread's)
  size_t next_marker = 0;
  int64_t marker_start = -1;  // the sounding marker's first sample
  int marker_note_pitch = 69;
};
// The window's renderer: the take it plays, and how far rendering has
// reached for the window's thread to read.
struct WINDOW_RENDERER {
  WINDOW_PLAYBACK take;
  std::atomic<int64_t> reached{0};
};
extern WINDOW_RENDERER window_renderer;

// The gain that levels the recorded parts of playback in the mix of `kind`
// as the export levels its mix (peak at EXPORT_PEAK_DBFS, found over the
// whole take at the mix's unit volume, so that the Mix panel's volume still
// turns it down or up). The note markers keep their own level and the
// soloist is levelled to leave room for them. 1 for a silent take.
float take_level_gain(const WINDOW_PLAYBACK& p, const MIX_MODE& mix);

// Loads the take's soloist (its ".48k", else its 8 kHz ".raw" brought to
// 48 kHz), the orchestra when the mix has it (".48o", else ".ork"), and
// the markers of the range's notes; starts at `frame`. False when the
// soloist cannot be read.
bool window_playback_open(const TAKE_VIEW& v, int frame);

// Real-time: allocates nothing, takes no lock, touches no disk.
// The next n samples in the mix of `window_renderer.take.kind`; returns how many
// were left before the end (0 when it has ended).
int window_playback_render(float* left, float* right, int n);

// The analysis frame playback has reached.
int window_playback_frame();

// The device side of playing from the window: a stream on the window's
// sound card whose callback renders what is due; the window's timer asks
// whether it still plays (false once the take has ended or the device is
// gone). Without a sound card, opening fails.
bool take_playback_device_open();
bool take_playback_device_feed();
void take_playback_device_close();
