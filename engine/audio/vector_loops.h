// VECTOR_LOOPS marks a function whose loops over bins or samples are compiled
// twice: for the x86-64 baseline (SSE2, 4 floats a step) and for AVX2 (8), the
// one the processor has chosen when the program starts. The arithmetic is the
// same operation for operation (the vocoder's sources are built without
// contracting a * b + c into one rounding), so both give the same output bit
// for bit; only the width differs.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define VECTOR_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_LOOPS
#endif
