/*
 * Turns Go source text into tokens, one for each call of Scan, with automatic semicolons. The
 * scanner keeps one character of lookahead: ch_ is the current character, offset_ its start and
 * rd_ the offset behind it. Scan skips blanks, handles names and one-byte tokens itself and leaves
 * the rest to ScanOther, which picks a method by the first character. insert_semi_ carries over
 * from one token to the next and decides whether a newline is a token. Init must run first, and
 * literals are mostly views into the source, which must outlive them.
 */
#include "platform/go/scanner/scanner.h"

#include <cstring>
#include <memory>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/fmt/fmt.h"
#include "platform/go/token/keywords.h"
#include "platform/go/token/unicode.h"
#include "platform/path/path.h"

namespace scanner {


using token::Token;

namespace {

// Characters are held as signed 32-bit values so that the end of input differs from each possible
// rune, NUL included.
constexpr int32_t kEOF = -1;
constexpr char32_t kBOM = 0xFEFF;

// Sets bit 0x20, so 'X' (0x58) becomes 'x' (0x78). Other characters change as well, but none from
// outside the letters lands in a to z, and -1 stays -1.
inline int32_t Lower(int32_t ch) { return ('a' - 'A') | ch; }
inline bool IsDecimal(int32_t ch) { return '0' <= ch && ch <= '9'; }
inline bool IsHex(int32_t ch) { return IsDecimal(ch) || ('a' <= Lower(ch) && Lower(ch) <= 'f'); }
inline bool IsLetter(int32_t ch) {
  return ('a' <= Lower(ch) && Lower(ch) <= 'z') || ch == '_' ||
         (ch >= 0x80 && token::IsLetter(char32_t(ch)));
}
inline bool IsDigit(int32_t ch) { return IsDecimal(ch) || (ch >= 0x80 && token::IsDigit(char32_t(ch))); }
// Lookup table built at compile time. With 256 entries an unsigned byte cannot index past it, and
// bytes from 0x80 on are false, so non-ASCII text drops out of the fast paths.
struct IdentBytes {
  bool is[256] = {};
  constexpr IdentBytes() {
    for (int c = 'a'; c <= 'z'; c++) is[c] = is[c - 'a' + 'A'] = true;
    for (int c = '0'; c <= '9'; c++) is[c] = true;
    is[int('_')] = true;
  }
};
constexpr IdentBytes kIdentBytes;
inline bool IsIdentByte(unsigned char b) { return kIdentBytes.is[b]; }

// Bit i set: byte p[i] is not a blank (' ' or '\t') / not an ASCII
// identifier byte.
#ifdef __SSE2__
inline unsigned NonBlanks16(const char* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
  // The mask has a bit for each blank; flipping its low 16 bits marks the non-blanks instead.
  return unsigned(_mm_movemask_epi8(blank)) ^ 0xFFFFu;
}
inline unsigned NonIdentBytes16(const char* p) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Unsigned b - lo <= len - 1 as min(x, len - 1) == x.
  auto in = [](__m128i x, char lo, char len) {
    // The subtraction wraps, so bytes below lo become large. For the digits, '9' gives 9 and
    // passes, while '/' gives 0xFF, which min turns into 9, so the comparison fails.
    __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(char(len - 1))), d);
  };
  // Setting 0x20 folds upper case onto lower case, so one range check covers both. Non-ASCII bytes
  // keep their top bit and stay outside the range.
  __m128i id = _mm_or_si128(in(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26), in(v, '0', 10));
  id = _mm_or_si128(id, _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
  return unsigned(_mm_movemask_epi8(id)) ^ 0xFFFFu;
}
// Bit i set: p[i] ends the plain run of a string ('"', '\\', a control
// byte or non-ASCII), of a raw string ('`', a control byte or non-ASCII),
// or of comment text (NUL, non-ASCII, '\n', '\r' or the byte c).
inline unsigned StringStops16(const char* p, char quote, bool escapes) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed, the non-ASCII bytes are below 0x20 too.
  __m128i stop = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(v, _mm_set1_epi8(quote)));
  // In a raw string a backslash is ordinary text, so it is a stop only when escapes is set.
  if (escapes) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  return unsigned(_mm_movemask_epi8(stop));
}
inline unsigned CommentStops16(const char* p, char c) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto eq = [&](char x) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(x)); };
  __m128i stop = _mm_or_si128(_mm_or_si128(eq(0), eq('\n')), _mm_or_si128(eq('\r'), eq(c)));
  // movemask collects the top bit of each byte, so applied to v itself it marks the non-ASCII
  // bytes without another comparison.
  return unsigned(_mm_movemask_epi8(stop)) | unsigned(_mm_movemask_epi8(v));
}
#else
// Portable versions that must set the same bits as the SSE2 ones, since the callers do not know
// which they get.
inline unsigned StringStops16(const char* p, char quote, bool escapes) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) {
    unsigned char b = p[k];
    m |= unsigned(b < 0x20 || b >= 0x80 || b == quote || (escapes && b == '\\')) << k;
  }
  return m;
}
inline unsigned CommentStops16(const char* p, char c) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) {
    unsigned char b = p[k];
    m |= unsigned(b == 0 || b >= 0x80 || b == '\n' || b == '\r' || b == c) << k;
  }
  return m;
}
#endif
// The first offset from i on at which stops sets a bit, looked for 16
// bytes at a time; or where fewer than 16 bytes are left.
template <class F>
inline size_t Skip16(const char* p, size_t i, size_t n, F stops) {
  // Reads stay inside the text because a full 16 bytes must remain. The callers finish the tail
  // byte by byte.
  while (i + 16 <= n) {
    unsigned m = stops(p + i);
    // The lowest set bit is the first stop: with i at 32 and bit 3 set the result is 35. The test
    // for zero is needed because __builtin_ctz(0) is undefined.
    if (m) return i + unsigned(__builtin_ctz(m));
    i += 16;
  }
  return i;
}
#ifndef __SSE2__
inline unsigned NonBlanks16(const char* p) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= unsigned(p[k] != ' ' && p[k] != '\t') << k;
  return m;
}
inline unsigned NonIdentBytes16(const char* p) {
  unsigned m = 0;
  for (int k = 0; k < 16; k++) m |= unsigned(!IsIdentByte(p[k])) << k;
  return m;
}
#endif

