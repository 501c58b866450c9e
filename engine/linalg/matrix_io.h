// Matrices as text: to the log for diagnostics, and to and from files in
// the format that trained models are stored in.
#pragma once

#include <cstdio>

#include "engine/linalg/matrix.h"

// To the log: "rows = %d cols = %d", each row as "%8.5f " elements, then an
// empty line.
void Mprint(MATRIX A);

// "dim = %d %d", each row as "%10.7f " elements, then an empty line.
void Mwrite(MATRIX A, FILE* file);

// Reads what Mwrite wrote into a new temporary-pool matrix. Elements are
// read in single precision, as they always have been. False, with a log
// line and `out` untouched, when the text is not a matrix or an element
// is not a finite number.
bool Mread(FILE* file, MATRIX* out);

// For failures whose message the caller has already logged, followed by the
// matrices that explain it: stops without logging the message again.
[[noreturn]] void stop_after_log(const char* message);
