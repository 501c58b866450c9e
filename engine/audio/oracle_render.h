// The oracle rendering of a take: the accompaniment as it would have sounded
// had prediction known the take's real solo timing. The caller has set every
// accompaniment note's target time from the take's parse and gives the sink
// that writes the take's ".48o". Runs on the background worker; progress is
// in rate_control.progress.
#pragma once

#include <string>

#include "engine/audio/hop_sink.h"
#include "engine/score/rat.h"

// Renders take_secs of output for the range [start_pos, end_pos].
void oracle_render(RAT start_pos, RAT end_pos, float take_secs, HOP_SINK sink);

// The same into the take's ".48o" at `path`, written in blocks; the old file
// stays until the new one is whole. False (after "vcode couldn't open %s" or
// "output error in write_io_buff") when it cannot be created or written.
bool oracle_render_48o(const std::string& path, RAT start_pos, RAT end_pos, float take_secs);