int DigitVal(int32_t ch) {
  if (IsDecimal(ch)) return ch - '0';
  if ('a' <= Lower(ch) && Lower(ch) <= 'f') return Lower(ch) - 'a' + 10;
  // 16 is not below any base used here, so a caller's check against its base also rejects
  // non-digits and the end of input.
  return 16;
}

const char* LitName(char prefix) {
  switch (prefix) {
    case 'x': return "hexadecimal literal";
    case 'o': case '0': return "octal literal";
    case 'b': return "binary literal";
  }
  return "decimal literal";
}

// The index of the first misplaced '_' in a number literal, or -1.
int InvalidSep(std::string_view x) {
  char x1 = ' ';  // prefix letter; only 'x' matters
  char d = '.';   // class of the previous char: '_', '0' (digit) or '.' (other)
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    x1 = char(Lower(x[1]));
    if (x1 == 'x' || x1 == 'o' || x1 == 'b') {
      d = '0';
      i = 2;
    }
  }
  for (; i < x.size(); i++) {
    char p = d;
    d = x[i];
    if (d == '_') {
      if (p != '0') return int(i);
    } else if (IsDecimal(d) || (x1 == 'x' && IsHex(d))) {
      // Hex letters count as digits only behind 0x; in "1_e5" the 'e' is an other character and
      // exposes the '_' before it.
      d = '0';
    } else {
      if (p == '_') return int(i) - 1;
      d = '.';
    }
  }
  if (d == '_') return int(x.size()) - 1;
  return -1;
}

}  // namespace

// Gives "U+0041 'A'" for a printable rune and the number alone otherwise, padded to at least four
// hex digits.
std::string FormatRune(char32_t r) {
  char buf[32];
  if (r <= 0xFFFF) snprintf(buf, sizeof buf, "U+%04X", unsigned(r));
  else snprintf(buf, sizeof buf, "U+%X", unsigned(r));
  std::string s = buf;
  // Printable runes are shown too; control characters are not.
  // Printable as strconv.IsPrint: graphic, and of the spaces only U+0020.
  bool printable = r == ' ' || (token::IsGraphic(r) && !token::IsSpace(r) && r != 0x1680 &&
                                !(r >= 0x2000 && r <= 0x200A) && r != 0x202F && r != 0x205F &&
                                r != 0x3000 && r != 0xA0);
  if (printable) {
    s += " '";
    char u[4];
    int n = 0;
    // UTF-8 by hand: the lead byte carries the top bits and each further byte six more. For U+00E9
    // that is 0xC3 followed by 0xA9.
    if (r < 0x80) u[n++] = char(r);
    else if (r < 0x800) { u[n++] = char(0xC0 | (r >> 6)); u[n++] = char(0x80 | (r & 0x3F)); }
    else if (r < 0x10000) {
      u[n++] = char(0xE0 | (r >> 12)); u[n++] = char(0x80 | ((r >> 6) & 0x3F));
      u[n++] = char(0x80 | (r & 0x3F));
    } else {
      u[n++] = char(0xF0 | (r >> 18)); u[n++] = char(0x80 | ((r >> 12) & 0x3F));
      u[n++] = char(0x80 | ((r >> 6) & 0x3F)); u[n++] = char(0x80 | (r & 0x3F));
    }
    s.append(u, n);
    s += "'";
  }
  return s;
}

// Prepares the scanner for a new text and may be called again. The handler and the counters must
// be set before the first Next, which can already report an error. Clearing kept_ ends the life of
// literals that StripCR stored there for the previous text.
void Scanner::Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode,
                   Keeper keep) {
  file_ = file;
  base_ = file->Base();
  src_ = src;
  err_ = std::move(err);
  mode_ = mode;
  keep_ = std::move(keep);
  kept_.clear();
  // A neutral character, so that the first Next does not count a newline.
  ch_ = ' ';
  offset_ = rd_ = line_offset_ = 0;
  line_ = tok_line_ = 1;
  insert_semi_ = false;
  ErrorCount = 0;
  // The line table is computed only if the file does not have one yet and the text has more than
  // one line.
  if (file->LineCount() <= 1 && src.find('\n') != std::string_view::npos) file->SetLinesForContent(src);
  Next();
  if (ch_ == int32_t(kBOM)) Next();  // a BOM at the start is ignored
}

