// Literals in actions: quoted strings and characters, and numbers, read as
// Go's strconv reads them.
#include <charconv>

#include "platform/fmt/fmt.h"
#include "platform/go/token/unicode.h"
#include "platform/text/template/parse.h"

namespace tmpl {
namespace {

// Whether the underscores of a number literal only separate digits (a base
// prefix counts as a digit), as Go's syntax allows.
bool UnderscoresOK(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  // Starting at '^' makes a leading underscore fail, since '_' is accepted only after '0'. `0x_1F`
  // and `1_000` pass; `1__0`, `1_` and `1_.5` do not.
  char last = '^';  // '0' digit or prefix, '_' underscore, '!' other
  size_t i = 0;
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' &&
      std::string_view("bBoOxX").find(s[1]) != std::string_view::npos) {
    i = 2;
    last = '0';
    hex = (s[1] | 0x20) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    // Letters count as digits only after a hex prefix. The 'e' of `1e5` is therefore "other", and
    // `1e_5` is refused.
    if ((c >= '0' && c <= '9') || (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')) {
      last = '0';
    } else if (c == '_') {
      if (last != '0') return false;
      last = '_';
    } else {
      if (last == '_') return false;
      last = '!';
    }
  }
  return last != '_';
}

std::string WithoutUnderscores(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

}  // namespace

// Reads one character of a quoted literal from s, as strconv.UnquoteChar:
// its value, and whether it came from a multi-byte form. False on bad syntax.
bool UnquoteChar(std::string_view& s, char quote, char32_t& value, bool& multibyte) {
  if (s.empty()) return false;
  unsigned char c = s[0];
  multibyte = false;
  // An unescaped closing quote is not a character, so '' has no value and fails.
  if (c == quote && (quote == '\'' || quote == '"')) return false;
  if (c >= 0x80) {
    size_t w;
    value = token::DecodeRune(s, &w);
    multibyte = true;
    s.remove_prefix(w);
    return true;
  }
  if (c != '\\') {
    value = c;
    s.remove_prefix(1);
    return true;
  }
  if (s.size() < 2) return false;
  char e = s[1];
  // s has moved past the escape before its digits are checked, so after a failure its position
  // means nothing.
  s.remove_prefix(2);
  auto hex = [](char h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    return -1;
  };
  switch (e) {
    case 'a': value = '\a'; return true;
    case 'b': value = '\b'; return true;
    case 'f': value = '\f'; return true;
    case 'n': value = '\n'; return true;
    case 'r': value = '\r'; return true;
    case 't': value = '\t'; return true;
    case 'v': value = '\v'; return true;
    case '\\': value = '\\'; return true;
    case '\'':
    case '"':
      // Only the literal's own quote may be escaped: `\"` is valid between double quotes but not
      // between single ones.
      if (e != quote) return false;
      value = char32_t(e);
      return true;
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      // The digit count is fixed. Eight hex digits fill the 32 bits of v exactly, so the shifts
      // lose nothing.
      if (s.size() < n) return false;
      uint32_t v = 0;
      for (size_t i = 0; i < n; ++i) {
        int d = hex(s[i]);
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
      }
      s.remove_prefix(n);
      if (e != 'x') {
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
        multibyte = true;
      }
      value = v;
      return true;
    }
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
      // Octal escapes have exactly three digits. `\101` gives (1*8+0)*8+1 = 65, while `\400` gives
      // 256, too large for a byte.
      if (s.size() < 2) return false;
      uint32_t v = uint32_t(e - '0');
      for (int i = 0; i < 2; ++i) {
        if (s[i] < '0' || s[i] > '7') return false;
        v = v * 8 + uint32_t(s[i] - '0');
      }
      if (v > 255) return false;
      s.remove_prefix(2);
      value = v;
      return true;
    }
  }
  return false;
}

// The value of a quoted literal, as strconv.Unquote; false on bad syntax.
bool Unquote(std::string_view q, std::string& out) {
  // Appends to out, so it should start empty, and it may hold a partial value after a failure. The
  // size test keeps a lone quote from counting as both ends.
  if (q.size() < 2 || q.front() != q.back()) return false;
  char quote = q.front();
  std::string_view s = q.substr(1, q.size() - 2);
  if (quote == '`') {
    if (s.find('`') != std::string_view::npos) return false;
    for (char c : s) {
      // Raw strings have no escapes, but carriage returns are dropped.
      if (c != '\r') out += c;
    }
    return true;
  }
  if (quote != '"') return false;
  while (!s.empty()) {
    char32_t r;
    bool multibyte;
    if (s[0] == '\n' || !UnquoteChar(s, '"', r, multibyte)) return false;
    if (r < 0x80 || !multibyte) {
      out += char(r);
    } else {
      out += fmt::Sprintf("%c", fmt::Rune{r});
    }
  }
  return true;
}

// An integer literal, as strconv.ParseUint and ParseInt with base 0.
void ParseInteger(std::string_view text, Node* n) {
  bool neg = false;
  std::string_view s = text;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 1 && s[0] == '0') {
    // Three characters are needed for a prefix and a digit. `0x1F` gives base 16 and "1F", or 31;
    // `017` has no letter and gives base 8 and "17", or 15. A plain `0` leaves nothing after the
    // strip and is restored on the line below.
    char p = s.size() >= 3 ? char(s[1] | 0x20) : 0;
    base = p == 'x' ? 16 : p == 'o' ? 8 : p == 'b' ? 2 : 8;
    s.remove_prefix(p == 'x' || p == 'o' || p == 'b' ? 2 : 1);
    if (base == 8 && s.empty()) s = "0";
  }
  if (s.empty() || !UnderscoresOK(text)) return;
  std::string digits = WithoutUnderscores(s);
  uint64_t u = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u, base);
  // Leaves the node's flags unset when characters remain or the value overflows 64 bits. Number
  // then tries ParseFloat: `1.5` stops at the dot and ends up there.
  if (ec != std::errc() || end != digits.data() + digits.size()) return;
  // Any sign rules out the unsigned form, so `+5` is only an int.
  if (!neg && text[0] != '+') {
    n->is_uint = true;
    n->uint_value = u;
  }
  // The negative side reaches one further: for -9223372036854775808, u is 2^63, and 0 - u converts
  // to INT64_MIN. Zero gets its unsigned form back below, so `-0` counts as both.
  if (u <= uint64_t(INT64_MAX) + (neg ? 1 : 0)) {
    n->is_int = true;
    n->int_value = neg ? int64_t(0 - u) : int64_t(u);
    if (n->int_value == 0) {
      n->is_uint = true;
      n->uint_value = 0;
    }
  }
}

// A floating-point literal, as strconv.ParseFloat; false when it is not one
// or is out of range.
bool ParseFloat(std::string_view text, double& f) {
  if (!UnderscoresOK(text)) return false;
  std::string s = WithoutUnderscores(text);
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  auto format = std::chars_format::general;
  if (s.size() - i >= 2 && s[i] == '0' && (s[i + 1] | 0x20) == 'x') {
    // from_chars wants hex digits without the 0x, so the prefix is stripped here. The 'p' exponent
    // is mandatory: `0x1p4` is 16, but `0x10` is not a float.
    i += 2;
    format = std::chars_format::hex;
    if (s.find_first_of("pP", i) == std::string::npos) return false;
  }
  // The sign has been taken already, and from_chars would accept a further minus, so a second sign
  // is refused here.
  if (i >= s.size() || s[i] == '+' || s[i] == '-') return false;
  auto [end, ec] = std::from_chars(s.data() + i, s.data() + s.size(), f, format);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (neg) f = -f;
  return true;
}

}  // namespace tmpl
