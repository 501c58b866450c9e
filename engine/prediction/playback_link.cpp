/*
 * Resets the link to its own indices and forwards rate calls to functions a performance installs,
 * counting the calls when none are installed.
 */
#include "engine/prediction/playback_link.h"

PLAYBACK_LINK playback_link;

void playback_link_reset() {
  playback_link.cur_accomp = &playback_link.own_cur_accomp;
  playback_link.last_accomp = &playback_link.own_last_accomp;
  playback_link.set_rate = nullptr;
  playback_link.set_rate_to_one = nullptr;
  playback_link.own_cur_accomp = 0;
  // With cur 0 and last -1 the range is empty, so recalc finds no note due.
  playback_link.own_last_accomp = -1;
  playback_link.set_rate_calls = 0;
  playback_link.rate_one_calls = 0;
}

void call_set_rate() {
  if (playback_link.set_rate)
    playback_link.set_rate();
  else
    ++playback_link.set_rate_calls;
}

void call_set_rate_to_one() {
  if (playback_link.set_rate_to_one)
    playback_link.set_rate_to_one();
  else
    ++playback_link.rate_one_calls;
}
