// Counts every operator new, for the programs that prove a real-time path
// never allocates.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "tests/support/heap_watch.h"

#if TEMBROOK_COUNT_ALLOCATIONS
// The replacements pair malloc with free; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  heap_watch::count();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
