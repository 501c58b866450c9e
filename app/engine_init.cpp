#include "app/engine_init.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/settings_files.h"
#include "engine/audio/real_fft.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/listening/listening_hooks.h"
#include "engine/listening/listening_init.h"
#include "engine/prediction/matrix_pools.h"
#include "engine/prediction/prediction_hooks.h"

InstanceLock::~InstanceLock() { release(); }

bool InstanceLock::acquire() {
  if (fd_ >= 0) return true;
  if (!make_folders(data_root())) return false;
  std::string path = data_root() + "tembrook.lock";
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The kernel drops the lock when the process ends, however it ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int engine_init() {
  if (!make_folders(data_root())) return 0;
  std::string log_path = data_root() + "output.txt";
  if (!log_open(log_path.c_str())) return 0;
  read_sound_info();
  read_mix_settings();
  // Planned when a command first needs the vocoder, from this machine's kept plans.
  real_fft_keep_wisdom_in(data_root() + FFT_WISDOM_FILE);
  init_listening();
  alloc_matrix_buff();
  alloc_perm_matrix_buff();
  install_listening_score_hooks();
  install_prediction_hooks();
  return 1;
}
