// Counts every call into the C allocator, which operator new reaches too,
// for the programs that prove a real-time path never touches the heap.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "tests/support/heap_watch.h"

#if TEMBROOK_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
  heap_watch::count();
  return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
  heap_watch::count();
  return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
  heap_watch::count();
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  heap_watch::count();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, size_t alignment, size_t n) {
  heap_watch::count();
  *p = __libc_memalign(alignment, n);
  return *p ? 0 : 12;  // ENOMEM
}
}
#endif
