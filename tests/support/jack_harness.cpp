#include "tests/support/jack_harness.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

void quiet(const char*) {}

bool wait_for_exit(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

jack_client_t* open_client(const char* client, const std::string& server) {
  jack_status_t status;
  return jack_client_open(client, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                          server.c_str());
}

}  // namespace

JackServer::~JackServer() { stop(); }

// JACK keeps at most eight servers in its registry, and a server that was
// killed stays there until one of the same name starts: the tests share
// eight names, each held by one test at a time through a lock file, so that
// killed servers' places are reused and no two tests meet on one server.
bool JackServer::start(int period, std::string* why) {
  jack_set_error_function(quiet);
  jack_set_info_function(quiet);
  *why = "all eight test server names are in use";
  for (int k = 0; k < 8; ++k) {
    const std::string lock = (std::filesystem::temp_directory_path() / ("tembrook-jack-test-" + std::to_string(k) + ".lock")).string();
    lock_fd_ = open(lock.c_str(), O_CREAT | O_RDWR, 0666);
    if (lock_fd_ < 0) continue;
    if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(lock_fd_);
      lock_fd_ = -1;
      continue;
    }
    name_ = "tembrook-test-" + std::to_string(k);
    if (start_named(period, why)) return true;
    ::close(lock_fd_);
    lock_fd_ = -1;
    if (why->find("already active") == std::string::npos) return false;
  }
  name_.clear();
  return false;
}

bool JackServer::start_named(int period, std::string* why) {
  period_ = period;
  const std::string frames = std::to_string(period);
  log_ = (std::filesystem::temp_directory_path() / (name_ + "-" + std::to_string(getpid()) + ".log")).string();
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // A test that crashes or is killed takes its server along: a server left
    // running holds its name, and eight such names starve every later test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    execlp("jackd", "jackd", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", frames.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) {
    *why = "couldn't fork for jackd";
    return false;
  }
  for (int waited = 0; waited < 10000; waited += 50) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      std::ifstream log(log_);
      const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
      *why = "jackd ended at once (is jackd2 installed?): " + said.substr(said.size() > 600 ? said.size() - 600 : 0);
      std::remove(log_.c_str());
      return false;
    }
    if (jack_client_t* probe = open_client("probe", name_)) {
      jack_client_close(probe);
      const char* previous = std::getenv("JACK_DEFAULT_SERVER");
      had_default_ = previous != nullptr;
      if (previous) previous_default_ = previous;
      setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *why = "jackd did not come up in 10 s";
  stop();
  return false;
}

void JackServer::kill_now() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  wait_for_exit(pid_, 5000);
  pid_ = -1;
  // It leaves its socket and semaphores behind (its place in the registry
  // goes to the next server of its name).
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
    if (entry.path().filename().string().find("_" + name_ + "_") != std::string::npos)
      std::filesystem::remove_all(entry.path(), ec);
}

bool JackServer::restart(std::string* why) {
  if (name_.empty() || pid_ > 0) {
    *why = "the server was not killed";
    return false;
  }
  // JACK_DEFAULT_SERVER still names this server; start_named sets it again.
  if (had_default_)
    setenv("JACK_DEFAULT_SERVER", previous_default_.c_str(), 1);
  else
    unsetenv("JACK_DEFAULT_SERVER");
  return start_named(period_, why);
}

void JackServer::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    if (!wait_for_exit(pid_, 5000)) {
      kill(pid_, SIGKILL);
      wait_for_exit(pid_, 5000);
    }
    pid_ = -1;
  }
  if (name_.empty()) return;
  std::remove(log_.c_str());
  if (had_default_)
    setenv("JACK_DEFAULT_SERVER", previous_default_.c_str(), 1);
  else
    unsetenv("JACK_DEFAULT_SERVER");
  name_.clear();
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

int JackServer::late_cycles(const std::string& client) const {
  std::ifstream in(log_);
  int late = 0;
  for (std::string line; std::getline(in, line);) {
    if (client.empty())
      late += line.find("XRun") != std::string::npos && line.find("Process error") == std::string::npos;
    else
      late += line.find("client = " + client + " was not finished") != std::string::npos;
  }
  return late;
}

JackPlayer::~JackPlayer() { close(); }

