// Construction, accessors and conversions of constant values.
#include <cmath>
#include <cstring>

#include "platform/go/constant/constant.h"
#include "platform/go/constant/rep.h"

namespace constant {

// Stores kind and form as given, so the caller must have filled the field of Rep that belongs to
// them. Copies of the Value share this Rep, which is const from here on.
Value Value::MakeRepValue(Kind k, Form f, std::shared_ptr<const Rep> rep) {
  Value v;
  v.kind_ = k;
  v.form_ = f;
  v.rep_ = std::move(rep);
  return v;
}

Value Value::MakeSmall(int64_t x) {
  Value v;
  v.kind_ = Kind::Int;
  v.form_ = Form::Small;
  v.small_ = x;
  return v;
}

// The form stays None, so code that looks for Form::Small does not take a bool for an integer
// although small_ holds it.
Value Value::MakeBoolValue(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.small_ = b;
  return v;
}

Value MakeUnknown() { return Value(); }
Value MakeBool(bool b) { return Value::MakeBoolValue(b); }
Value MakeInt64(int64_t x) { return Value::MakeSmall(x); }

Value MakeString(std::string s) {
  auto r = std::make_shared<Rep>();
  r->s = std::move(s);
  return Value::MakeRepValue(Kind::String, Value::Form::None, std::move(r));
}

Value MakeUint64(uint64_t x) {
  // Values from 2^63 up do not fit int64. They are imported as one 8-byte word, because unsigned
  // long has only 32 bits on some platforms.
  if (x < (uint64_t(1) << 63)) return Value::MakeSmall(int64_t(x));
  Int z;
  mpz_import(z.v, 1, 1, sizeof(x), 0, 0, &x);
  return MakeBigInt(z.v);
}

Value MakeBigInt(const mpz_t z) {
  // Keeps integers in their smallest form: with a 64-bit long, a Big from here is outside int64,
  // which Int64Val relies on when it reports a Big as not exact.
  if (mpz_fits_slong_p(z)) return Value::MakeSmall(mpz_get_si(z));
  auto r = std::make_shared<Rep>();
  mpz_set(r->z.v, z);
  return Value::MakeRepValue(Kind::Int, Value::Form::Big, std::move(r));
}

Value MakeRatValue(const mpq_t q) {
  // The fraction stays exact only while both parts have fewer than 4096 bits. A small number with
  // a long denominator is therefore rounded too.
  if (mpz_sizeinbase(mpq_numref(q), 2) < size_t(kMaxExp) &&
      mpz_sizeinbase(mpq_denref(q), 2) < size_t(kMaxExp)) {
    auto r = std::make_shared<Rep>();
    mpq_set(r->q.v, q);
    return Value::MakeRepValue(Kind::Float, Value::Form::Rat, std::move(r));
  }
  return MakeFloatValue(q);
}

Value MakeFloatValue(const mpq_t q) {
  auto r = std::make_shared<Rep>();
  mpq_set(r->q.v, q);
  // Zero has no exponent and is stored as it is. Otherwise the unit is 2^(e-512), which leaves 512
  // significant bits. The result is still stored as a fraction; only the form marks it as rounded.
  if (mpq_sgn(q) != 0) RoundToLsb(r->q.v, Exponent(q) - kFloatPrec);
  return Value::MakeRepValue(Kind::Float, Value::Form::Float, std::move(r));
}

Value MakeComplexValue(const Value& re, const Value& im) {
  // An Unknown part makes the whole value Unknown, so a complex value built here has two known
  // parts.
  if (re.kind() == Kind::Unknown || im.kind() == Kind::Unknown) return Value();
  auto r = std::make_shared<Rep>();
  r->re = re;
  r->im = im;
  return Value::MakeRepValue(Kind::Complex, Value::Form::Complex, std::move(r));
}

Value MakeFloat64(double x) {
  if (!std::isfinite(x)) return Value();
  Rat q;
  // A finite double is a binary fraction, so this conversion is exact. Infinities and NaN have no
  // fraction and have returned above.
  mpq_set_d(q.v, x + 0.0);
  int e = 0;
  std::frexp(x, &e);
  if (-kMaxExp < e && e < kMaxExp) return MakeRatValue(q.v);
  return MakeFloatValue(q.v);
}

Value MakeImag(const Value& x) {
  switch (x.kind()) {
    case Kind::Unknown: return x;
    case Kind::Int: case Kind::Float: return MakeComplexValue(MakeInt64(0), x);
    default: return Value();
  }
}

long Exponent(const mpq_t q) {
  long bn = long(mpz_sizeinbase(mpq_numref(q), 2));
  long bd = long(mpz_sizeinbase(mpq_denref(q), 2));
  // The bit lengths place |q| between 2^(k-1) and 2^(k+1), so the answer is k or k + 1, and
  // comparing |q| with 2^k decides. For 3/4, k is 2 - 3 = -1; 3 * 2 = 6 is not below 4, so the
  // result is 0, and indeed 1/2 <= 3/4 < 1.
  long k = bn - bd;
  Int n, d;
  mpz_abs(n.v, mpq_numref(q));
  if (k >= 0) {
    mpz_mul_2exp(d.v, mpq_denref(q), k);
  } else {
    mpz_set(d.v, mpq_denref(q));
    mpz_mul_2exp(n.v, n.v, -k);
  }
  return mpz_cmp(n.v, d.v) >= 0 ? k + 1 : k;
}

namespace {

// What happens to the part below the last kept bit. The directions refer to the magnitude, so they
// are the same for both signs.
enum class Mode { Even, ToZero, AwayFromZero };

// Divides |q| by 2^lsb, rounds the whole quotient t according to the remainder r, then restores
// sign and scale. With lsb 0 and Mode::Even, 5/2 gives t = 2 and a tie, and stays 2; 7/2 gives t =
// 3 and a tie, and becomes 4.
void RoundMode(mpq_t q, long lsb, Mode mode) {
  int sign = mpq_sgn(q);
  if (sign == 0) return;
  Int n, d, t, r;
  mpz_abs(n.v, mpq_numref(q));
  mpz_set(d.v, mpq_denref(q));
  if (lsb < 0) mpz_mul_2exp(n.v, n.v, -lsb);
  else mpz_mul_2exp(d.v, d.v, lsb);
  mpz_tdiv_qr(t.v, r.v, n.v, d.v);
  if (mpz_sgn(r.v) != 0) {
    if (mode == Mode::AwayFromZero) {
      mpz_add_ui(t.v, t.v, 1);
    } else if (mode == Mode::Even) {
      // Doubling the remainder compares it with half a unit without leaving integers.
      mpz_mul_2exp(r.v, r.v, 1);
      int c = mpz_cmp(r.v, d.v);
      if (c > 0 || (c == 0 && mpz_odd_p(t.v))) mpz_add_ui(t.v, t.v, 1);
    }
  }
  if (sign < 0) mpz_neg(t.v, t.v);
  // The denominator is 1 here, and the scaling by a power of two keeps lowest terms, so no
  // canonicalizing is needed. The result can be zero when |q| was less than one unit.
  mpq_set_z(q, t.v);
  if (lsb < 0) mpq_div_2exp(q, q, -lsb);
  else mpq_mul_2exp(q, q, lsb);
}

}  // namespace

void RoundToLsb(mpq_t q, long lsb) { RoundMode(q, lsb, Mode::Even); }

// A value without a numeric form gives 0, so out is set in every case. Callers that must tell such
// a value from a real zero check its kind first.
void ToRat(const Value& x, mpq_t out) {
  switch (x.form()) {
    case Value::Form::Small: mpq_set_si(out, x.small(), 1); break;
    case Value::Form::Big: mpq_set_z(out, x.rep()->z.v); break;
    case Value::Form::Rat: case Value::Form::Float: mpq_set(out, x.rep()->q.v); break;
    default: mpq_set_si(out, 0, 1); break;
  }
}

void ToMpz(const Value& x, mpz_t out) {
  if (x.form() == Value::Form::Small) mpz_set_si(out, x.small());
  else if (x.form() == Value::Form::Big) mpz_set(out, x.rep()->z.v);
  else mpz_set_si(out, 0);
}

bool BoolVal(const Value& x) { return x.kind() == Kind::Bool && x.small() != 0; }

// The reference points into the shared Rep and lasts only while some Value holds it. For other
// kinds it refers to a static empty string.
const std::string& StringVal(const Value& x) {
  static const std::string empty;
  return x.kind() == Kind::String ? x.rep()->s : empty;
}

bool Int64Val(const Value& x, int64_t* out) {
  if (x.form() == Value::Form::Small) { *out = x.small(); return true; }
  *out = 0;
  if (x.form() == Value::Form::Big) {
    *out = int64_t(mpz_get_ui(x.rep()->z.v));
    if (mpz_sgn(x.rep()->z.v) < 0) *out = -*out;
  }
  return false;
}

bool Uint64Val(const Value& x, uint64_t* out) {
  *out = 0;
  if (x.form() == Value::Form::Small) {
    *out = uint64_t(x.small());
    return x.small() >= 0;
  }
  if (x.form() != Value::Form::Big) return false;
  const mpz_t& z = x.rep()->z.v;
  // The length must be checked before the export: mpz_export writes as many words as the number
  // needs, and v has room for one.
  if (mpz_sgn(z) < 0 || mpz_sizeinbase(z, 2) > 64) return false;
  size_t count = 0;
  uint64_t v = 0;
  mpz_export(&v, &count, 1, sizeof(v), 0, 0, z);
  *out = v;
  return true;
}

Value RoundFloat(const Value& x, int mantBits, int minExp, int maxExp) {
  if (x.kind() != Kind::Int && x.kind() != Kind::Float) return Value();
  Rat q;
  ToRat(x, q.v);
  if (mpq_sgn(q.v) != 0) {
    // Keeps mantBits bits, but the unit never goes below 2^(minExp - mantBits), so tiny values
    // keep fewer bits, as subnormals do. For float64 that limit is -1021 - 53 = -1074.
    long e = Exponent(q.v);
    long lsb = e - mantBits;
    if (lsb < minExp - mantBits) lsb = minExp - mantBits;
    RoundToLsb(q.v, lsb);
    // Tested after rounding, since rounding up can carry into the next power of two. Rounding can
    // also give zero, for which Exponent is not defined.
    if (mpq_sgn(q.v) != 0 && Exponent(q.v) > maxExp) return Value();
  }
  return MakeRatValue(q.v);
}

namespace {

double ToDouble(const Value& x, int mant, int minExp, int maxExp, bool* exact) {
  if (exact) *exact = false;
  if (x.kind() != Kind::Int && x.kind() != Kind::Float) return 0;
  Rat q, orig;
  ToRat(x, q.v);
  mpq_set(orig.v, q.v);
  int sign = mpq_sgn(q.v);
  if (sign == 0) { if (exact) *exact = true; return 0; }
  long lsb = Exponent(q.v) - mant;
  if (lsb < minExp - mant) lsb = minExp - mant;
  // mpq_get_d truncates, so rounding to even has to happen first. 9007199254740993 is 2^53 + 1
  // with exponent 54, so the unit is 2; the tie goes to the even quotient and gives
  // 9007199254740992, reported as not exact.
  RoundToLsb(q.v, lsb);
  if (mpq_sgn(q.v) != 0 && Exponent(q.v) > maxExp) return sign * HUGE_VAL;
  if (exact) *exact = mpq_equal(q.v, orig.v) != 0;
  return mpq_get_d(q.v);  // exact: q has at most mant bits
}

}  // namespace

double Float64Val(const Value& x, bool* exact) {
  // The exponents follow Exponent, where the mantissa lies between 1/2 and 1. They are one higher
  // than the usual -1022 and 1023.
  return ToDouble(x, 53, -1021, 1024, exact);
}

double Float32Val(const Value& x, bool* exact) {
  // The smallest unit is 2^(-125 - 24) = 2^-149, the least positive float32.
  return ToDouble(x, 24, -125, 128, exact);
}

int BitLen(const Value& x) {
  if (x.form() == Value::Form::Small) {
    // Negating INT64_MIN directly would overflow. Adding 1 first gives INT64_MAX after negation,
    // and the unsigned + 1 then reaches 2^63.
    uint64_t v = x.small() < 0 ? uint64_t(-(x.small() + 1)) + 1 : uint64_t(x.small());
    int n = 0;
    while (v) { n++; v >>= 1; }
    return n;
  }
  if (x.form() == Value::Form::Big) return int(mpz_sizeinbase(x.rep()->z.v, 2));
  return 0;
}

int Sign(const Value& x) {
  switch (x.form()) {
    case Value::Form::Small: return x.small() < 0 ? -1 : x.small() > 0;
    case Value::Form::Big: return mpz_sgn(x.rep()->z.v);
    case Value::Form::Rat: case Value::Form::Float: return mpq_sgn(x.rep()->q.v);
    case Value::Form::Complex:
      return Sign(x.rep()->re) | Sign(x.rep()->im);
    default: return x.kind() == Kind::Unknown ? 1 : 0;
  }
}

bool IsInt(const Value& x) {
  switch (x.kind()) {
    case Kind::Int: return true;
    case Kind::Float: return ToInt(x).kind() == Kind::Int;
    case Kind::Complex: return Sign(x.rep()->im) == 0 && IsInt(x.rep()->re);
    default: return false;
  }
}

Value Real(const Value& x) {
  switch (x.kind()) {
    case Kind::Unknown: case Kind::Int: case Kind::Float: return x;
    case Kind::Complex: return x.rep()->re;
    default: return Value();
  }
}

Value Imag(const Value& x) {
  switch (x.kind()) {
    case Kind::Unknown: return x;
    case Kind::Int: case Kind::Float: return MakeInt64(0);
    case Kind::Complex: return x.rep()->im;
    default: return Value();
  }
}

namespace {

// Relies on lowest terms: 6/2 has to be held as 3/1 to be recognized.
bool RatIsInt(const mpq_t q) { return mpz_cmp_ui(mpq_denref(q), 1) == 0; }

}  // namespace

Value ToInt(const Value& x) {
  switch (x.form()) {
    case Value::Form::Small: case Value::Form::Big: return x;
    case Value::Form::Rat:
      if (RatIsInt(x.rep()->q.v)) return MakeBigInt(mpq_numref(x.rep()->q.v));
      return Value();
    case Value::Form::Float: {
      const mpq_t& q = x.rep()->q.v;
      if (mpq_sgn(q) == 0) return MakeInt64(0);
      long e = Exponent(q);
      // Too small to be an integer, or too large to be expanded: 1e5000 is whole, but with
      // exponent 16610 it gives Unknown.
      if (e <= -kMaxExp || e >= kMaxExp) return Value();
      if (RatIsInt(q)) return MakeBigInt(mpq_numref(q));
      // An integer after rounding a little either way is taken as one:
      // the difference comes from rounding in earlier operations.
      constexpr int kDelta = 4;
      // Drops the last 4 of the 512 bits in both directions. 3 + 2^-509 becomes 3 when rounded
      // toward zero; 3 - 2^-509 does so only when rounded away from it.
      for (Mode m : {Mode::ToZero, Mode::AwayFromZero}) {
        Rat t;
        mpq_set(t.v, q);
        RoundMode(t.v, e - (kFloatPrec - kDelta), m);
        if (RatIsInt(t.v)) return MakeBigInt(mpq_numref(t.v));
      }
      return Value();
    }
    case Value::Form::Complex: {
      // ToFloat gives a Float only when the imaginary part is zero, so other complex values end as
      // Unknown.
      Value re = ToFloat(x);
      if (re.kind() == Kind::Float) return ToInt(re);
      return Value();
    }
    default: return Value();
  }
}

Value ToFloat(const Value& x) {
  switch (x.form()) {
    case Value::Form::Small: case Value::Form::Big: {
      Rat q;
      ToRat(x, q.v);
      // An integer of 4096 bits or more does not stay exact here: MakeRatValue rounds it to 512
      // bits.
      return MakeRatValue(q.v);
    }
    case Value::Form::Rat: case Value::Form::Float: return x;
    case Value::Form::Complex:
      if (Sign(x.rep()->im) == 0) return ToFloat(x.rep()->re);
      return Value();
    default: return Value();
  }
}

Value ToComplex(const Value& x) {
  switch (x.kind()) {
    case Kind::Int: case Kind::Float: return MakeComplexValue(x, MakeInt64(0));
    case Kind::Complex: return x;
    default: return Value();
  }
}

}  // namespace constant
