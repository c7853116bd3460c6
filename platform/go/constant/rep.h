// Internal representation of constant values.
#ifndef TWINFORGE_PLATFORM_GO_CONSTANT_REP_H_
#define TWINFORGE_PLATFORM_GO_CONSTANT_REP_H_

#include <gmp.h>

#include <string>

#include "platform/go/constant/constant.h"

namespace constant {

// Precision of floats whose fraction would be too large.
constexpr int kFloatPrec = 512;
// Parts of a fraction may have up to this many bits.
constexpr int kMaxExp = 4 << 10;

// An owned GMP integer.
struct Int {
  mpz_t v;
  Int() { mpz_init(v); }
  Int(const Int& o) { mpz_init_set(v, o.v); }
  Int& operator=(const Int&) = delete;
  ~Int() { mpz_clear(v); }
};

// An owned GMP fraction.
struct Rat {
  mpq_t v;
  Rat() { mpq_init(v); }
  Rat(const Rat& o) { mpq_init(v); mpq_set(v, o.v); }
  Rat& operator=(const Rat&) = delete;
  ~Rat() { mpq_clear(v); }
};

struct Rep {
  Int z;           // Form::Big
  Rat q;           // Form::Rat and Form::Float (a float's exact value)
  std::string s;   // Kind::String
  Value re, im;    // Form::Complex
};

Value MakeBigInt(const mpz_t z);     // small when it fits int64
Value MakeRatValue(const mpq_t q);   // a Float: fraction or 512-bit float
Value MakeFloatValue(const mpq_t q); // a Float rounded to 512 bits
Value MakeComplexValue(const Value& re, const Value& im);
// x as an exact fraction (Int or Float forms).
void ToRat(const Value& x, mpq_t out);
void ToMpz(const Value& x, mpz_t out);  // Int forms only
// Rounds q to a multiple of 2^lsb, ties to even.
void RoundToLsb(mpq_t q, long lsb);
// The e with 2^(e-1) <= |q| < 2^e; q != 0.
long Exponent(const mpq_t q);

}  // namespace constant

#endif  // TWINFORGE_PLATFORM_GO_CONSTANT_REP_H_