// Moves one character on. Problems are reported but the character is still delivered, so scanning
// goes on.
void Scanner::NextSlow() {
  if (rd_ < int(src_.size())) {
    offset_ = rd_;
    // A newline is counted when it is left, not when it is reached. While ch_ is '\n', line_ and
    // line_offset_ still describe the line it ends.
    if (ch_ == '\n') {
      line_offset_ = offset_;
      line_++;
    }
    unsigned char b = src_[rd_];
    if (b < 0x80) {
      ch_ = b;
      rd_++;
      if (b == 0) Error(offset_, "illegal character NUL");
      return;
    }
    size_t w;
    char32_t r = token::DecodeRune(src_.substr(rd_), &w);
    // The width tells a broken byte from a genuine U+FFFD in the text, which takes three bytes.
    if (r == token::RuneError && w == 1) Error(offset_, "illegal UTF-8 encoding");
    else if (r == 0xFEFF && offset_ > 0) Error(offset_, "illegal byte order mark");
    rd_ += int(w);
    ch_ = int32_t(r);
  } else {
    offset_ = int(src_.size());
    if (ch_ == '\n') {
      line_offset_ = offset_;
      line_++;
    }
    // Further calls at the end change nothing: offset_ stays at the text size, and ch_ is no
    // longer a newline that could be counted again.
    ch_ = -1;  // the end
  }
}

void Scanner::Error(int offs, std::string_view msg) {
  // Without a handler errors are still counted.
  if (err_) err_(file_->PosOf(offs), msg);
  ErrorCount++;
}

__attribute__((always_inline)) inline void Scanner::SkipWhitespace() {
  // As unsigned, -1 becomes the largest value, so one comparison covers both the end and each
  // character above the blank.
  if (uint32_t(ch_) > ' ') return;  // also at the end (-1): nothing to skip
  const char* p = src_.data();
  const size_t n = src_.size();
  size_t i = offset_;
  while (i < n) {
    char c = p[i];
    if (c == ' ' || c == '\t') {
      i++;
      // The rest of a run of blanks (indentation), 16 bytes at a time.
      while (i + 16 <= n) {
        unsigned m = NonBlanks16(p + i);
        if (m) {
          i += unsigned(__builtin_ctz(m));
          break;
        }
        i += 16;
      }
    } else if (c == '\r') {
      i++;
    } else if (c == '\n' && !insert_semi_) {
      i++;
      // Next is bypassed in this loop, so the line bookkeeping has to be done here.
      line_++;
      line_offset_ = int(i);
    } else {
      break;
    }
  }
  // If nothing was skipped, ch_, offset_ and rd_ are already right, as with a newline that is to
  // become a semicolon.
  if (i != size_t(offset_)) {
    // The end of the text yields 0 here and takes the slow branch together with NUL and non-ASCII
    // bytes, which Next has to decode or report.
    unsigned char b = i < n ? static_cast<unsigned char>(p[i]) : 0;
    if (b != 0 && b < 0x80) {
      // The common case: the next token starts with an ASCII character.
      ch_ = b;
      offset_ = int(i);
      rd_ = int(i) + 1;
    } else {
      rd_ = int(i);
      ch_ = ' ';  // the newlines passed are counted already
      Next();
    }
  }
}

__attribute__((always_inline)) inline std::string_view Scanner::ScanIdentifier() {
  // The caller has checked the first letter, so the search begins at rd_, behind it. That letter
  // may itself be non-ASCII and several bytes wide.
  int offs = offset_;
  const char* p = src_.data();
  const size_t n = src_.size();
  size_t i = rd_;
  for (;;) {
    // Whole blocks go through the 16-byte test and the last few bytes through the table. Both end
    // with i at the first byte that is not an ASCII identifier byte.
    if (i + 16 <= n) {
      unsigned m = NonIdentBytes16(p + i);
      if (m) {
        i += unsigned(__builtin_ctz(m));
        break;
      }
      i += 16;
    } else {
      while (i < n && IsIdentByte(p[i])) i++;
      break;
    }
  }
  if (i == n) {
    offset_ = rd_ = int(n);
    // The state is set by hand to just what Next would leave at the end.
    ch_ = kEOF;
  } else if (static_cast<unsigned char>(p[i]) < 0x80 && p[i] != 0) {
    ch_ = static_cast<unsigned char>(p[i]);
    offset_ = int(i);
    rd_ = int(i) + 1;
  } else {
    // ch_ still holds the first letter here, so the Next in ScanIdentifierRest counts no newline.
    // It decodes the byte at i, which may continue the name, as in "naïve".
    rd_ = int(i);
    return ScanIdentifierRest(offs);
  }
  return Text(offs);
}

// The rest of an identifier from a byte that is not plain ASCII.
__attribute__((noinline)) std::string_view Scanner::ScanIdentifierRest(int offs) {
  Next();
  while (IsLetter(ch_) || IsDigit(ch_)) Next();
  return Text(offs);
}

// Consumes digits and '_' and returns a mask: 1 if there was a digit, 2 if there was a '_'. A null
// invalid means the caller does not want misplaced digits recorded.
int Scanner::Digits(int base, int* invalid) {
  int digsep = 0;
  if (base <= 10) {
    int32_t max = '0' + base;
    // Up to base 10 each decimal digit is taken and the first one too large for the base is merely
    // remembered. It is too early to complain, since "089.5" turns out to be a valid float.
    while (IsDecimal(ch_) || ch_ == '_') {
      int ds = 1;
      if (ch_ == '_') ds = 2;
      else if (ch_ >= max && invalid && *invalid < 0) *invalid = offset_;
      digsep |= ds;
      Next();
    }
  } else {
    while (IsHex(ch_) || ch_ == '_') {
      digsep |= ch_ == '_' ? 2 : 1;
      Next();
    }
  }
  return digsep;
}

