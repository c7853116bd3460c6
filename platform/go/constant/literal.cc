// Values of Go literals.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/go/constant/constant.h"
#include "platform/go/constant/rep.h"

namespace constant {

namespace {

// Decimal exponents beyond this make a literal Unknown rather than a
// number too large to compute with.
constexpr long kMaxDecimalExp = 400000;

// Value of a digit in bases up to 16. Other characters give 99, above every base used here, so the
// single test against base rejects wrong digits and non-digits alike.
int DigitVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Strips the base prefix of lit into *base (10 when none).
std::string_view Prefix(std::string_view lit, int* base) {
  *base = 10;
  // A legacy octal such as "017" has no letter after the zero and keeps base 10; IntLiteral deals
  // with that form itself.
  if (lit.size() >= 2 && lit[0] == '0') {
    // Setting bit 0x20 folds ASCII capitals to small letters, so 0X, 0O and 0B count too.
    char c = lit[1] | 0x20;
    if (c == 'x') *base = 16;
    else if (c == 'o') *base = 8;
    else if (c == 'b') *base = 2;
    if (*base != 10) return lit.substr(2);
  }
  return lit;
}

// Appends the digits of s (underscores dropped) to out; false on a digit
// outside base or a misplaced underscore.
bool Digits(std::string_view s, int base, std::string* out) {
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '_') continue;
    if (DigitVal(s[i]) >= base) return false;
    out->push_back(s[i]);
  }
  return true;
}

// Computes in 64 bits first and turns to GMP only when the value exceeds INT64_MAX. A sign is
// applied after the rest is parsed, so the digits of -9223372036854775808 first become a big
// integer, which is then negated.
Value IntLiteral(std::string_view lit) {
  if (!lit.empty() && (lit[0] == '-' || lit[0] == '+')) {
    Value v = IntLiteral(lit.substr(1));
    return lit[0] == '-' ? UnaryOp(Op::Sub, v, 0) : v;
  }
  int base;
  std::string_view body = Prefix(lit, &base);
  // A zero followed by more text is the old octal form: "017" is 15, and "08" fails on its 8. The
  // size test leaves a plain "0" in base 10.
  if (base == 10 && lit.size() > 1 && lit[0] == '0') {
    base = 8;
    body = lit.substr(1);
  }
  // Most literals fit in 64 bits: no digit string, no big integer.
  uint64_t small = 0;
  // any records that a digit was seen, so that "0x" is not taken for zero. fits is never set again
  // once it is cleared, but the loop goes on, to check the remaining digits.
  bool any = false, fits = true;
  for (char c : body) {
    if (c == '_') continue;
    int d = DigitVal(c);
    if (d >= base) return Value();
    any = true;
    // Tests small * base + d against INT64_MAX without computing a product that could overflow. In
    // base 10, 922337203685477580 can take a final 7 but not an 8.
    if (small > (uint64_t(INT64_MAX) - uint64_t(d)) / uint64_t(base)) fits = false;
    if (fits) small = small * uint64_t(base) + uint64_t(d);
  }
  if (any && fits) return MakeInt64(int64_t(small));
  std::string digits;
  if (!Digits(body, base, &digits)) return Value();
  if (digits.empty()) return base == 8 && body.empty() ? MakeInt64(0) : Value();
  Int z;
  // mpz_set_str with an explicit base accepts neither a prefix nor underscores, so it gets the
  // bare digits.
  if (mpz_set_str(z.v, digits.c_str(), base) != 0) return Value();
  return MakeBigInt(z.v);
}

