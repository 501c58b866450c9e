// Counts every call into the C allocator while `counting` is set, for the
// programs that prove a real-time path never touches the heap. Include in
// exactly one file of a test program of its own.
#pragma once

#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TEMBROOK_COUNT_ALLOCATIONS 0
#else
#define TEMBROOK_COUNT_ALLOCATIONS 1
#endif

namespace heap_watch {
inline bool counting = false;
inline int allocations = 0;
}  // namespace heap_watch

#if TEMBROOK_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
  if (heap_watch::counting) ++heap_watch::allocations;
  return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
  if (heap_watch::counting) ++heap_watch::allocations;
  return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
  if (heap_watch::counting) ++heap_watch::allocations;
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  if (heap_watch::counting) ++heap_watch::allocations;
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, size_t alignment, size_t n) {
  if (heap_watch::counting) ++heap_watch::allocations;
  *p = __libc_memalign(alignment, n);
  return *p ? 0 : 12;  // ENOMEM
}
}
#endif
