/*
 * Cuts a matrix into a grid of blocks and joins a grid back into one matrix. Mblocks_new takes the
 * grid's pointer arrays from the temporary pool and fills every cell with an unset MATRIX record.
 * The partition functions then fill each cell with a copied block. Mexpand reads the block heights
 * from block-column 0 and the widths from block-row 0 to size its result.
 */
#include "engine/linalg/block_matrix.h"

#include <algorithm>

#include "engine/core/stop.h"
#include "engine/linalg/matrix_pools.h"

namespace {

// Sum of the first count sizes. The partitions compare it with A's dimensions before cutting
// anything.
int total(const int* sizes, int count) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += sizes[i];
  return sum;
}

// The blocks are copies, so that changing one leaves A as it was.
MATRIX cut(MATRIX A, int row, int col, int rows, int cols) {
  // Block row i copies A's row `row + i` from column `col` on. The callers check the totals first,
  // so the block stays inside A.
  MATRIX block = Mnew(rows, cols);
  for (int i = 0; i < rows; ++i)
    std::copy(A.el[row + i] + col, A.el[row + i] + col + cols, block.el[i]);
  return block;
}

}  // namespace

BLOCK_MATRIX Mblocks_new(int rows, int cols) {
  BLOCK_MATRIX X;
  X.rows = rows;
  X.cols = cols;
  X.el = static_cast<MATRIX**>(alloc_float(sizeof(MATRIX*) * rows));
  for (int i = 0; i < rows; ++i) {
    X.el[i] = static_cast<MATRIX*>(alloc_float(sizeof(MATRIX) * cols));
    // Default records (0 x 0, el null) stand for cells that are not yet filled.
    std::fill(X.el[i], X.el[i] + cols, MATRIX{});
  }
  return X;
}

MATRIX Mexpand(BLOCK_MATRIX X) {
  // An empty grid gives a 0 x 0 matrix instead of reading el[0].
  if (X.rows == 0 || X.cols == 0) return Mnew(0, 0);
  int rows = 0, cols = 0;
  // Example: blocks 2x3 and 2x1 above blocks 4x3 and 4x1 give rows 2+4 and cols 3+1, a 6 x 4
  // result. The check below stops on any block that disagrees with its row or column.
  for (int i = 0; i < X.rows; ++i) rows += X.el[i][0].rows;
  for (int j = 0; j < X.cols; ++j) cols += X.el[0][j].cols;
  for (int i = 0; i < X.rows; ++i)
    for (int j = 0; j < X.cols; ++j)
      if (X.el[i][j].rows != X.el[i][0].rows || X.el[i][j].cols != X.el[0][j].cols)
        stop_program("problem in dimension of matrix to be expanded\n");
  MATRIX A = Mnew(rows, cols);
  int row = 0;
  for (int i = 0; i < X.rows; ++i) {
    int col = 0;
    for (int j = 0; j < X.cols; ++j) {
      MATRIX block = X.el[i][j];
      for (int r = 0; r < block.rows; ++r)
        std::copy(block.el[r], block.el[r] + block.cols, A.el[row + r] + col);
      col += block.cols;
    }
    row += X.el[i][0].rows;
  }
  return A;
}

BLOCK_MATRIX row_partition(MATRIX A, const int* sizes, int count) {
  if (total(sizes, count) != A.rows) stop_program("dimension mismatch in row_partition\n");
  BLOCK_MATRIX X = Mblocks_new(count, 1);
  // Example: sizes {2, 3} on a 5 x 4 A give bands of rows 0-1 and 2-4, each 4 wide. `row` advances
  // by sizes[i] after each band.
  for (int i = 0, row = 0; i < count; row += sizes[i++]) X.el[i][0] = cut(A, row, 0, sizes[i], A.cols);
  return X;
}

BLOCK_MATRIX two_way_partition(MATRIX A, const int* sizes, int count) {
  int sum = total(sizes, count);
  // A must be square with side equal to the total, because the same sizes split both rows and
  // columns.
  if (sum != A.rows || sum != A.cols) stop_program("dimension mismatch in two_way_partition\n");
  BLOCK_MATRIX X = Mblocks_new(count, count);
  for (int i = 0, row = 0; i < count; row += sizes[i++])
    for (int j = 0, col = 0; j < count; col += sizes[j++])
      X.el[i][j] = cut(A, row, col, sizes[i], sizes[j]);
  return X;
}