// The exact value of a floating-point literal (also integer digits, in any
// base, as imaginary literals allow).
Value FloatLiteral(std::string_view lit) {
  if (!lit.empty() && (lit[0] == '-' || lit[0] == '+')) {
    Value v = FloatLiteral(lit.substr(1));
    return lit[0] == '-' ? UnaryOp(Op::Sub, v, 0) : v;
  }
  int base;
  // Unlike in IntLiteral, a leading zero without a letter stays decimal here: 0123i is 123i.
  std::string_view body = Prefix(lit, &base);
  // In base 16 'e' is a digit, so 'p' marks the exponent. Bases 2 and 8 have none, and 0 switches
  // the test off.
  char expChar = base == 16 ? 'p' : 'e';
  if (base == 2 || base == 8) expChar = 0;
  // The mantissa is collected as one integer without its point, and frac counts the digits after
  // it: "1_0.2_5" gives "1025" and 2.
  std::string mant;
  long frac = 0;
  size_t i = 0;
  bool dot = false;
  for (; i < body.size(); i++) {
    char c = body[i];
    if (c == '_') continue;
    if (c == '.') {
      if (dot || base == 2 || base == 8) return Value();
      dot = true;
      continue;
    }
    // This test must precede the digit check, which would refuse the exponent letter.
    if (expChar && (c | 0x20) == expChar) break;
    if (DigitVal(c) >= base) return Value();
    mant.push_back(c);
    if (dot) frac++;
  }
  if (mant.empty()) return Value();
  long exp = 0;
  if (i < body.size()) {
    i++;
    bool neg = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) neg = body[i++] == '-';
    if (i == body.size()) return Value();
    for (; i < body.size(); i++) {
      if (body[i] == '_') continue;
      if (body[i] < '0' || body[i] > '9') return Value();
      // Digits are dropped once exp reaches 100000000, so it stays below 1000000000 and cannot
      // overflow a 32-bit long.
      if (exp < 100000000) exp = exp * 10 + (body[i] - '0');
    }
    if (neg) exp = -exp;
  }
  Rat q;
  if (mpz_set_str(mpq_numref(q.v), mant.c_str(), base) != 0) return Value();
  // Zero leaves before the exponent limits apply, so it stays zero whatever exponent follows it.
  if (mpz_sgn(mpq_numref(q.v)) == 0) return MakeRatValue(q.v);
  if (base == 16) {
    // A hex digit after the point is worth four bits: 0x1.8p1 is 0x18 with exponent 1 - 4 = -3,
    // thus 24/8 = 3.
    long e2 = exp - 4 * frac;
    if (e2 > 8 * kMaxDecimalExp || e2 < -8 * kMaxDecimalExp) return Value();
    if (e2 >= 0) mpq_mul_2exp(q.v, q.v, e2);
    else mpq_div_2exp(q.v, q.v, -e2);
  } else if (base == 10) {
    // 2.5e-5000 is 25 * 10^-5001. The limit is tested before the power is computed, since the size
    // of the power grows with e10.
    long e10 = exp - frac;
    if (e10 > kMaxDecimalExp || e10 < -kMaxDecimalExp) return Value();
    Int p;
    mpz_ui_pow_ui(p.v, 10, e10 < 0 ? -e10 : e10);
    if (e10 >= 0) mpz_mul(mpq_numref(q.v), mpq_numref(q.v), p.v);
    else mpz_set(mpq_denref(q.v), p.v);
    // The parts were written directly and may share factors, while GMP's fraction functions expect
    // lowest terms: .25 starts as 25/100 and becomes 1/4.
    mpq_canonicalize(q.v);
  }
  // The magnitude decides here, not the length of the parts as in MakeRatValue. 1e1000 has e =
  // 3322 and stays an exact fraction; 1e5000 has e = 16610 and becomes a 512-bit float.
  long e = Exponent(q.v);
  if (-kMaxExp < e && e < kMaxExp) {
    auto r = std::make_shared<Rep>();
    mpq_set(r->q.v, q.v);
    return Value::MakeRepValue(Kind::Float, Value::Form::Rat, std::move(r));
  }
  return MakeFloatValue(q.v);
}

