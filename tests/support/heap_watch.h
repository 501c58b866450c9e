// What the allocation-counting test programs share: whether counting can
// run in this build, and the count. Include one of count_malloc.h or
// count_new.h, in exactly one file of a test program of its own.
#pragma once

#include <atomic>

// The sanitizers bring their own allocator, which must not be replaced.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEMBROOK_COUNT_ALLOCATIONS 0
#else
#define TEMBROOK_COUNT_ALLOCATIONS 1
#endif

namespace heap_watch {
// Allocations are counted, from any thread, only while `counting` is set.
inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};

inline void count() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace heap_watch