// Scans a number whose first character is current, either a digit or a '.' with a digit behind it.
// Malformed numbers are reported but still returned as one token, so the rest of the text stays in
// step.
Token Scanner::ScanNumber(std::string_view* lit) {
  int offs = offset_;
  // Fast path: a plain decimal integer (or a lone 0) ended by a byte that
  // cannot continue a number.
  // So is a hexadecimal integer with digits only ("0x1F").
  if (ch_ >= '0' && ch_ <= '9') {
    const size_t n = src_.size();
    size_t i = rd_;
    bool digits = true;
    if (ch_ != '0') {
      while (i < n && IsDecimal(src_[i])) i++;
    } else if (i < n && Lower(src_[i]) == 'x') {
      // first is the offset behind the 'x'. For "0x1F)" it is 2 and i ends at 4, so there are
      // digits; a lone "0x" has none and goes to the slow path for its error.
      size_t first = ++i;
      while (i < n && IsHex(src_[i])) i++;
      digits = i > first;
    }
    unsigned char c = i < n ? static_cast<unsigned char>(src_[i]) : ' ';
    // Anything that could extend the number or needs checking leaves the fast path: letters, '_',
    // a point, a NUL, non-ASCII, and a digit after a leading 0, as in "017".
    bool plain = digits && c < 0x80 && c != 0 && !IsIdentByte(c) && c != '.';
    if (plain) {
      if (i < n) {
        ch_ = c;
        offset_ = int(i);
        rd_ = int(i) + 1;
      } else {
        rd_ = int(i);
        ch_ = ' ';
        Next();
      }
      *lit = Text(offs);
      return token::INT;
    }
  }
  Token tok = token::ILLEGAL;
  int base = 10;
  char prefix = 0;  // 0 (decimal), '0' (0-octal), 'x', 'o' or 'b'
  int digsep = 0;   // bit 0: a digit, bit 1: a '_'
  int invalid = -1;

  if (ch_ != '.') {
    tok = token::INT;
    if (ch_ == '0') {
      Next();
      switch (Lower(ch_)) {
        case 'x': Next(); base = 16; prefix = 'x'; break;
        case 'o': Next(); base = 8; prefix = 'o'; break;
        case 'b': Next(); base = 2; prefix = 'b'; break;
        // The leading 0 is itself a digit, so "0." is not reported as having none.
        default: base = 8; prefix = '0'; digsep = 1;  // the leading 0
      }
    }
    digsep |= Digits(base, &invalid);
  }
  if (ch_ == '.') {
    tok = token::FLOAT;
    if (prefix == 'o' || prefix == 'b')
      Error(offset_, std::string("invalid radix point in ") + LitName(prefix));
    Next();
    digsep |= Digits(base, &invalid);
  }
  // Looks at both sides of the point together, so "1." and ".5" are fine while "0x." is not.
  if ((digsep & 1) == 0) Error(offset_, std::string(LitName(prefix)) + " has no digits");

  int32_t e = Lower(ch_);
  if (e == 'e' || e == 'p') {
    // A decimal exponent is allowed after a decimal mantissa and also after a leading 0, as in
    // "01e5".
    if (e == 'e' && prefix != 0 && prefix != '0')
      Error(offset_, fmt::Sprintf("%q exponent requires decimal mantissa", fmt::Rune{char32_t(ch_)}));
    else if (e == 'p' && prefix != 'x')
      Error(offset_, fmt::Sprintf("%q exponent requires hexadecimal mantissa", fmt::Rune{char32_t(ch_)}));
    Next();
    tok = token::FLOAT;
    if (ch_ == '+' || ch_ == '-') Next();
    int ds = Digits(10, nullptr);
    digsep |= ds;
    // Tests ds, not digsep, where the mantissa has already set the digit bit.
    if ((ds & 1) == 0) Error(offset_, "exponent has no digits");
  } else if (prefix == 'x' && tok == token::FLOAT) {
    Error(offset_, "hexadecimal mantissa requires a 'p' exponent");
  }
  if (ch_ == 'i') {
    tok = token::IMAG;
    Next();
  }
  *lit = Text(offs);
  // A digit too large for octal counts only if the number stayed an integer: "08" is an error,
  // "08.5" and "08i" are not.
  if (tok == token::INT && invalid >= 0)
    Error(invalid, fmt::Sprintf("invalid digit %q in %s", fmt::Rune{char32_t(src_[invalid])},
                                LitName(prefix)));
  // The exact check for separators runs only when a '_' was seen. Its index is relative to the
  // literal, so offs is added.
  if (digsep & 2) {
    int i = InvalidSep(*lit);
    if (i >= 0) Error(offs + i, "'_' must separate successive digits");
  }
  return tok;
}

