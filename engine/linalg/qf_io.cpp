/*
 * Prints, writes and reads a quadratic form as six headed matrix sections. One table of headings
 * and pointers to QF members drives all three, so they keep the same order. Reading fills a fresh
 * QF and stores it through out only when every heading and matrix is found.
 */
#include "engine/linalg/qf_io.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/linalg/matrix_io.h"

namespace {

// The file order: cov before S, although the record holds S first.
struct Section {
  const char* heading;
  // Pointer to a QF member, so one loop can reach each matrix as A.*matrix.
  MATRIX QF::*matrix;
};

constexpr Section SECTIONS[] = {
    {"m is:\n", &QF::m},
    {"cov is (ignoring infinite directions):\n", &QF::cov},
    {"S is (ignoring infinite directions):\n", &QF::S},
    {"null space of covariance:\n", &QF::null},
    {"inf space of covariance:\n", &QF::inf},
    {"finite space of covariance:\n", &QF::fin},
};

bool read_heading(FILE* file, const char* heading) {
  char line[128];
  // fscanf with " " skips whitespace, including the blank line that Mwrite leaves. The heading,
  // with its newline, must then match exactly.
  if (std::fscanf(file, " ") != 0 || !std::fgets(line, sizeof line, file) ||
      std::strcmp(line, heading) != 0) {
    // Prints strlen - 1 characters so the heading's trailing newline stays out of the log line.
    log_line("expected \"%.*s\" in a quadratic form\n", static_cast<int>(std::strlen(heading) - 1),
             heading);
    return false;
  }
  return true;
}

}  // namespace

void QFprint(QF A) {
  for (const Section& section : SECTIONS) {
    log_line("%s", section.heading);
    Mprint(A.*section.matrix);
  }
}

void QFwrite(QF A, FILE* file) {
  A = QFcomplete(A);
  for (const Section& section : SECTIONS) {
    std::fputs(section.heading, file);
    Mwrite(A.*section.matrix, file);
  }
}

bool QFread(FILE* file, QF* out) {
  QF A;
  for (const Section& section : SECTIONS)
    if (!read_heading(file, section.heading) || !Mread(file, &(A.*section.matrix))) return false;
  *out = A;
  return true;
}
