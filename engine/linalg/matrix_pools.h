// The two bump pools that hold MATRIX storage.
//
// Real-time safe: alloc_float and perm_alloc_float bump a counter and never
// touch the heap; the pools themselves are created once at start-up.
//
// The temporary pool holds the short-lived matrices of one self-contained
// computation and is emptied by reset_matrix_buff before the next; the
// permanent pool holds the forms of the current network and is emptied only
// when a new network is made. Blocks are never freed one by one.
#pragma once

#include <cstddef>

constexpr size_t MATRIX_BUFF_BYTES = 12000000;
constexpr size_t PERM_MATRIX_BUFF_BYTES = 20000000;

struct MATRIX_POOL {
  char* base = nullptr;
  size_t size = 0;  // bytes; at most size - 1 may be in use at once
  size_t used = 0;
};

// Heap storage for data that must outlive both pools (the network's node
// laws and potentials, trained laws): a chain of large blocks that only
// grows. Never freed, but always reachable from here.
struct HEAP_BLOCK {
  HEAP_BLOCK* next;
  size_t size;
  size_t used;
};

struct MATRIX_POOLS {
  MATRIX_POOL temporary;
  MATRIX_POOL permanent;
  HEAP_BLOCK* heap = nullptr;  // the newest block first
};

extern MATRIX_POOLS matrix_pools;

// Create the pools (once; later calls keep the existing storage).
void alloc_matrix_buff();
void alloc_perm_matrix_buff();

void reset_matrix_buff();
void reset_perm_matrix_buff();

// The next `bytes` bytes of a pool, aligned for doubles and pointers. A pool
// that was never created is created on first use.
void* alloc_float(size_t bytes);
void* perm_alloc_float(size_t bytes);

// The next `bytes` bytes of heap storage, zeroed and aligned like the pools'.
// Takes a new block from the general allocator when the current one is full.
void* heap_alloc_float(size_t bytes);

size_t matrix_buff_used();
size_t perm_matrix_buff_used();
