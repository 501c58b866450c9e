// A stream on a JACK server through JACK's own library, behind the same
// PA_STREAM as PortAudio's.
//
// PortAudio's JACK host API cannot outlive its server: once the server is
// gone, stopping its stream waits ten minutes and terminating PortAudio
// aborts the process, so that no later server can be reached without a
// restart. A client of our own is opened for each stream and dropped with
// it; after a server vanished the next stream simply finds the new one.
// PortAudio is started with JACK out of its sight (pa_acquire).
//
// Real-time entry point: the process function (jack_process in the .cpp),
// which runs the stream's blocks: no allocation, no locks, no disk.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/pa_stream.h"

// PortAudio's name for JACK's devices: "JACK Audio Connection Kit: CLIENT".
constexpr const char* JACK_HOST_NAME = "JACK Audio Connection Kit";

// Whether `device` names a JACK client.
bool is_jack_device(const std::string& device);

// Every client of the running server (JACK_DEFAULT_SERVER, else the
// default) that can be recorded from (one output port) and played to (two
// input ports), as devices; none when no server runs.
std::vector<std::string> jack_devices();

// As pa_stream_open, pa_stream_start, pa_stream_alive and pa_stream_close
// for a JACK device. The server's period is the block size.
bool jack_stream_open(PA_STREAM* s, const PA_STREAM_SETTINGS& settings);
bool jack_stream_start(PA_STREAM* s);
bool jack_stream_alive(PA_STREAM* s);
void jack_stream_close(PA_STREAM* s);
