// Real-time scheduling for the threads of a performance (decoder, playback,
// io), where the system grants it: directly (root, or within RLIMIT_RTPRIO,
// raising the soft limit to the hard one), else through rtkit on the system
// bus. A refusal is logged plainly and the thread runs on at normal
// priority.
#pragma once

// The audio callback above the threads that feed and follow it. JACK's
// clients already run at 5 or more and are left as they are.
constexpr int CALLBACK_PRIORITY = 5;
constexpr int DECODER_PRIORITY = 4;
constexpr int PLAYBACK_PRIORITY = 3;
constexpr int IO_PRIORITY = 2;

// For the calling thread; true when granted. `thread` names it in the log.
// A thread that already runs at real-time priority keeps it.
bool request_realtime(const char* thread, int priority);
// For another thread of this process by its Linux thread id: the audio
// API's own callback thread, which the engine does not start.
bool request_realtime_for(long thread_id, const char* thread, int priority);
