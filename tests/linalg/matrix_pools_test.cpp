/*
 * Checks the two allocation pools: each hands out blocks up to a fixed total, stops with its own
 * message beyond it, and hands out the same storage again after a reset. Each pool is described by
 * its take and reset functions, the largest total it accepts and its stop message, so one loop
 * runs the same checks on both.
 */
#include "engine/linalg/matrix_pools.h"

#include <gtest/gtest.h>

#include "tests/linalg/matrix_helpers.h"

namespace {

struct PoolCase {
  void* (*take)(size_t);
  void (*reset)();
  size_t largest_total;
  const char* exhausted;
};

const PoolCase POOLS[] = {
    {alloc_float, reset_matrix_buff, 11999999, "out of room in alloc_float\n"},
    {perm_alloc_float, reset_perm_matrix_buff, 19999999, "out of room in perm_alloc_float\n"},
};

TEST(MatrixPools, FillExactlyToTheLargestTotalAndNoFurther) {
  for (const PoolCase& pool : POOLS) {
    pool.reset();
    // Taking largest_total minus 7 and then 7 more reaches the total exactly without a stop; a
    // single further unit stops.
    EXPECT_EQ(stop_message([&] { pool.take(pool.largest_total - 7); }), "");
    EXPECT_EQ(stop_message([&] { pool.take(7); }), "") << "ends exactly at the largest total";
    EXPECT_EQ(stop_message([&] { pool.take(1); }), pool.exhausted);

    pool.reset();
    // A request one over the total stops yet takes nothing, so the full total still fits
    // afterwards.
    EXPECT_EQ(stop_message([&] { pool.take(pool.largest_total + 1); }), pool.exhausted);
    EXPECT_EQ(stop_message([&] { pool.take(pool.largest_total); }), "")
        << "a failed request takes nothing";
    pool.reset();
  }
}

TEST(MatrixPools, ResetHandsOutTheSameStorageAgain) {
  reset_matrix_buff();
  MATRIX first = Mnew(3, 4);
  // A 3x4 matrix uses one row pointer per row plus twelve doubles.
  EXPECT_EQ(matrix_buff_used(), 3 * sizeof(double*) + 12 * sizeof(double));
  reset_matrix_buff();
  MATRIX second = Mnew(3, 4);
  EXPECT_EQ(first.el, second.el);
}

TEST(MatrixPools, BlocksStayAlignedForDoubles) {
  reset_matrix_buff();
  // An odd three-unit request comes first, so the next matrix's pointers and rows are aligned only
  // if the pool aligns each block.
  alloc_float(3);
  MATRIX A = Mnew(2, 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(A.el) % alignof(double), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(A.el[0]) % alignof(double), 0u);
  reset_matrix_buff();
}

}  // namespace
