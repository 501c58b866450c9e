#include "engine/linalg/matrix_io.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/stop.h"

void Mprint(MATRIX A) {
  if (A.rows == 0) log_line("matrix has 0 rows\n");
  if (A.cols == 0) log_line("matrix has 0 cols\n");
  log_line("rows = %d cols = %d\n", A.rows, A.cols);
  std::string row;
  char number[64];
  for (int i = 0; i < A.rows; ++i) {
    row.clear();
    for (int j = 0; j < A.cols; ++j) {
      std::snprintf(number, sizeof number, "%8.5f ", A.el[i][j]);
      row += number;
    }
    log_line("%s\n", row.c_str());
  }
  log_line("\n");
}

void Mwrite(MATRIX A, FILE* file) {
  std::fprintf(file, "dim = %d %d\n", A.rows, A.cols);
  for (int i = 0; i < A.rows; ++i) {
    for (int j = 0; j < A.cols; ++j) std::fprintf(file, "%10.7f ", A.el[i][j]);
    std::fprintf(file, "\n");
  }
  std::fprintf(file, "\n");
}

bool Mread(FILE* file, MATRIX* out) {
  int rows = -1, cols = -1;
  if (std::fscanf(file, " dim = %d %d", &rows, &cols) != 2 || rows < 0 || cols < 0) {
    log_line("matrix text without its \"dim = \" line\n");
    return false;
  }
  // A corrupt size must not claim the whole pool before the elements show
  // that it is wrong, so the elements are read before any storage is taken.
  long position = std::ftell(file);
  for (long k = 0; k < static_cast<long>(rows) * cols; ++k) {
    float value;
    if (std::fscanf(file, "%f", &value) != 1) {
      log_line("matrix text ends before its %d x %d elements\n", rows, cols);
      return false;
    }
    // A stored model is finite: a nan or an overflow is damage, not a law.
    if (!std::isfinite(value)) {
      log_line("matrix element %ld of %d x %d is not a finite number\n", k, rows, cols);
      return false;
    }
  }
  if (std::fseek(file, position, SEEK_SET) != 0) return false;
  MATRIX A = Mnew(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      float value = 0;
      if (std::fscanf(file, "%f", &value) != 1) return false;
      A.el[i][j] = value;
    }
  *out = A;
  return true;
}

void stop_after_log(const char* message) { throw Stop(message); }
