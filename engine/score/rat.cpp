/*
 * Rational arithmetic on score positions. Each operation forms its numerator and denominator in 64
 * bits and hands them to rat_make. rat_make moves the sign to the numerator, reduces by the gcd,
 * and stops the program on a zero denominator or on a result that still overflows 32 bits.
 */
#include "engine/score/rat.h"

#include <cstdlib>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/stop.h"

namespace {

// Euclid's algorithm on absolute values: gcd64(-12, 8) runs 12 % 8 = 4, then 8 % 4 = 0, and gives
// 4. When one argument is 0 it gives the other's absolute value.
int64_t gcd64(int64_t a, int64_t b) {
  a = std::llabs(a);
  b = std::llabs(b);
  if (a < b) std::swap(a, b);
  while (b != 0) {
    int64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

bool fits32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

int32_t gcd(int32_t a, int32_t b) { return static_cast<int32_t>(gcd64(a, b)); }

RAT rat_make(int64_t num, int64_t den) {
  if (den == 0) stop_program("zero denominator in score position %lld/%lld",
                             static_cast<long long>(num), static_cast<long long>(den));
  // Denominators are kept positive, so 3/-6 becomes -3/6 and then reduces to -1/2.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int64_t g = gcd64(num, den);
  // A zero numerator gives g = den, so 0/5 becomes 0/1 and zero has a single form.
  if (g > 1) {
    num /= g;
    den /= g;
  }
  // The check comes after reduction, so an intermediate product past 32 bits is still accepted if
  // its reduced form fits.
  if (!fits32(num) || !fits32(den))
    stop_program("score position %lld/%lld does not fit in 32 bits",
                 static_cast<long long>(num), static_cast<long long>(den));
  return RAT{static_cast<int32_t>(num), static_cast<int32_t>(den)};
}

RAT rat_add(RAT a, RAT b) {
  return rat_make(int64_t{a.num} * b.den + int64_t{b.num} * a.den, int64_t{a.den} * b.den);
}

RAT rat_sub(RAT a, RAT b) {
  return rat_make(int64_t{a.num} * b.den - int64_t{b.num} * a.den, int64_t{a.den} * b.den);
}

RAT rat_mul(RAT a, RAT b) {
  return rat_make(int64_t{a.num} * b.num, int64_t{a.den} * b.den);
}

RAT rat_div(RAT a, RAT b) {
  return rat_make(int64_t{a.num} * b.den, int64_t{a.den} * b.num);
}

int32_t rat_cmp(RAT a, RAT b) {
  // Products of two 32-bit values fit in 64 bits, so with positive
  // denominators the cross products give the sign without a gcd.
  if (a.den > 0 && b.den > 0) {
    int64_t diff = int64_t{a.num} * b.den - int64_t{b.num} * a.den;
    return diff > 0 ? 1 : diff < 0 ? -1 : 0;
  }
  int64_t g = gcd64(a.den, b.den);
  // Two zero denominators, as in two invalid positions, give g = 0. Using 1 avoids a division by
  // zero, and the difference is then 0.
  if (g == 0) g = 1;
  int64_t diff = int64_t{a.num} * (b.den / g) - int64_t{b.num} * (a.den / g);
  return diff > 0 ? 1 : diff < 0 ? -1 : 0;
}

float rat_to_float(RAT r) {
  if (r.den == 0) {
    log_line("can't divide by 0");
    return 0;
  }
  return static_cast<float>(r.num) / static_cast<float>(r.den);
}
