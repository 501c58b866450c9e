/*
 * Renders the input level as a text bar and lets a long command poll for a stop. watch_for_stop
 * clears the flag and arms a SIGINT handler that sets it. stop_asked checks that flag and then a
 * terminal's stdin. stop_watch_end restores SIGINT's default action.
 */
#include "tools/cli/level_meter.h"

#include <sys/select.h>
#include <unistd.h>

#include <csignal>

#include "platform/audio/input_level.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
void on_interrupt(int) { interrupted = 1; }

}  // namespace

std::string meter_bar(float level) {
  constexpr int WIDTH = 24;
  // The meter runs 100 units from full scale to four decades below.
  const int filled = WIDTH - meter_position(level) * WIDTH / 100;
  std::string bar = "input [";
  for (int i = 0; i < WIDTH; ++i) bar += i < filled ? '#' : '-';
  bar += "] ";
  switch (indicator_of(level)) {
    case INDICATOR::RED: return bar + "red  ";
    case INDICATOR::OLIVE: return bar + "olive";
    case INDICATOR::GREEN: return bar + "green";
  }
  return bar;
}

void watch_for_stop() {
  interrupted = 0;
  std::signal(SIGINT, on_interrupt);
}

bool stop_asked() {
  if (interrupted) return true;
  if (!isatty(STDIN_FILENO)) return false;
  fd_set in;
  FD_ZERO(&in);
  FD_SET(STDIN_FILENO, &in);
  timeval none{0, 0};
  // A zero timeout makes select only peek, so the poll never blocks waiting for a key.
  if (select(STDIN_FILENO + 1, &in, nullptr, nullptr, &none) <= 0) return false;
  char c;
  // One character is consumed per call; anything but a newline is discarded and does not stop.
  return read(STDIN_FILENO, &c, 1) == 1 && c == '\n';
}

void stop_watch_end() { std::signal(SIGINT, SIG_DFL); }
