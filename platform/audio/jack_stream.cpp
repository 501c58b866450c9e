/*
 * The JACK side of PA_STREAM. jack_devices lists each suitable client of a 48 kHz server, named
 * with JACK_HOST_NAME, ": " and the client's name. jack_stream_open connects a client, checks the
 * device and the rate, activates the client and registers one input and two outputs.
 * jack_stream_start connects those ports to the device's first ports and sets jack_running; from
 * then on, jack_process hands each period to pa_stream_run_block. jack_xrun and jack_shutdown only
 * set atomic flags, read by jack_process and jack_stream_alive. jack_stream_close clears
 * jack_running before letting the client go.
 */
#include "platform/audio/jack_stream.h"

#include <jack/jack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/log.h"

namespace {

const std::string PREFIX = std::string(JACK_HOST_NAME) + ": ";

void jack_to_log(const char* text) { log_line("jack: %s", text); }

jack_client_t* open_client(const char* name) {
  // JACK's library speaks to standard error unless told otherwise.
  jack_set_error_function(jack_to_log);
  jack_set_info_function(jack_to_log);
  jack_status_t status;
  // With JackNoStartServer, a missing server gives null instead of a server being started.
  return jack_client_open(name, JackNoStartServer, &status);
}

// The client of a port "client:port".
std::string client_of(const char* port) {
  const char* colon = std::strchr(port, ':');
  // A name with no colon is taken whole as the client.
  return colon ? std::string(port, colon) : std::string(port);
}

// The ports of `client` that are audio and `flags`, in the server's order.
std::vector<std::string> ports_of(jack_client_t* jack, const std::string& client, unsigned long flags) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(jack, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags);
  for (int i = 0; ports && ports[i]; ++i)
    if (client_of(ports[i]) == client) names.emplace_back(ports[i]);
  jack_free(ports);
  return names;
}

int jack_process(jack_nframes_t frames, void* arg) {
  PA_STREAM* s = static_cast<PA_STREAM*>(arg);
  // Open but not started: the ports may still be in the making, and
  // nothing plays yet.
  if (!s->jack_running.load(std::memory_order_acquire)) return 0;
  // A stream without an input port passes null as its input.
  const float* in = s->jack_in ? static_cast<const float*>(jack_port_get_buffer(s->jack_in, frames)) : nullptr;
  float* left = static_cast<float*>(jack_port_get_buffer(s->jack_out[0], frames));
  float* right = static_cast<float*>(jack_port_get_buffer(s->jack_out[1], frames));
  // The exchange consumes the flag, so each xrun is reported with one block only.
  const bool xrun = s->jack_xrun.exchange(false, std::memory_order_relaxed);
  pa_stream_run_block(s, in, left, right, frames, xrun, xrun);
  return 0;
}

int jack_xrun(void* arg) {
  static_cast<PA_STREAM*>(arg)->jack_xrun.store(true, std::memory_order_relaxed);
  return 0;
}

void jack_shutdown(jack_status_t, const char*, void* arg) {
  static_cast<PA_STREAM*>(arg)->jack_gone.store(true, std::memory_order_release);
}

int32_t port_latency(jack_client_t* jack, const std::string& port, jack_latency_callback_mode_t mode) {
  jack_port_t* p = jack_port_by_name(jack, port.c_str());
  if (!p) return 0;
  jack_latency_range_t range;
  jack_port_get_latency_range(p, mode, &range);
  // The minimum of the range is taken; a port that is not found counts as 0.
  return static_cast<int32_t>(range.min);
}

}  // namespace

bool is_jack_device(const std::string& device) { return device.compare(0, PREFIX.size(), PREFIX) == 0; }

std::vector<std::string> jack_devices() {
  std::vector<std::string> devices;
  jack_client_t* jack = open_client("tembrook-devices");
  if (!jack) return devices;
  std::vector<std::string> clients;
  const char** ports = jack_get_ports(jack, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0);
  for (int i = 0; ports && ports[i]; ++i) {
    const std::string client = client_of(ports[i]);
    if (std::find(clients.begin(), clients.end(), client) == clients.end()) clients.push_back(client);
  }
  jack_free(ports);
  // A server at another rate offers no devices at all.
  const bool rate_ok = jack_get_sample_rate(jack) == static_cast<jack_nframes_t>(DEVICE_RATE);
  // Clients whose names start with "tembrook" are skipped, which covers this program's own
  // clients. A device needs a client output port (our capture) and at least two client input ports
  // (our playback).
  for (const std::string& client : clients)
    if (rate_ok && client.compare(0, 8, "tembrook") != 0 && !ports_of(jack, client, JackPortIsOutput).empty() &&
        ports_of(jack, client, JackPortIsInput).size() >= 2)
      devices.push_back(PREFIX + client);
  jack_client_close(jack);
  return devices;
}

