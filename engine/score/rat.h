// Exact score positions: rational numbers of whole notes.
//
// Every RAT the arithmetic returns is in lowest terms with a positive
// denominator. Products are formed in 64 bits and reduced; a result that
// still does not fit in 32 bits stops the program rather than wrapping.
#pragma once

#include <cstdint>

struct RAT {
  int32_t num = 0;
  int32_t den = 1;
};

int32_t gcd(int32_t a, int32_t b);

RAT rat_make(int64_t num, int64_t den);  // reduced; den must not be 0
RAT rat_add(RAT a, RAT b);
RAT rat_sub(RAT a, RAT b);
RAT rat_mul(RAT a, RAT b);
RAT rat_div(RAT a, RAT b);

// Its sign is the sign of a - b; callers use only the sign.
int32_t rat_cmp(RAT a, RAT b);

// num / den; logs "can't divide by 0" and gives 0 for a zero denominator.
float rat_to_float(RAT r);

// The invalid position that lookups return: both parts 0.
inline bool rat_is_invalid(RAT r) { return r.num == 0 && r.den == 0; }
