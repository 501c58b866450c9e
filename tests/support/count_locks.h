// Counts every call, on a watched thread, into the POSIX functions that take
// or wait on a lock (mutexes, read-write locks, spin locks, condition
// variables, semaphores), for the programs that prove a real-time path never
// waits. std::mutex, std::shared_mutex and std::condition_variable reach
// these too. Include it in exactly one file of a test program of its own.
//
// glibc's own internal locks (stdio's, the allocator's) do not go through
// these functions: pair this with the allocation counter, and keep the real-
// time paths off stdio (their log lines go through the log ring).
#pragma once

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <ctime>

#include "tests/support/heap_watch.h"

namespace lock_watch {
// Calls are counted only on a thread that has set `watching`.
inline thread_local bool watching = false;
inline std::atomic<long> locks{0};

inline void count() {
  if (watching) locks.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of `name` after this program's: the C library's.
template <class F>
F next(F* cached, const char* name) {
  F f = __atomic_load_n(cached, __ATOMIC_ACQUIRE);
  if (!f) {
    f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
    __atomic_store_n(cached, f, __ATOMIC_RELEASE);
  }
  return f;
}
}  // namespace lock_watch

// The sanitizers intercept these functions themselves.
#if TEMBROOK_COUNT_ALLOCATIONS
extern "C" {
#define TEMBROOK_COUNTED(ret, name, params, args)                  \
  ret name params {                                                \
    lock_watch::count();                                           \
    static ret(*real) params = nullptr;                            \
    return lock_watch::next(&real, #name) args;                    \
  }
TEMBROOK_COUNTED(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
TEMBROOK_COUNTED(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
TEMBROOK_COUNTED(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
TEMBROOK_COUNTED(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
TEMBROOK_COUNTED(int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
TEMBROOK_COUNTED(int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
TEMBROOK_COUNTED(int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
TEMBROOK_COUNTED(int, pthread_mutex_clocklock, (pthread_mutex_t * m, clockid_t c, const struct timespec* t),
                 (m, c, t))
TEMBROOK_COUNTED(int, pthread_rwlock_timedrdlock, (pthread_rwlock_t * l, const struct timespec* t), (l, t))
TEMBROOK_COUNTED(int, pthread_rwlock_timedwrlock, (pthread_rwlock_t * l, const struct timespec* t), (l, t))
TEMBROOK_COUNTED(int, pthread_rwlock_clockrdlock, (pthread_rwlock_t * l, clockid_t c, const struct timespec* t),
                 (l, c, t))
TEMBROOK_COUNTED(int, pthread_rwlock_clockwrlock, (pthread_rwlock_t * l, clockid_t c, const struct timespec* t),
                 (l, c, t))
TEMBROOK_COUNTED(int, pthread_spin_lock, (pthread_spinlock_t * s), (s))
TEMBROOK_COUNTED(int, pthread_spin_trylock, (pthread_spinlock_t * s), (s))
TEMBROOK_COUNTED(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
TEMBROOK_COUNTED(int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t),
                 (c, m, t))
TEMBROOK_COUNTED(int, pthread_cond_clockwait,
                 (pthread_cond_t * c, pthread_mutex_t* m, clockid_t k, const struct timespec* t), (c, m, k, t))
TEMBROOK_COUNTED(int, sem_wait, (sem_t * s), (s))
TEMBROOK_COUNTED(int, sem_trywait, (sem_t * s), (s))
TEMBROOK_COUNTED(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
TEMBROOK_COUNTED(int, sem_clockwait, (sem_t * s, clockid_t c, const struct timespec* t), (s, c, t))
#undef TEMBROOK_COUNTED
}
#endif
