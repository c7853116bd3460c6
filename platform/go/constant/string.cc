// Text forms of constant values.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/fmt/fmt.h"
#include "platform/go/constant/constant.h"
#include "platform/go/constant/rep.h"

namespace constant {

namespace {

std::string MpzString(const mpz_t z) {
  // mpz_sizeinbase leaves out the sign and may be one too high in base 10. Two extra bytes hold a
  // minus and the null, and the string is then cut at the null.
  std::string s(mpz_sizeinbase(z, 10) + 2, '\0');
  mpz_get_str(s.data(), 10, z);
  s.resize(std::char_traits<char>::length(s.c_str()));
  return s;
}

// A float in Go's binary exponent form "0x.<hex mantissa>p<exp>".
std::string FloatText(const mpq_t q) {
  if (mpq_sgn(q) == 0) return "0";
  long e = Exponent(q);
  // mantissa m = |q| * 2^(bits - e) as an odd integer of "bits" bits
  Int m;
  Rat t;
  mpq_abs(t.v, q);
  // Scales |q| into the range from 2^511 up to, but not including, 2^512. Values from
  // MakeFloatValue have at most 512 significant bits, so the division below loses nothing.
  long shift = kFloatPrec - e;
  if (shift >= 0) mpq_mul_2exp(t.v, t.v, shift);
  else mpq_div_2exp(t.v, t.v, -shift);
  mpz_tdiv_q(m.v, mpq_numref(t.v), mpq_denref(t.v));
  // left-align the mantissa to whole hex digits
  long bits = long(mpz_sizeinbase(m.v, 2));
  if (bits % 4) mpz_mul_2exp(m.v, m.v, 4 - bits % 4);
  std::string hex(mpz_sizeinbase(m.v, 16) + 2, '\0');
  mpz_get_str(hex.data(), 16, m.v);
  hex.resize(std::char_traits<char>::length(hex.c_str()));
  while (!hex.empty() && hex.back() == '0') hex.pop_back();
  // The mantissa is a fraction of at least one half, so 2^5000 is written 0x.8p+5001.
  std::string out = mpq_sgn(q) < 0 ? "-0x." : "0x.";
  out += hex;
  out += e >= 0 ? "p+" : "p";
  out += std::to_string(e);
  return out;
}

std::string G6(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

// A decimal approximation of a float, in float64 formatting when in range.
std::string FloatString(const mpq_t q) {
  Rat f;
  mpq_set(f.v, q);
  if (mpq_sgn(f.v) == 0) return "0";
  long e = Exponent(f.v);
  RoundToLsb(f.v, e - kFloatPrec);
  double d = Float64Val(MakeRatValue(f.v));
  // Zero here means underflow, as a true zero has already returned. It and infinity go on to the
  // logarithmic path.
  if (d != 0 && std::isfinite(d)) return G6(d);
  // Out of float64 range: f ~ m * 2^e with 0.5 <= |m| < 1.
  Rat mant;
  mpq_set(mant.v, f.v);
  if (e >= 0) mpq_div_2exp(mant.v, mant.v, e);
  else mpq_mul_2exp(mant.v, mant.v, -e);
  double m = mpq_get_d(mant.v);
  // 2^e equals 10^dd. The whole part of dd becomes the decimal exponent and the rest is multiplied
  // into m. For 1e5000, e is 16610 and dd about 5000.11, so m becomes about 0.779 * 1.283 = 1 with
  // ex = 5000.
  double dd = double(e) * (std::log(2.0) / std::log(10.0));
  long ex = long(dd);
  m *= std::pow(10, dd - double(ex));
  double am = std::fabs(m);
  // A value within 0.5e-6 below 1 prints as 1 in six digits, so it is not shifted to the next
  // lower exponent.
  if (am < 1 - 0.5e-6) {
    m *= 10;
    ex--;
  } else if (am >= 10) {
    m /= 10;
    ex++;
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.6ge%+ld", m, ex);
  return buf;
}

std::string RatExact(const mpq_t q) {
  if (mpz_cmp_ui(mpq_denref(q), 1) == 0) return MpzString(mpq_numref(q));
  return MpzString(mpq_numref(q)) + "/" + MpzString(mpq_denref(q));
}

// Counts UTF-8 runes of s; an invalid byte counts as one.
size_t RuneCount(std::string_view s, size_t limitBytes, size_t* bytes) {
  // limitBytes bounds where a rune may start, not where it ends. A limit of 1 thus measures one
  // whole rune, which is how String steps through its text.
  size_t n = 0, i = 0;
  while (i < s.size() && i < limitBytes) {
    unsigned char c = s[i];
    size_t w = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    i += w;
    n++;
  }
  if (bytes) *bytes = i;
  return n;
}

}  // namespace

std::string ExactString(const Value& x) {
  switch (x.form()) {
    case Value::Form::Small: return std::to_string(x.small());
    case Value::Form::Big: return MpzString(x.rep()->z.v);
    case Value::Form::Rat: return RatExact(x.rep()->q.v);
    case Value::Form::Float: return FloatText(x.rep()->q.v);
    case Value::Form::Complex:
      return "(" + ExactString(x.rep()->re) + " + " + ExactString(x.rep()->im) + "i)";
    default: break;
  }
  // Bools, strings and Unknown have Form::None, so only the kind tells them apart.
  switch (x.kind()) {
    case Kind::Bool: return BoolVal(x) ? "true" : "false";
    case Kind::String: return fmt::Quote(StringVal(x));
    default: return "unknown";
  }
}

std::string String(const Value& x) {
  switch (x.form()) {
    case Value::Form::Rat: case Value::Form::Float: return FloatString(x.rep()->q.v);
    case Value::Form::Complex:
      return "(" + String(x.rep()->re) + " + " + String(x.rep()->im) + "i)";
    default: break;
  }
  if (x.kind() == Kind::String) {
    constexpr size_t kMaxLen = 72;
    std::string s = fmt::Quote(StringVal(x));
    // The count includes the quotes and escapes added by Quote. Beyond 72 runes the first 69 are
    // kept and "..." brings the text back to 72, without a closing quote. Cutting at rune starts
    // keeps a multi-byte character whole.
    if (RuneCount(s, s.size(), nullptr) > kMaxLen) {
      size_t bytes = 0;
      size_t i = 0, n = 0;
      while (n < kMaxLen - 3 && i < s.size()) {
        size_t b;
        RuneCount(std::string_view(s).substr(i), 1, &b);
        i += b;
        n++;
      }
      bytes = i;
      s = s.substr(0, bytes) + "...";
    }
    return s;
  }
  return ExactString(x);
}

}  // namespace constant
