// The linear-algebra library's face: dense matrices from two bump pools and
// Gaussian quadratic forms over them, with their text files. Decompositions,
// subspace solves and block grids stay inside.
#pragma once

#include "engine/linalg/matrix.h"        // MATRIX and its arithmetic
#include "engine/linalg/matrix_io.h"     // matrices as text and in model files
#include "engine/linalg/matrix_pools.h"  // the matrix pools, allocated at start-up
#include "engine/linalg/qf.h"            // Gaussian quadratic forms
#include "engine/linalg/qf_io.h"         // forms as text and in model files
#include "engine/linalg/qf_ops.h"        // the algebra of forms
