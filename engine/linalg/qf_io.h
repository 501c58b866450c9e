// Quadratic forms as text: to the log, and to and from the files that
// trained models are stored in.
#pragma once

#include <cstdio>

#include "engine/linalg/qf.h"

// To the log: each matrix under its heading, m, cov, S, null, inf, fin.
void QFprint(QF A);

// The same headings with the matrices in Mwrite's format; `constant` is not
// written.
void QFwrite(QF A, FILE* file);

// Reads what QFwrite wrote into the temporary pool. False, with a log line,
// when a heading or a matrix is not where it should be.
bool QFread(FILE* file, QF* out);
