#include "app/engine_init.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/settings_files.h"
#include "engine/audio/real_fft.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/root_check.h"
#include "engine/takes/take_recovery.h"
#include "engine/listening/listening_init.h"
#include "engine/linalg/matrix_pools.h"

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Outcome InstanceLock::try_acquire() {
  if (fd_ >= 0) return ACQUIRED;
  const std::string& root = data_root();
  if (const std::string problem = data_root_problem(); !problem.empty()) {
    message_ = problem;
    return UNAVAILABLE;
  }
  struct stat st;
  std::string bare = root.size() > 1 ? root.substr(0, root.size() - 1) : root;  // no "/"
  if (::stat(bare.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    message_ = "the data root " + root + " is not a folder";
    return UNAVAILABLE;
  }
  if (!make_folders(root)) {
    message_ = "couldn't create the data root " + root + ": " + std::strerror(errno);
    return UNAVAILABLE;
  }
  std::string path = root + "tembrook.lock";
  // O_NOFOLLOW: a link planted in the data root cannot lead the lock file
  // outside it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    message_ = "couldn't create the lock file " + path + ": " + std::strerror(errno);
    return UNAVAILABLE;
  }
  // The kernel drops the lock when the process ends, however it ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      message_ = std::string(ALREADY_RUNNING) + ": another Tembrook is using the data root " + root;
      return HELD;
    }
    message_ = "couldn't lock " + path + ": " + std::strerror(error);
    return UNAVAILABLE;
  }
  fd_ = fd;
  message_.clear();
  return ACQUIRED;
}

void InstanceLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int engine_init(bool owns_data_root) {
  if (!data_root_problem().empty()) return 0;
  if (owns_data_root) {
    if (!make_folders(data_root())) return 0;
    std::string log_path = data_root() + "output.txt";
    // A link in the log's place is not followed (the log would overwrite
    // what it points at): it is replaced by the log itself.
    struct stat st;
    if (::lstat(log_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(log_path.c_str());
    if (!log_open(log_path.c_str())) return 0;
  } else {
    log_discard();
  }
  read_sound_info();
  read_mix_settings();
  // Planned when a command first needs the vocoder, from this machine's kept plans.
  real_fft_keep_wisdom_in(data_root() + FFT_WISDOM_FILE);
  init_listening();
  alloc_matrix_buff();
  alloc_perm_matrix_buff();
  return 1;
}

std::string recover_takes_at_start() { return recovery_report(recover_cut_off_takes()); }
