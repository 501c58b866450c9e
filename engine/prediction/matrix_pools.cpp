/*
 * Two bump pools, temporary and permanent, each hand out blocks of one malloc'd buffer that is
 * created on first use. Taking a block only moves a used mark forward and no block is freed alone;
 * a reset returns the whole pool at once, so every block taken before a reset must be out of use.
 */
#include "engine/prediction/matrix_pools.h"

#include <cstdlib>

#include "engine/core/stop.h"

MATRIX_POOLS matrix_pools;

namespace {

void create(MATRIX_POOL& pool, size_t size, const char* failure) {
  // Already created: a second call keeps the buffer and its used mark.
  if (pool.base) return;
  pool.base = static_cast<char*>(std::malloc(size));
  if (!pool.base) stop_program("%s", failure);
  pool.size = size;
  pool.used = 0;
}

void* take(MATRIX_POOL& pool, size_t bytes, const char* exhausted) {
  // Pointer arrays and doubles share the pool, so every block starts on an
  // 8-byte boundary; the padding counts as used.
  constexpr size_t ALIGN = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
  size_t start = (pool.used + ALIGN - 1) / ALIGN * ALIGN;
  // Both checks subtract from the size instead of adding to start, so a huge request cannot wrap
  // around; it needs start + bytes ≤ size − 1, so the last byte is never handed out.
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

size_t matrix_buff_used() { return matrix_pools.temporary.used; }

size_t perm_matrix_buff_used() { return matrix_pools.permanent.used; }