// Checks one escape with ch_ on the character behind the backslash. On failure the offending
// character stays current, so in "\x4" the closing quote is rejected as a digit but still ends the
// string.
bool Scanner::ScanEscape(char32_t quote) {
  int offs = offset_;
  int n;
  uint32_t base, max;
  switch (ch_) {
    case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v': case '\\':
      Next();
      return true;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
      // The first octal digit is not consumed here, as it is one of the three. "\400" is 256 and
      // so exceeds the maximum of 255.
      n = 3; base = 8; max = 255;
      break;
    case 'x': Next(); n = 2; base = 16; max = 255; break;
    case 'u': Next(); n = 4; base = 16; max = 0x10FFFF; break;
    case 'U': Next(); n = 8; base = 16; max = 0x10FFFF; break;
    default:
      // Each kind of literal may escape just its own quote: \' in a rune, \" in a string.
      if (ch_ == int32_t(quote)) {
        Next();
        return true;
      }
      Error(offs, ch_ < 0 ? "escape sequence not terminated" : "unknown escape sequence");
      return false;
  }
  uint32_t x = 0;
  for (; n > 0; n--) {
    uint32_t d = uint32_t(DigitVal(ch_));
    if (d >= base) {
      if (ch_ < 0) Error(offset_, "escape sequence not terminated");
      else Error(offset_, "illegal character " + FormatRune(char32_t(ch_)) + " in escape sequence");
      return false;
    }
    // Eight hex digits just fill 32 bits, so x cannot overflow before the range check below.
    x = x * base + d;
    Next();
  }
  // The surrogate range holds no characters of its own and is refused even though it lies below
  // the maximum.
  if (x > max || (0xD800 <= x && x < 0xE000)) {
    Error(offs, "escape sequence is invalid Unicode code point");
    return false;
  }
  return true;
}

std::string_view Scanner::ScanRune() {
  // The opening quote, one byte, is already consumed.
  int offs = offset_ - 1;
  bool valid = true;
  int n = 0;
  for (;;) {
    int32_t ch = ch_;
    if (ch == '\n' || ch < 0) {
      // valid limits the literal to one report; an escape that failed has already given its own.
      if (valid) {
        Error(offs, "rune literal not terminated");
        valid = false;
      }
      break;
    }
    Next();
    if (ch == '\'') break;
    // Counts characters, with an escape as one because ScanEscape takes its remaining characters.
    // '' ends with 0 and 'ab' with 2, and both are refused.
    n++;
    if (ch == '\\' && !ScanEscape('\'')) valid = false;
  }
  if (valid && n != 1) Error(offs, "illegal rune literal");
  return Text(offs);
}

std::string_view Scanner::ScanString() {
  int offs = offset_ - 1;
  const size_t len = src_.size();
  for (;;) {
    // Fast path: plain ASCII up to a quote, backslash or newline.
    if (ch_ >= 0x20 && ch_ < 0x80 && ch_ != '"' && ch_ != '\\') {
      size_t i = Skip16(src_.data(), rd_, len, [](const char* q) { return StringStops16(q, '"', true); });
      // Finishes the last few bytes that Skip16 leaves. If Skip16 did find a stop, this loop ends
      // at once.
      while (i < len) {
        unsigned char b = src_[i];
        if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
        i++;
      }
      rd_ = int(i);
      ch_ = ' ';
      Next();
    }
    int32_t ch = ch_;
    // The newline is not consumed, so it can still become the semicolon after the broken literal.
    if (ch == '\n' || ch < 0) {
      Error(offs, "string literal not terminated");
      break;
    }
    Next();
    if (ch == '"') break;
    // The result can be ignored: the error is already reported, and the scan goes on to the
    // closing quote.
    if (ch == '\\') ScanEscape('"');
  }
  return Text(offs);
}

// Copies the text without its carriage returns. The result no longer lies in the source, so it
// needs an owner: the keep_ function if one was given, otherwise kept_.
std::string_view Scanner::StripCR(std::string_view b, bool comment) {
  std::string c;
  c.reserve(b.size());
  for (size_t j = 0; j < b.size(); j++) {
    char ch = b[j];
    // In a /* comment, a \r between '*' and '/' stays, or the comment would
    // end early (unless the '*' is the opening one).
    if (ch != '\r' || (comment && c.size() > 2 && c.back() == '*' && j + 1 < b.size() && b[j + 1] == '/'))
      c += ch;
  }
  if (keep_) return keep_(c);
  // Each string is allocated on its own, so views of earlier ones stay valid when the vector grows
  // and moves its elements.
  kept_.push_back(std::make_unique<std::string>(std::move(c)));
  return *kept_.back();
}

std::string_view Scanner::ScanRawString() {
  int offs = offset_ - 1;
  bool has_cr = false;
  const size_t len = src_.size();
  for (;;) {
    if (ch_ >= 0x20 && ch_ < 0x80 && ch_ != '`') {
      size_t i = Skip16(src_.data(), rd_, len, [](const char* q) { return StringStops16(q, '`', false); });
      while (i < len) {
        unsigned char b = src_[i];
        // Control bytes stop the fast path so that each newline passes through Next and is
        // counted, and each '\r' is noticed below.
        if (b < 0x20 || b >= 0x80 || b == '`') break;
        i++;
      }
      rd_ = int(i);
      ch_ = ' ';
      Next();
    }
    int32_t ch = ch_;
    if (ch < 0) {
      Error(offs, "raw string literal not terminated");
      break;
    }
    Next();
    if (ch == '`') break;
    if (ch == '\r') has_cr = true;
  }
  std::string_view lit = Text(offs);
  // A copy is made only if there is a '\r' to remove; otherwise the literal is a view of the
  // source.
  return has_cr ? StripCR(lit, false) : lit;
}

