// Built-in values and their parsers.
#include "platform/flag/values.h"

namespace flag {

namespace {

// A function-local static is built on first use, so it is ready even when a caller runs during
// static initialization.
const errors::Error& ErrParse() {
  static const errors::Error err("parse error");
  return err;
}

const errors::Error& ErrRange() {
  static const errors::Error err("value out of range");
  return err;
}

// Sets bit 0x20, which lowercases ASCII letters and can change other bytes too. Comparing the
// result with a letter stays exact, since only letters map onto letters.
char Lower(char c) { return static_cast<char>(c | ('x' - 'X')); }

// Whether every "_" of s stands between digits (a base prefix counts as a
// digit), as Go number literals allow.
bool UnderscoresOK(std::string_view s) {
  char saw = '^';  // ^ start, 0 digit, _ underscore, ! other
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      (Lower(s[1]) == 'b' || Lower(s[1]) == 'o' || Lower(s[1]) == 'x')) {
    i = 2;
    // With the prefix counted as a digit, "0x_1" passes, while a leading "_" as in "_1" still
    // meets the start mark and fails.
    saw = '0';
    hex = Lower(s[1]) == 'x';
  }
  for (; i < s.size(); i++) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && Lower(c) >= 'a' && Lower(c) <= 'f')) {
      saw = '0';
    } else if (c == '_') {
      // Rejects a doubled underscore: in "1__2" the second one finds '_' in saw, not '0'.
      if (saw != '0') return false;
      saw = '_';
    } else {
      if (saw == '_') return false;
      saw = '!';
    }
  }
  return saw != '_';
}

}  // namespace

char32_t FirstRune(std::string_view s) {
  constexpr char32_t kError = 0xfffd;
  if (s.empty()) return kError;
  unsigned char c = s[0];
  if (c < 0x80) return c;
  // Gives the sequence length from the lead byte. Continuation bytes, 0xc0, 0xc1 and anything from
  // 0xf8 up get 0, as none of them can start a valid sequence.
  size_t n = c >= 0xf8 ? 0 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
  if (n == 0 || s.size() < n) return kError;
  // Keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for two, three or four bytes. For
  // e2 98 ba this leaves 2, and the loop builds 0x263a.
  char32_t r = c & (0x7f >> n);
  for (size_t i = 1; i < n; i++) {
    unsigned char k = s[i];
    if ((k & 0xc0) != 0x80) return kError;
    r = (r << 6) | (k & 0x3f);
  }
  const char32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
  if (r < min[n] || r > 0x10ffff || (r >= 0xd800 && r <= 0xdfff)) return kError;
  return r;
}

errors::Result<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" ||
      s == "True")
    return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" ||
      s == "False")
    return false;
  return ErrParse();
}

errors::Result<uint64_t> ParseUint64(std::string_view s) {
  if (s.empty()) return ErrParse();
  std::string_view digits = s;
  unsigned base = 10;
  if (s[0] == '0') {
    // A prefix needs at least one character after it. "0x" alone is therefore read as octal with
    // the digit "x", which fails the base check, and "0" leaves no digits and yields 0.
    char p = s.size() >= 3 ? Lower(s[1]) : 0;
    base = p == 'b' ? 2 : p == 'x' ? 16 : 8;
    digits = s.substr(p == 'b' || p == 'o' || p == 'x' ? 2 : 1);
  }
  bool underscores = false;
  uint64_t n = 0;
  for (char c : digits) {
    unsigned d;
    if (c == '_') {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (Lower(c) >= 'a' && Lower(c) <= 'z') {
      d = Lower(c) - 'a' + 10;
    } else {
      return ErrParse();
    }
    if (d >= base) return ErrParse();
    // Tests before multiplying, so n never wraps. In base 10 with n = 1844674407370955161, the
    // digit 5 still fits and 6 is out of range.
    if (n > (UINT64_MAX - d) / base) return ErrRange();
    n = n * base + d;
  }
  // Looks at the whole of s rather than digits, because the prefix decides whether a first
  // underscore is allowed.
  if (underscores && !UnderscoresOK(s)) return ErrParse();
  return n;
}

errors::Error StringValue::Set(std::string_view text) {
  p_->assign(text);
  return {};
}

errors::Error BoolValue::Set(std::string_view text) {
  auto v = ParseBool(text);
  // A failed parse returns before the assignment, so the bound variable keeps its old value.
  if (!v.ok()) return v.error();
  *p_ = *v;
  return {};
}

errors::Error Uint64Value::Set(std::string_view text) {
  auto v = ParseUint64(text);
  if (!v.ok()) return v.error();
  *p_ = *v;
  return {};
}

std::string StringSliceValue::String() const {
  return "[" + WriteCSVRecord(*p_) + "]";
}

errors::Error StringSliceValue::Set(std::string_view text) {
  auto fields = ReadCSVRecord(text);
  if (!fields.ok()) return fields.error();
  if (!changed_) {
    *p_ = std::move(*fields);
    // Set only after a successful parse: if the first text is malformed, the default stays and the
    // next good text still replaces it. With default {x}, setting "a,b" and then "c" gives {a, b,
    // c}.
    changed_ = true;
  } else {
    p_->insert(p_->end(), std::make_move_iterator(fields->begin()),
               std::make_move_iterator(fields->end()));
  }
  return {};
}

}  // namespace flag