bool jack_stream_open(PA_STREAM* s, const PA_STREAM_SETTINGS& settings) {
  // The device name is the prefix followed by the client's name, as jack_devices builds it.
  const std::string client = settings.device.substr(PREFIX.size());
  jack_client_t* jack = open_client("tembrook");
  if (!jack) {
    s->error = "couldn't open " + settings.device + ": no JACK server is running";
    log_line("%s", s->error.c_str());
    return false;
  }
  const std::vector<std::string> capture = ports_of(jack, client, JackPortIsOutput);
  const std::vector<std::string> playback = ports_of(jack, client, JackPortIsInput);
  s->jack_gone = false;
  s->jack_xrun = false;
  s->jack_running = false;
  const char* why = nullptr;
  // A capture port is required only when the stream records.
  if ((settings.inputs > 0 && capture.empty()) || playback.size() < 2)
    why = "no such device on the JACK server";
  else if (jack_get_sample_rate(jack) != static_cast<jack_nframes_t>(DEVICE_RATE))
    why = "the JACK server does not run at 48000 Hz";
  else if (jack_set_process_callback(jack, jack_process, s) != 0 || jack_set_xrun_callback(jack, jack_xrun, s) != 0)
    why = "couldn't set its callbacks";
  jack_on_info_shutdown(jack, jack_shutdown, s);
  // Active before its ports exist, as PortAudio's client is: another client
  // that finds the ports can connect to them at once.
  if (!why && jack_activate(jack) != 0) why = "the JACK server refused the client";
  if (!why) {
    s->jack_in = settings.inputs > 0
                     ? jack_port_register(jack, "in_0", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0)
                     : nullptr;
    s->jack_out[0] = jack_port_register(jack, "out_0", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    s->jack_out[1] = jack_port_register(jack, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if ((settings.inputs > 0 && !s->jack_in) || !s->jack_out[0] || !s->jack_out[1]) why = "couldn't make its ports";
  }
  if (why) {
    s->error = "couldn't open " + settings.device + ": " + why;
    log_line("%s", s->error.c_str());
    jack_client_close(jack);
    // The port pointers are cleared, so nothing keeps referring to the closed client's ports.
    s->jack_in = s->jack_out[0] = s->jack_out[1] = nullptr;
    return false;
  }
  s->jack_client = jack;
  s->jack_device = client;
  // As PortAudio counts them: the device's ports' latency but the one
  // period every client has (a loop from our output to our input comes
  // back one period later).
  const int32_t period = static_cast<int32_t>(jack_get_buffer_size(jack));
  // A capture latency of 1280 with a period of 256 gives 1024; a result below 0 becomes 0.
  s->input_latency = settings.inputs > 0 ? std::max(0, port_latency(jack, capture[0], JackCaptureLatency) - period) : 0;
  s->output_latency = std::max(0, port_latency(jack, playback[0], JackPlaybackLatency) - period);
  log_line("audio device %s open: %d in, %d out, %u Hz, %u frames a period, latency in %d out %d samples",
           settings.device.c_str(), settings.inputs, 2, jack_get_sample_rate(jack), jack_get_buffer_size(jack),
           s->input_latency, s->output_latency);
  return true;
}

bool jack_stream_start(PA_STREAM* s) {
  jack_client_t* jack = s->jack_client;
  // Connected once running, as PortAudio does: to the device's first ports.
  const std::vector<std::string> capture = ports_of(jack, s->jack_device, JackPortIsOutput);
  const std::vector<std::string> playback = ports_of(jack, s->jack_device, JackPortIsInput);
  // Missing ports or a refused connection stop at the first failure, and connections already made
  // are left in place.
  bool connected = playback.size() >= 2 && (!s->jack_in || !capture.empty());
  if (connected && s->jack_in) connected = jack_connect(jack, capture[0].c_str(), jack_port_name(s->jack_in)) == 0;
  for (int c = 0; connected && c < 2; ++c)
    connected = jack_connect(jack, jack_port_name(s->jack_out[c]), playback[c].c_str()) == 0;
  if (!connected) {
    s->error = "couldn't start the audio device: its JACK ports would not connect";
    log_line("%s", s->error.c_str());
    return false;
  }
  // Stored with release after the connections are made; jack_process reads it with acquire before
  // touching the ports.
  s->jack_running.store(true, std::memory_order_release);
  return true;
}

bool jack_stream_alive(PA_STREAM* s) {
  if (s->jack_gone.load(std::memory_order_acquire)) {
    log_line("the JACK server has gone");
    return false;
  }
  return true;
}

void jack_stream_close(PA_STREAM* s) {
  jack_client_t* jack = s->jack_client;
  s->jack_client = nullptr;
  // Cleared first, so a process cycle that runs before deactivation returns at once and plays
  // nothing.
  s->jack_running.store(false, std::memory_order_release);
  if (!jack) return;
  // A client whose server is gone is only let go: JACK's library answers
  // for it at once, with an error.
  if (!s->jack_gone.load(std::memory_order_acquire)) jack_deactivate(jack);
  jack_client_close(jack);
  s->jack_in = s->jack_out[0] = s->jack_out[1] = nullptr;
}
