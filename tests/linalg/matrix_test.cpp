/*
 * Covers the core matrix routines: arithmetic and shape handling, the stop messages on mismatched
 * inputs, heap-backed matrices that survive a pool reset, block partitioning and reassembly, and
 * the text formats of Mprint, Mwrite and Mread. Matrices come from the temporary pool that
 * PoolTest resets before each test, except those made by the heap constructors. Printed output is
 * read through the log capture and written files through a temporary directory.
 */
#include "engine/linalg/matrix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/linalg/block_matrix.h"
#include "engine/linalg/matrix_io.h"
#include "tests/linalg/matrix_helpers.h"
#include "tests/support/test_support.h"

namespace {

using MatrixCore = PoolTest;

TEST_F(MatrixCore, ProductOfEmptyBasesIsZero) {
  // A 3x0 times 0x3 product is the zero 3x3, and so is the projector of an empty basis.
  MATRIX P = Mm(Mnew(3, 0), Mnew(0, 3));
  EXPECT_TRUE(near(P, Mzeros(3, 3), 0));
  EXPECT_TRUE(near(Mprojector(Mnew(3, 0)), Mzeros(3, 3), 0));
  EXPECT_TRUE(near(Mcat(Mnew(2, 0), M({{1}, {2}})), M({{1}, {2}}), 0));
  EXPECT_EQ(Mnorm(Mnew(4, 0)), 0);
}

TEST_F(MatrixCore, ArithmeticAgreesWithHandWorkedValues) {
  MATRIX A = M({{1, 2, 3}, {4, 5, 6}});
  MATRIX B = M({{1, 0}, {0, 1}, {1, 1}});
  EXPECT_TRUE(near(Mm(A, B), M({{4, 5}, {10, 11}}), 0));
  EXPECT_TRUE(near(Msub(Madd(A, A), Mscale(A, 2)), Mzeros(2, 3), 0));
  EXPECT_TRUE(near(Mt(A), M({{1, 4}, {2, 5}, {3, 6}}), 0));
  EXPECT_TRUE(near(Mvcat(A, M({{7, 8, 9}})), M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), 0));
  EXPECT_DOUBLE_EQ(Mnorm(M({{3, 4}})), 5);
  EXPECT_TRUE(near(Me1(2, 2), M({{1, 0}, {0, 0}}), 0));
  EXPECT_TRUE(near(Mfill(1, 2, 7), M({{7, 7}}), 0));
  EXPECT_TRUE(near(Mm(Minv(M({{4, 7}, {2, 6}})), M({{4, 7}, {2, 6}})), Miden(2), 1e-12));
}

// Mcompare is absolute when the norm is below 1 and relative otherwise: 10 against 9 differs by 1,
// divided by 10 gives 0.1.
TEST_F(MatrixCore, CompareIsRelativeOnlyForLargeMatrices) {
  EXPECT_DOUBLE_EQ(Mcompare(M({{0.5}}), M({{0.4}})), 0.1);  // norm below 1: absolute
  EXPECT_DOUBLE_EQ(Mcompare(M({{10}}), M({{9}})), 0.1);
}

