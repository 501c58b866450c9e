// A take played on the sound card: its soloist (".48k"), with the orchestra
// as it played (".48o") mixed in when asked, read ahead from the disk by the
// waiting thread so that the callback never waits for it.
//
// Real-time entry point: the process function in the .cpp (no allocation,
// no locks, no disk).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/audio/solo_readahead.h"
#include "engine/core/settings.h"
#include "platform/audio/pa_stream.h"

struct TAKE_PLAYER {
  PA_STREAM stream;
  SOLO_READAHEAD solo;
  SOLO_READAHEAD orchestra;
  bool with_orchestra = false;
  MIX_MODE mix{};
  float gain = 1;  // on the soloist and the orchestra, before the mix
  float solo_hop[1024] = {};
  float orchestra_hop[1024] = {};
  int hop_at = 1024;  // the next sample of the current hops
  int64_t length = 0;  // samples of the soloist
  std::atomic<int64_t> played{0};
  std::atomic<int64_t> dry{0};  // hops the read-ahead had not ready
};

// Opens the files and starts the device; false with why. `gain` scales
// both parts before they are mixed.
bool take_player_start(TAKE_PLAYER* p, const std::string& device, const std::string& solo_48k,
                       const std::string& orchestra_48o, const MIX_MODE& mix, float gain, std::string* why);
// The waiting thread's work: tops the read-ahead up.
void take_player_refill(TAKE_PLAYER* p);
bool take_player_done(const TAKE_PLAYER& p);
void take_player_stop(TAKE_PLAYER* p);