bool JackPlayer::open(const std::string& server, std::string* why) {
  // A server just up, on a loaded machine, may turn the first client away
  // while it is still closing the probe's: a few tries over two seconds.
  client_ = open_client("harness", server);
  for (int tries = 0; !client_ && tries < 40; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client_ = open_client("harness", server);
  }
  if (!client_) {
    *why = "couldn't join the JACK server " + server;
    return false;
  }
  out_ = jack_port_register(client_, "solo", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  in_left_ = jack_port_register(client_, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  in_right_ = jack_port_register(client_, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  // A player opened again (a new server, the next rehearsal) starts over,
  // in the memory it had.
  played_.store(0);
  recorded_.store(0);
  playing_.store(false);
  xruns_.store(0);
  left_.assign(90 * 48000, 0.0f);
  right_.assign(90 * 48000, 0.0f);
  jack_set_process_callback(client_, process, this);
  jack_set_xrun_callback(client_, on_xrun, this);
  if (!out_ || !in_left_ || !in_right_ || jack_activate(client_) != 0) {
    *why = "couldn't start the JACK client";
    close();
    return false;
  }
  return true;
}

int JackPlayer::process(uint32_t frames, void* arg) {
  JackPlayer* p = static_cast<JackPlayer*>(arg);
  float* out = static_cast<float*>(jack_port_get_buffer(p->out_, frames));
  const int64_t at = p->played_.load(std::memory_order_relaxed);
  const bool playing = p->playing_.load(std::memory_order_acquire);
  for (uint32_t i = 0; i < frames; ++i) {
    const int64_t k = at + i;
    out[i] = playing && k < static_cast<int64_t>(p->solo_.size()) ? p->solo_[k] / 32768.0f : 0.0f;
  }
  if (playing) p->played_.store(at + frames, std::memory_order_relaxed);
  const int64_t r = p->recorded_.load(std::memory_order_relaxed);
  if (r + frames <= static_cast<int64_t>(p->left_.size())) {
    const float* l = static_cast<const float*>(jack_port_get_buffer(p->in_left_, frames));
    const float* rr = static_cast<const float*>(jack_port_get_buffer(p->in_right_, frames));
    for (uint32_t i = 0; i < frames; ++i) p->left_[r + i] = l[i], p->right_[r + i] = rr[i];
    p->recorded_.store(r + frames, std::memory_order_release);
  }
  return 0;
}

int JackPlayer::on_xrun(void* arg) {
  static_cast<JackPlayer*>(arg)->xruns_.fetch_add(1);
  return 0;
}

bool JackPlayer::wait_for_tembrook(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    // PortAudio connects its ports to the system's when its stream starts.
    jack_port_t* in = jack_port_by_name(client_, "tembrook:in_0");
    if (in && jack_port_by_name(client_, "tembrook:out_1") && jack_port_connected(in) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool JackPlayer::play_into_tembrook(const std::vector<int16_t>& solo, int timeout_ms) {
  solo_ = solo;
  if (!client_ || !wait_for_tembrook(timeout_ms)) return false;
  if (jack_connect(client_, "harness:solo", "tembrook:in_0") != 0 ||
      jack_connect(client_, "tembrook:out_0", "harness:left") != 0 ||
      jack_connect(client_, "tembrook:out_1", "harness:right") != 0)
    return false;
  // A moment of silence first, as a player takes a breath.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Xruns count from here: a change of connections may cost the server a
  // cycle before anyone plays.
  xruns_.store(0);
  playing_.store(true, std::memory_order_release);
  return true;
}

bool JackPlayer::listen_to_tembrook(int timeout_ms) {
  if (!client_) return false;
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    if (jack_port_by_name(client_, "tembrook:out_1"))
      return jack_connect(client_, "tembrook:out_0", "harness:left") == 0 &&
             jack_connect(client_, "tembrook:out_1", "harness:right") == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool JackPlayer::loop_tembrook(int timeout_ms) {
  if (!client_) return false;
  for (int waited = 0; waited < timeout_ms; waited += 5) {
    if (jack_port_by_name(client_, "tembrook:in_0") && jack_port_by_name(client_, "tembrook:out_0"))
      return jack_connect(client_, "tembrook:out_0", "tembrook:in_0") == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool JackPlayer::wait_for_tembrook_gone(int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    if (!jack_port_by_name(client_, "tembrook:in_0")) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void JackPlayer::close() {
  if (!client_) return;
  jack_deactivate(client_);
  jack_client_close(client_);
  client_ = nullptr;
  left_.resize(recorded_.load());
  right_.resize(recorded_.load());
}
