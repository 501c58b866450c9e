// The input meter as a line of text, and the wait for the user's stop.
#pragma once

#include <string>

// "input [########----] green": loudness from full scale (left) to silence,
// with the indicator's colour (red: clipping; olive: loud; green: clean).
std::string meter_bar(float level);

// Ctrl+C, or Enter on a terminal, since watch_for_stop() began.
void watch_for_stop();
bool stop_asked();
void stop_watch_end();