// Encodes r in one to four bytes, six payload bits in each byte after the lead: U+00E9 becomes C3
// A9. r must be a valid code point, which UnquoteChar ensures for escapes.
void AppendUTF8(std::string* out, uint32_t r) {
  if (r < 0x80) {
    out->push_back(char(r));
  } else if (r < 0x800) {
    out->push_back(char(0xC0 | (r >> 6)));
    out->push_back(char(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out->push_back(char(0xE0 | (r >> 12)));
    out->push_back(char(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(char(0x80 | (r & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (r >> 18)));
    out->push_back(char(0x80 | ((r >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(char(0x80 | (r & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at s; invalid bytes give U+FFFD of width 1.
uint32_t DecodeRune(std::string_view s, size_t* width) {
  // s must not be empty. The width changes from 1 only on success, so after an error the caller
  // moves on by one byte.
  unsigned char c = s[0];
  *width = 1;
  if (c < 0x80) return c;
  int n = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (n == 0 || s.size() < size_t(n)) return 0xFFFD;
  // Keeps the payload of the lead byte: mask 0x1F for two bytes, 0x0F for three, 0x07 for four.
  uint32_t r = c & (0x7F >> n);
  for (int i = 1; i < n; i++) {
    unsigned char d = s[i];
    if ((d & 0xC0) != 0x80) return 0xFFFD;
    r = r << 6 | (d & 0x3F);
  }
  // Smallest code point for each length, indexed by n. A lower result is an overlong form, such as
  // C0 80 for zero, and counts as invalid.
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < kMin[n] || r > 0x10FFFF || (r >= 0xD800 && r < 0xE000)) return 0xFFFD;
  *width = n;
  return r;
}

// Decodes one character or escape at s[*i] of a literal quoted by quote.
// *isByte tells that the value is a raw byte (\x, octal). False on error.
bool UnquoteChar(std::string_view s, size_t* i, char quote, uint32_t* value,
                 bool* isByte) {
  *isByte = false;
  char c = s[*i];
  // The callers have removed the outer quotes, so a bare quote inside the body is an error.
  if (c == quote && quote != 0) return false;
  if (c != '\\') {
    size_t w;
    *value = DecodeRune(s.substr(*i), &w);
    *i += w;
    return true;
  }
  if (++*i >= s.size()) return false;
  c = s[(*i)++];
  int n = 0, base = 16;
  switch (c) {
    case 'a': *value = 7; return true;
    case 'b': *value = 8; return true;
    case 'f': *value = 12; return true;
    case 'n': *value = 10; return true;
    case 'r': *value = 13; return true;
    case 't': *value = 9; return true;
    case 'v': *value = 11; return true;
    case '\\': *value = '\\'; return true;
    // Only the literal's own quote may be escaped: \" is refused in a rune and \' in a string.
    case '\'': case '"':
      if (c != quote) return false;
      *value = c;
      return true;
    case 'x': n = 2; break;
    case 'u': n = 4; break;
    case 'U': n = 8; break;
    default:
      // An octal escape has three digits. The first is already in c, so two remain, and its value
      // starts the sum: \101 runs 1, 8, 65.
      if (c < '0' || c > '7') return false;
      n = 2;
      base = 8;
      *value = c - '0';
      break;
  }
  // The eight hex digits of \U exactly fill 32 bits, so v cannot overflow.
  uint32_t v = base == 8 ? *value : 0;
  for (int k = 0; k < n; k++) {
    if (*i >= s.size()) return false;
    int d = DigitVal(s[(*i)++]);
    if (d >= base) return false;
    v = v * base + d;
  }
  if (base == 8 || c == 'x') {
    // Three octal digits can reach 511, so \400, which is 256, fails here. Two hex digits cannot
    // exceed 255.
    if (v > 255) return false;
    *isByte = true;
  } else if (v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) {
    return false;
  }
  *value = v;
  return true;
}

Value CharLiteral(std::string_view lit) {
  if (lit.size() < 3 || lit.front() != '\'' || lit.back() != '\'') return Value();
  std::string_view body = lit.substr(1, lit.size() - 2);
  size_t i = 0;
  uint32_t v;
  bool isByte;
  if (!UnquoteChar(body, &i, '\'', &v, &isByte)) return Value();
  return MakeInt64(v);
}

Value StringLiteral(std::string_view lit) {
  // Without this a lone quote would pass as both the opening and the closing one.
  if (lit.size() < 2) return Value();
  char q = lit.front();
  if (lit.back() != q) return Value();
  std::string_view body = lit.substr(1, lit.size() - 2);
  std::string out;
  out.reserve(body.size());
  if (q == '`') {
    if (body.find('`') != std::string_view::npos) return Value();
    for (size_t i = 0; i < body.size();) {  // carriage returns dropped
      // When no carriage return is left, min turns npos into the end of the body, so the last
      // stretch is copied and the loop ends.
      size_t j = std::min(body.find('\r', i), body.size());
      out.append(body, i, j - i);
      i = j + 1;
    }
    return MakeString(std::move(out));
  }
  if (q != '"') return Value();
  for (size_t i = 0; i < body.size();) {
    // An interpreted string may not span lines. The plain run below stops at a newline as well, so
    // it is caught here on the next round.
    if (body[i] == '\n') return Value();
    if (body[i] != '\\' && body[i] != '"') {  // plain bytes copy as they are
      size_t j = i + 1;
      while (j < body.size() && body[j] != '\\' && body[j] != '"' && body[j] != '\n') j++;
      out.append(body, i, j - i);
      i = j;
      continue;
    }
    uint32_t v;
    bool isByte;
    if (!UnquoteChar(body, &i, '"', &v, &isByte)) return Value();
    if (isByte) out.push_back(char(v));
    else AppendUTF8(&out, v);
  }
  return MakeString(std::move(out));
}

}  // namespace

Value MakeFromLiteral(std::string_view lit, LitKind kind) {
  switch (kind) {
    case LitKind::Int: return IntLiteral(lit);
    case LitKind::Float: return FloatLiteral(lit);
    case LitKind::Imag:
      if (!lit.empty() && lit.back() == 'i') {
        // FloatLiteral also takes integers with a base prefix, so 0b11i is read in base 2 and
        // gives 3i.
        Value im = FloatLiteral(lit.substr(0, lit.size() - 1));
        if (im.kind() != Kind::Unknown) return MakeComplexValue(MakeInt64(0), im);
      }
      return Value();
    case LitKind::Char: return CharLiteral(lit);
    case LitKind::String: return StringLiteral(lit);
  }
  return Value();
}

Value MakeIntFromString(std::string_view decimal) {
  // GMP needs a terminating null, which a string_view does not promise, hence the copy.
  std::string s(decimal);
  Int z;
  if (s.empty() || mpz_set_str(z.v, s.c_str(), 10) != 0) return Value();
  return MakeBigInt(z.v);
}

}  // namespace constant
