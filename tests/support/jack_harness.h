// A JACK server of the test's own and a small client in it, so that the
// live path runs end to end on a real audio API without a sound card.
//
// The server is `jackd -d dummy -r 48000 -p PERIOD` under a name no running
// test uses; it is waited for, and stopped by its process id. Commands run
// while it lives find it through JACK_DEFAULT_SERVER.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

class JackServer {
 public:
  JackServer() = default;
  ~JackServer();
  // False with why when jackd is missing or does not come up in 10 s.
  bool start(int period, std::string* why);
  // The server vanishing under its clients.
  void kill_now();
  // After kill_now(): a new server of the same name and period, as a
  // musician starts it again.
  bool restart(std::string* why);
  const std::string& name() const { return name_; }
  // Cycles in which the server found `client` not finished, from its log;
  // with an empty name, every late cycle (any client, or the driver).
  int late_cycles(const std::string& client) const;

 private:
  bool start_named(int period, std::string* why);
  void stop();
  pid_t pid_ = -1;
  int period_ = 0;
  int lock_fd_ = -1;  // holds the name
  std::string name_;
  std::string log_;
  std::string previous_default_;
  bool had_default_ = false;
};

// A client that plays a soloist's recording into Tembrook's input port and
// records Tembrook's two output ports.
class JackPlayer {
 public:
  JackPlayer() = default;
  ~JackPlayer();
  bool open(const std::string& server, std::string* why);
  // Waits (up to `timeout_ms`) for Tembrook's ports and connects them; the
  // recording starts playing in the next cycle.
  bool play_into_tembrook(const std::vector<int16_t>& solo, int timeout_ms);
  // Tembrook's first output into its own input (a cable from output to
  // input), once its ports exist.
  bool loop_tembrook(int timeout_ms);
  // Records Tembrook's outputs once they exist (a stream that only plays
  // has no input port).
  bool listen_to_tembrook(int timeout_ms);
  // Waits for Tembrook's stream to close (its ports gone).
  bool wait_for_tembrook_gone(int timeout_ms);
  void close();

  bool done_playing() const { return played_.load() >= static_cast<int64_t>(solo_.size()); }
  // Xruns anywhere in the server since the recording began to play.
  int64_t server_xruns() const { return xruns_.load(); }
  // What Tembrook played, 48 kHz floats at full scale 1.0; read after close().
  const std::vector<float>& left() const { return left_; }
  const std::vector<float>& right() const { return right_; }

 private:
  static int process(uint32_t frames, void* arg);
  static int on_xrun(void* arg);
  bool wait_for_tembrook(int timeout_ms);

  jack_client_t* client_ = nullptr;
  jack_port_t* out_ = nullptr;
  jack_port_t* in_left_ = nullptr;
  jack_port_t* in_right_ = nullptr;
  std::vector<int16_t> solo_;
  std::atomic<bool> playing_{false};
  std::atomic<int64_t> played_{0};
  std::atomic<int64_t> xruns_{0};
  // Preallocated: the process callback only writes below `recorded_`.
  std::vector<float> left_, right_;
  std::atomic<int64_t> recorded_{0};
};