// Every mismatch stops with a fixed message; the Mm message carries no trailing newline, unlike
// the others.
TEST_F(MatrixCore, ShapeErrorsStopWithTheirMessages) {
  MATRIX A = Mzeros(2, 3), B = Mzeros(2, 2);
  struct Case {
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {[&] { Mm(A, B); }, "matrices incompatible in Mm"},
      {[&] { Madd(A, B); }, "matrices incompatible in ma\n"},
      {[&] { Msub(A, B); }, "matrices incompatible in ms\n"},
      {[&] { Mcat(A, Mzeros(3, 1)); }, "matrices incompatible in Mcat\n"},
      {[&] { Mvcat(A, B); }, "matrices incompatible in Mvcat\n"},
      {[&] { Mcompare(A, B); }, "dimensions disagree in Mcompare\n"},
      {[&] { Minv(A); }, "matrix not invertible\n"},
      {[&] {
         MATRIX into = Mnew(2, 2);
         // A default MATRIX is unset while a 0x0 one is empty, and Mcopy_into stops differently on
         // each.
         Mcopy_into(MATRIX{}, into);
       },
       "from matrix is unset\n"},
      {[&] {
         MATRIX into = Mnew(2, 2);
         Mcopy_into(Mnew(0, 0), into);
       },
       "trying to copy an empty matrix\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_message(c.run), c.message);
}

// A heap matrix made as 3x1 takes a 2x3 copy, which fits within a 3x3 square of storage.
TEST_F(MatrixCore, HeapMatricesTakeAnyShapeThatFitsTheirSquare) {
  MATRIX H = Mnew_heap(3, 1);
  Mcopy_into(M({{1, 2, 3}, {4, 5, 6}}), H);
  EXPECT_TRUE(near(H, M({{1, 2, 3}, {4, 5, 6}}), 0));
  size_t used = matrix_buff_used();
  MATRIX C = Mcopy_heap(H);
  // Mcopy_heap leaves the pool's usage unchanged.
  EXPECT_EQ(matrix_buff_used(), used) << "heap copies leave the pool alone";
  reset_matrix_buff();
  Mfill(3, 3, -1);  // overwrite what the pool held
  // The heap copy keeps its values after the pool is reset and overwritten.
  EXPECT_TRUE(near(C, M({{1, 2, 3}, {4, 5, 6}}), 0));
}

TEST_F(MatrixCore, BlocksPartitionAndExpandBack) {
  MATRIX A = M({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  int sizes[] = {1, 2};
  // Sizes {1, 2} split both rows and columns into parts of 1 and 2, giving a 2x2 grid of blocks.
  BLOCK_MATRIX X = two_way_partition(A, sizes, 2);
  EXPECT_TRUE(near(X.el[0][1], M({{2, 3}}), 0));
  EXPECT_TRUE(near(X.el[1][0], M({{4}, {7}}), 0));
  EXPECT_TRUE(near(Mexpand(X), A, 0));
  X.el[1][1].el[0][0] = 0;
  EXPECT_EQ(A.el[1][1], 5) << "blocks are copies";

  // row_partition splits only the rows, so each band keeps all three columns.
  BLOCK_MATRIX bands = row_partition(A, sizes, 2);
  EXPECT_TRUE(near(bands.el[1][0], M({{4, 5, 6}, {7, 8, 9}}), 0));
  EXPECT_TRUE(near(Mexpand(bands), A, 0));

  // Sizes adding up to 2 against three rows stop.
  int wrong[] = {1, 1};
  EXPECT_EQ(stop_message([&] { row_partition(A, wrong, 2); }),
            "dimension mismatch in row_partition\n");
  // two_way_partition needs both dimensions to match the sizes; a 3x2 matrix fails on its columns.
  EXPECT_EQ(stop_message([&] { two_way_partition(Mzeros(3, 2), sizes, 2); }),
            "dimension mismatch in two_way_partition\n");
  // Replacing one block with another of the wrong width makes reassembly stop.
  X.el[1][1] = Mzeros(2, 1);
  EXPECT_EQ(stop_message([&] { Mexpand(X); }), "problem in dimension of matrix to be expanded\n");
}

TEST_F(MatrixCore, PrintShowsShapeAndFixedWidthRows) {
  log_capture_begin();
  Mprint(M({{1, -0.5}}));
  Mprint(Mnew(2, 0));
  std::string text = log_capture_text();
  log_capture_end();
  // A matrix with no columns prints a notice before its shape line, then one empty line per row
  // and a closing blank line.
  EXPECT_EQ(text,
            "rows = 1 cols = 2\n"
            " 1.00000 -0.50000 \n"
            "\n"
            "matrix has 0 cols\n"
            "rows = 2 cols = 0\n"
            "\n"
            "\n"
            "\n");
}

// Mwrite emits a "dim = rows cols" header, one line per row with seven decimals, and a blank line;
// a 3x0 matrix writes three empty rows.
TEST_F(MatrixCore, WrittenMatricesReadBack) {
  TempDir dir;
  std::string path = dir.file("m.txt");
  MATRIX A = M({{1.25, -2}, {1e-7, 123.4567}});
  FILE* f = std::fopen(path.c_str(), "w");
  Mwrite(A, f);
  Mwrite(Mnew(3, 0), f);
  std::fclose(f);
  EXPECT_EQ(read_text(path),
            "dim = 2 2\n 1.2500000 -2.0000000 \n 0.0000001 123.4567000 \n\n"
            "dim = 3 0\n\n\n\n\n");

  f = std::fopen(path.c_str(), "r");
  MATRIX B, E;
  ASSERT_TRUE(Mread(f, &B));
  ASSERT_TRUE(Mread(f, &E));
  std::fclose(f);
  EXPECT_TRUE(near(B, A, 1e-5));  // single precision on the way in
  EXPECT_EQ(E.rows, 3);
  EXPECT_EQ(E.cols, 0);
}

// Empty input, a header missing a dimension, a short row, a negative dimension, and a huge size
// with too little data are each refused.
TEST_F(MatrixCore, MalformedMatrixTextIsRefused) {
  TempDir dir;
  const char* texts[] = {"", "dim = 2\n", "dim = 2 2\n 1 2 \n 3 \n", "dim = -1 2\n",
                         "dim = 100000 100000\n 1 2\n"};
  for (const char* text : texts) {
    write_text(dir.file("bad"), text);
    FILE* f = std::fopen(dir.file("bad").c_str(), "r");
    MATRIX A;
    log_capture_begin();
    EXPECT_FALSE(Mread(f, &A)) << text;
    log_capture_end();
    std::fclose(f);
    // A refused read leaves el null in every case.
    EXPECT_EQ(A.el, nullptr);
  }
}

}  // namespace