std::string_view Scanner::ScanComment() {
  // The initial '/' is consumed; ch_ is '/' or '*'.
  int offs = offset_ - 1;
  int next = -1;  // offset after the comment; < 0: not terminated
  int num_cr = 0;
  const size_t len = src_.size();
  if (ch_ == '/') {
    // A // comment runs to the end of the line, the newline excluded.
    size_t i = rd_;
    for (;;) {
      while (i < len) {
        // This form has no extra stop character, so the newline is passed a second time. A '\r'
        // also stops the search, so that it can be counted.
        i = Skip16(src_.data(), i, len, [](const char* q) { return CommentStops16(q, '\n'); });
        if (i >= len) break;
        unsigned char b = src_[i];
        if (b == '\n' || b == 0 || b >= 0x80) break;
        if (b == '\r') num_cr++;
        i++;
      }
      rd_ = int(i);
      ch_ = ' ';
      Next();
      if (ch_ == '\n' || ch_ < 0) break;
      i = rd_;  // a NUL or non-ASCII rune, checked by Next
    }
    // A line directive takes effect at the start of the following line, hence the step over the
    // newline. The newline itself is still unread, so line_offset_ still marks the comment's own
    // line.
    next = offset_;
    if (ch_ == '\n') next++;
  } else {
    Next();
    for (;;) {
      size_t i = offset_;
      // Starts at offset_, not rd_, because the current character has not been examined yet.
      i = Skip16(src_.data(), i, len, [](const char* q) { return CommentStops16(q, '*'); });
      while (i < len) {
        unsigned char b = src_[i];
        if (b == '*' || b == '\n' || b == '\r' || b == 0 || b >= 0x80) break;
        i++;
      }
      // When the current character is itself a stop, it must be kept for the checks below.
      if (i != size_t(offset_)) {
        rd_ = int(i);
        ch_ = ' ';
        Next();
      }
      if (ch_ < 0) break;
      int32_t ch = ch_;
      if (ch == '\r') num_cr++;
      Next();
      if (ch == '*' && ch_ == '/') {
        Next();
        next = offset_;
        break;
      }
    }
    if (next < 0) Error(offs, "comment not terminated");
  }
  std::string_view lit = Text(offs);
  // A // comment's final '\r' (of "\r\n") is dropped before the text is
  // looked at for a line directive.
  if (num_cr > 0 && lit.size() >= 2 && lit[1] == '/' && lit.back() == '\r') {
    // With "\r\n" line ends this is usually the sole '\r', so the count drops to 0 and no copy is
    // needed.
    lit.remove_suffix(1);
    num_cr--;
  }
  // Line directives: //line at the start of a line, /*line anywhere.
  if (next >= 0 && (lit[1] == '*' || offs == line_offset_) && lit.substr(2, 5) == "line ")
    UpdateLineInfo(next, offs, lit);
  if (num_cr > 0) lit = StripCR(lit, lit[1] == '*');
  return lit;
}

namespace {
// For "text:digits": the index after the last ':', the number and whether
// it parsed; index 0 when there is no ':'.
struct Trailing {
  size_t i;
  uint64_t n;
  bool ok;
};
// "a.go:12" gives index 5, number 12 and ok. "foo:bar" gives index 4 and not ok, which lets the
// caller quote the bad part.
Trailing TrailingDigits(std::string_view text) {
  size_t c = text.rfind(':');
  if (c == std::string_view::npos) return {0, 0, false};
  std::string_view d = text.substr(c + 1);
  uint64_t n = 0;
  bool ok = !d.empty();
  for (char ch : d) {
    if (!IsDecimal(ch)) { ok = false; break; }
    // Stops before n * 10 + 9 could exceed 64 bits.
    if (n > (UINT64_MAX - 9) / 10) { ok = false; break; }
    n = n * 10 + uint64_t(ch - '0');
  }
  if (ok && n > uint64_t(INT64_MAX)) ok = false;
  return {c + 1, ok ? n : 0, ok};
}
}  // namespace

