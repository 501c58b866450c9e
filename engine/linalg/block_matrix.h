// Matrices cut into a grid of blocks, and joined back.
//
// Real-time safe: temporary pool only.
#pragma once

#include "engine/linalg/matrix.h"

// Blocks in one block-row have equal rows; blocks in one block-column have
// equal cols.
struct BLOCK_MATRIX {
  int32_t rows = 0;
  int32_t cols = 0;
  MATRIX** el = nullptr;  // el[i][j], the block in block-row i, block-column j
};

BLOCK_MATRIX Mblocks_new(int rows, int cols);  // empty records
MATRIX Mexpand(BLOCK_MATRIX X);

// count x 1 grid of consecutive row bands of A, band i `sizes[i]` rows high.
BLOCK_MATRIX row_partition(MATRIX A, const int* sizes, int count);

// count x count grid; block (i, j) is sizes[i] x sizes[j].
BLOCK_MATRIX two_way_partition(MATRIX A, const int* sizes, int count);
