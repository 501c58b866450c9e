// Real-time scheduling for the threads of a performance (decoder, playback,
// io), where the system grants it: directly (root, or within RLIMIT_RTPRIO,
// raising the soft limit to the hard one), else through rtkit on the system
// bus. A refusal is logged plainly and the thread runs on at normal
// priority. The audio callback's own thread is the audio API's, above these.
#pragma once

// Priorities below the audio callback's (JACK's clients run at 5 and more
// by default, PortAudio's ALSA callback higher).
constexpr int DECODER_PRIORITY = 4;
constexpr int PLAYBACK_PRIORITY = 3;
constexpr int IO_PRIORITY = 2;

// For the calling thread; true when granted. `thread` names it in the log.
bool request_realtime(const char* thread, int priority);
