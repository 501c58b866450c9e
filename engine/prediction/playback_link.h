// What prediction needs from playback rate control: the performance's
// current and last accompaniment notes, and set rate. A performance points
// it at rate control (connect_prediction_to_playback); unconnected, as in
// tools and tests, prediction keeps the indices here and records the calls.
//
// Real-time safe: plain loads, stores and calls.
#pragma once

#include <atomic>
#include <cstdint>

struct PLAYBACK_LINK {
  // The next accompaniment note not yet sounded, and the range's last.
  std::atomic<int32_t>* cur_accomp = &own_cur_accomp;
  int32_t* last_accomp = &own_last_accomp;
  // Turns the new finite target time of cur_accomp into a rate.
  void (*set_rate)() = nullptr;
  // No finite prediction: the orchestra plays on at rate 1.
  void (*set_rate_to_one)() = nullptr;

  std::atomic<int32_t> own_cur_accomp{0};
  int32_t own_last_accomp = -1;
  // Calls made while nothing was connected.
  int32_t set_rate_calls = 0;
  int32_t rate_one_calls = 0;
};

extern PLAYBACK_LINK playback_link;

void playback_link_reset();

// Through the link, or recorded.
void call_set_rate();
void call_set_rate_to_one();
