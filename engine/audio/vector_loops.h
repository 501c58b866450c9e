// VECTOR_LOOPS marks a function whose loops over bins or samples are compiled
// three times: for the x86-64 baseline (SSE2, 4 floats a step), AVX2 (8) and
// AVX-512 (16), the widest the processor has being chosen when the program
// starts. The arithmetic is the same operation for operation (the vocoder's
// sources are built without contracting a * b + c into one rounding), so all
// give the same output bit for bit; only the width differs.
#pragma once

// The thread sanitizer's build keeps one copy: the clones' resolver runs
// while the program is being loaded, before the sanitizer's runtime is up,
// and the instrumented resolver crashes there. Clang (the fuzz build) keeps
// one too: its clones of a function defined in one file are not found by
// callers in another, and the programs do not link.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define VECTOR_LOOPS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VECTOR_LOOPS
#endif