// Reads name:line or name:line:col from a directive and records it in the file from offset next
// on. The caller has matched the seven-byte opening and seen the comment end, so both trims fit.
void Scanner::UpdateLineInfo(int next, int offs, std::string_view text) {
  if (text[1] == '*') text.remove_suffix(2);  // "*/"
  text.remove_prefix(7);                       // "//line " or "/*line "
  // Moves along with the text, so that error offsets computed below point at the number.
  offs += 7;
  Trailing t = TrailingDigits(text);
  if (t.i == 0) return;  // not a line directive
  if (!t.ok) {
    Error(offs + int(t.i), "invalid line number: " + std::string(text.substr(t.i)));
    return;
  }
  constexpr uint64_t kMaxLineCol = (1u << 30) - 1;
  uint64_t line, col = 0;
  size_t i = t.i, i2 = 0;
  // Looks for a second number before the last colon. In "a.go:10:5" the first call gives index 8
  // and 5, and this one sees "a.go:10" and gives index 5 and 10. So the line is 10, the column 5
  // and the name the first four bytes.
  Trailing t2 = TrailingDigits(text.substr(0, t.i - 1));
  if (t2.ok) {
    // filename:line:col
    i2 = t.i;
    i = t2.i;
    line = t2.n;
    col = t.n;
    if (col == 0 || col > kMaxLineCol) {
      Error(offs + int(i2), "invalid column number: " + std::string(text.substr(i2)));
      return;
    }
    // Cuts the column off, so that a message about the line quotes the line number alone.
    text = text.substr(0, i2 - 1);
  } else {
    line = t.n;
  }
  if (line == 0 || line > kMaxLineCol) {
    Error(offs + int(i), "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  std::string filename(text.substr(0, i - 1));
  // An empty name with a column keeps the file name found at this position; with a line alone it
  // stays empty.
  if (filename.empty() && t2.ok) {
    filename = file_->PositionFor(file_->PosOf(offs), true).Filename;
  } else if (!filename.empty()) {
    filename = path::Clean(filename);
    if (!path::IsAbs(filename)) {
      // Relative to the directory of the file, as its name has it.
      std::string_view name = file_->Name();
      size_t slash = name.rfind('/');
      std::string dir = slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
      filename = path::Join(dir, filename);
    }
  }
  // A column of 0 means that none was given, since a written 0 was refused above.
  file_->AddLineColumnInfo(next, std::move(filename), int(line), int(col));
}

bool Scanner::FindLineEnd() {
  // At a '/' (consumed) followed by '/' or '*': whether a newline or the
  // end comes before the next token. Reads ahead without moving.
  const size_t len = src_.size();
  // Works on a local index, so the caller can still scan the comment from its start.
  size_t i = offset_;  // the char after '/'
  for (;;) {
    if (i >= len) return false;
    char c = src_[i];
    if (c == '/') return true;  // a // comment always ends a line
    if (c != '*') return false;
    i++;
    bool closed = false;
    while (i < len) {
      char ch = src_[i];
      if (ch == '\n') return true;
      i++;
      if (ch == '*' && i < len && src_[i] == '/') {
        i++;
        closed = true;
        break;
      }
    }
    if (!closed) return true;  // runs to the end of the file
    while (i < len && (src_[i] == ' ' || src_[i] == '\t' || src_[i] == '\r')) i++;
    if (i >= len || src_[i] == '\n') return true;
    if (src_[i] != '/') return false;
    i++;  // the next '/', then '/' or '*' must follow
  }
}

// These helpers pick the longest operator once its first character is consumed. For "<<=" Switch4
// sees '<', then '=', and returns t3; for "<<" alone it returns t2.
Token Scanner::Switch2(Token t0, Token t1) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  return t0;
}

Token Scanner::Switch3(Token t0, Token t1, char ch2, Token t2) {
  if (ch_ == '=') { Next(); return t1; }
  if (ch_ == ch2) { Next(); return t2; }
  return t0;
}

Token Scanner::Switch4(Token t0, Token t1, char ch2, Token t2, Token t3) {
  if (ch_ == '=') { Next(); return t1; }
  if (ch_ == ch2) {
    Next();
    if (ch_ == '=') { Next(); return t3; }
    return t2;
  }
  return t0;
}

namespace {
// What an ASCII byte starts: an identifier, a semicolon (a newline that
// Scan sees), a token of that byte alone whatever follows, or something
// else. Also the tokens after which a newline is a semicolon, among those
// Scan returns itself.
enum Start : uint8_t { kOther, kLetter, kNewline, kSingle };
struct Starts {
  uint8_t k[128] = {};
  token::Token tok[128] = {};
  bool semi_after[token::kNumTokens] = {};
  constexpr Starts() {
    for (int c = 'a'; c <= 'z'; c++) k[c] = k[c - 'a' + 'A'] = kLetter;
    k[int('_')] = kLetter;
    k[int('\n')] = kNewline;
    const std::pair<char, token::Token> singles[] = {
        {'(', token::LPAREN}, {')', token::RPAREN}, {'[', token::LBRACK}, {']', token::RBRACK},
        {'{', token::LBRACE}, {'}', token::RBRACE}, {',', token::COMMA}, {';', token::SEMICOLON},
        {'~', token::TILDE}};
    for (auto [c, t] : singles) {
      k[int(c)] = kSingle;
      tok[int(c)] = t;
    }
    for (token::Token t : {token::IDENT, token::BREAK, token::CONTINUE, token::FALLTHROUGH,
                           token::RETURN, token::RPAREN, token::RBRACK, token::RBRACE})
      semi_after[t] = true;
  }
};
constexpr Starts kStarts;
}  // namespace

// Identifiers, keywords and one-byte tokens are scanned here; the other tokens in
// ScanOther, which keeps the registers this path needs few.
Token Scanner::Scan(token::Pos* pos, std::string_view* lit) {
  // Goes round again only when ScanOther has dropped a comment.
  for (;;) {
    SkipWhitespace();
    *pos = base_ + offset_;
    // Taken before the token is read, since a raw string or comment can move line_ on.
    tok_line_ = line_;
    int32_t ch = ch_;
    int k = ch >= 0 && ch < 0x80 ? kStarts.k[ch] : ch >= 0x80 && token::IsLetter(char32_t(ch)) ? kLetter : kOther;
    if (k == kLetter) {
      std::string_view id = ScanIdentifier();
      *lit = id;
      Token tok = token::LookupKeyword(id);
      // In the mode without semicolons insert_semi_ keeps the false that Init gave it. Otherwise a
      // name sets it and the following newline comes back as a semicolon, while most keywords
      // clear it.
      if (!(mode_ & DontInsertSemis)) insert_semi_ = kStarts.semi_after[tok];
      return tok;
    }
    if (k == kNewline) {
      // Only reached with insert_semi_ set.
      Next();
      insert_semi_ = false;
      *lit = "\n";
      return token::SEMICOLON;
    }
    if (k == kSingle) {
      Token tok = kStarts.tok[ch];
      *lit = tok == token::SEMICOLON ? std::string_view(";") : std::string_view();
      Next();
      if (!(mode_ & DontInsertSemis)) insert_semi_ = kStarts.semi_after[tok];
      return tok;
    }
    Token tok = ScanOther(pos, lit);
    if (tok != kAgain) return tok;
  }
}

Token Scanner::ScanOther(token::Pos* pos, std::string_view* lit) {
  {
    // Collects the answer for this token; insert_semi_ itself must keep the previous token's value
    // until the end, as several cases still read it.
    bool insert_semi = false;
    Token tok;
    int32_t ch = ch_;
    *lit = {};
    // A point starts a number only with a digit behind it: ".5" is a number, ".x" is not.
    if (IsDecimal(ch) || (ch == '.' && IsDecimal(Peek()))) {
      insert_semi = true;
      tok = ScanNumber(lit);
    } else {
      Next();  // always make progress
      switch (ch) {
        case kEOF:
          // Text that ends without a newline still gets its last semicolon; the next call then
          // returns the end.
          if (insert_semi_) {
            insert_semi_ = false;
            *lit = "\n";
            return token::SEMICOLON;
          }
          tok = token::EOF_;
          break;
        case '\n':
          // Only reached with insert_semi_ set.
          insert_semi_ = false;
          *lit = "\n";
          return token::SEMICOLON;
        case '"': insert_semi = true; tok = token::STRING; *lit = ScanString(); break;
        case '\'': insert_semi = true; tok = token::CHAR; *lit = ScanRune(); break;
        case '`': insert_semi = true; tok = token::STRING; *lit = ScanRawString(); break;
        case ':': tok = Switch2(token::COLON, token::DEFINE); break;
        case '.':
          tok = token::PERIOD;
          // Both further points must be there before either is consumed, so ".." stays two
          // separate periods.
          if (ch_ == '.' && Peek() == '.') {
            Next();
            Next();
            tok = token::ELLIPSIS;
          }
          break;
        case ',': tok = token::COMMA; break;
        case ';': tok = token::SEMICOLON; *lit = ";"; break;
        case '(': tok = token::LPAREN; break;
        case ')': insert_semi = true; tok = token::RPAREN; break;
        case '[': tok = token::LBRACK; break;
        case ']': insert_semi = true; tok = token::RBRACK; break;
        case '{': tok = token::LBRACE; break;
        case '}': insert_semi = true; tok = token::RBRACE; break;
        case '+':
          tok = Switch3(token::ADD, token::ADD_ASSIGN, '+', token::INC);
          insert_semi = tok == token::INC;
          break;
        case '-':
          tok = Switch3(token::SUB, token::SUB_ASSIGN, '-', token::DEC);
          insert_semi = tok == token::DEC;
          break;
        case '*': tok = Switch2(token::MUL, token::MUL_ASSIGN); break;
        case '/':
          if (ch_ == '/' || ch_ == '*') {
            if (insert_semi_ && FindLineEnd()) {
              // The comment ends the line: a semicolon first, then the
              // comment is scanned again.
              offset_ = int(*pos - base_);
              // Goes back to the '/', which is one byte wide. Since insert_semi_ is cleared, the
              // next call skips this branch and scans the comment.
              rd_ = offset_ + 1;
              ch_ = '/';
              insert_semi_ = false;
              *lit = "\n";
              return token::SEMICOLON;
            }
            std::string_view c = ScanComment();
            if (!(mode_ & ScanComments)) {
              // If the flag was still set, FindLineEnd found more text on the same line, so no
              // semicolon is lost by clearing it.
              insert_semi_ = false;
              return kAgain;
            }
            tok = token::COMMENT;
            *lit = c;
          } else {
            tok = Switch2(token::QUO, token::QUO_ASSIGN);
          }
          break;
        case '%': tok = Switch2(token::REM, token::REM_ASSIGN); break;
        case '^': tok = Switch2(token::XOR, token::XOR_ASSIGN); break;
        case '<':
          // The arrow is tested first because Switch4 does not know it; "<-" would otherwise come
          // out as two tokens.
          if (ch_ == '-') {
            Next();
            tok = token::ARROW;
          } else {
            tok = Switch4(token::LSS, token::LEQ, '<', token::SHL, token::SHL_ASSIGN);
          }
          break;
        case '>': tok = Switch4(token::GTR, token::GEQ, '>', token::SHR, token::SHR_ASSIGN); break;
        case '=': tok = Switch2(token::ASSIGN, token::EQL); break;
        case '!': tok = Switch2(token::NOT, token::NEQ); break;
        case '&':
          if (ch_ == '^') {
            Next();
            tok = Switch2(token::AND_NOT, token::AND_NOT_ASSIGN);
          } else {
            tok = Switch3(token::AND, token::AND_ASSIGN, '&', token::LAND);
          }
          break;
        case '|': tok = Switch3(token::OR, token::OR_ASSIGN, '|', token::LOR); break;
        case '~': tok = token::TILDE; break;
        default:
          // Next already reported a BOM out of place.
          if (ch != int32_t(kBOM))
            Error(int(*pos - base_), "illegal character " + FormatRune(char32_t(ch)));
          // An illegal character leaves the flag as the token before it had set it, so a newline
          // after "x #" still gives a semicolon.
          insert_semi = insert_semi_;
          tok = token::ILLEGAL;
          *lit = src_.substr(*pos - base_, offset_ - (*pos - base_));
          break;
      }
    }
    // The cases that return early do not get here and set insert_semi_ themselves.
    if (!(mode_ & DontInsertSemis)) insert_semi_ = insert_semi;
    return tok;
  }
}

}  // namespace scanner
