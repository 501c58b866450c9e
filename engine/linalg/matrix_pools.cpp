/*
 * Hands out aligned byte ranges from two fixed-size malloc'd pools and from a growing chain of
 * calloc'd heap blocks. Each pool allocation just bumps a used offset. Pools are created on first
 * use and are emptied only by setting that offset back to 0. The heap chain is linked newest first
 * through matrix_pools.heap. Running out of room calls stop_program instead of returning null.
 */
#include "engine/linalg/matrix_pools.h"

#include <cstdlib>

#include "engine/core/stop.h"

MATRIX_POOLS matrix_pools;

namespace {

void create(MATRIX_POOL& pool, size_t size, const char* failure) {
  // A second call keeps the existing storage and its used count, so calling create again never
  // empties a pool.
  if (pool.base) return;
  pool.base = static_cast<char*>(std::malloc(size));
  if (!pool.base) stop_program("%s", failure);
  pool.size = size;
  pool.used = 0;
}

constexpr size_t ALIGN = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
constexpr size_t HEAP_BLOCK_BYTES = 1 << 20;

// Rounds up to the next multiple of ALIGN; with an ALIGN of 8, offset 13 gives 16 and offset 16
// stays 16.
size_t aligned(size_t offset) { return (offset + ALIGN - 1) / ALIGN * ALIGN; }

void* take(MATRIX_POOL& pool, size_t bytes, const char* exhausted) {
  // Pointer arrays and doubles share the pool, so every block starts on an
  // 8-byte boundary; the padding counts as used.
  size_t start = aligned(pool.used);
  // The test uses subtractions so that start + bytes cannot overflow, and it keeps start + bytes
  // at most size - 1. With size 16, used 9 and ALIGN 8, start is 16, which is more than 15, so the
  // call stops.
  if (start > pool.size - 1 || bytes > pool.size - 1 - start) stop_program("%s", exhausted);
  pool.used = start + bytes;
  return pool.base + start;
}

}  // namespace

void alloc_matrix_buff() {
  create(matrix_pools.temporary, MATRIX_BUFF_BYTES, "falied in alloc_matrix_buff\n");
}

void alloc_perm_matrix_buff() {
  create(matrix_pools.permanent, PERM_MATRIX_BUFF_BYTES, "falied in alloc_perm_matrix_buff\n");
}

void reset_matrix_buff() { matrix_pools.temporary.used = 0; }

void reset_perm_matrix_buff() { matrix_pools.permanent.used = 0; }

void* alloc_float(size_t bytes) {
  alloc_matrix_buff();
  return take(matrix_pools.temporary, bytes, "out of room in alloc_float\n");
}

void* perm_alloc_float(size_t bytes) {
  alloc_perm_matrix_buff();
  return take(matrix_pools.permanent, bytes, "out of room in perm_alloc_float\n");
}

void* heap_alloc_float(size_t bytes) {
  // The header size is rounded up to ALIGN so the data area after it keeps the pools' alignment.
  constexpr size_t HEADER = (sizeof(HEAP_BLOCK) + ALIGN - 1) / ALIGN * ALIGN;
  HEAP_BLOCK* block = matrix_pools.heap;
  // Only the newest block is ever searched, so space left in an older block is never used again. A
  // request larger than HEAP_BLOCK_BYTES gets a block of exactly its own size.
  if (!block || aligned(block->used) + bytes > block->size) {
    size_t size = bytes > HEAP_BLOCK_BYTES ? bytes : HEAP_BLOCK_BYTES;
    // calloc gives zeroed storage, which is what heap_alloc_float promises its callers.
    block = static_cast<HEAP_BLOCK*>(std::calloc(1, HEADER + size));
    if (!block) stop_program("out of room in heap_alloc_float\n");
    block->next = matrix_pools.heap;
    block->size = size;
    block->used = 0;
    matrix_pools.heap = block;
  }
  size_t start = aligned(block->used);
  block->used = start + bytes;
  return reinterpret_cast<char*>(block) + HEADER + start;
}

size_t matrix_buff_used() { return matrix_pools.temporary.used; }

size_t perm_matrix_buff_used() { return matrix_pools.permanent.used; }
