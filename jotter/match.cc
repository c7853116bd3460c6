// Shell patterns, as the vmodule rules use them: '*' matches any run of
// bytes without '/', '?' one character other than '/', "[...]" one
// character of a class ("[^...]" negated; ranges lo-hi; '\' escapes), '\'
// escapes the next byte. Runs of literals, '?' and classes between stars
// are matched at their leftmost place; a malformed pattern matches nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "jotter/internal.h"

namespace jotter {
namespace {

constexpr char32_t kRuneError = 0xFFFD;

// Decodes the UTF-8 character at s[i]; an invalid one is kRuneError, one
// byte long.
char32_t decodeRune(std::string_view s, size_t i, size_t* width) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  auto cont = [&](size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
  unsigned char c = b(0);
  *width = 1;
  if (c < 0x80) return c;
  if (c >= 0xC2 && c <= 0xDF && cont(1)) {
    *width = 2;
    return (char32_t(c & 0x1F) << 6) | (b(1) & 0x3F);
  }
  if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    char32_t r = (char32_t(c & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) |
                 (b(2) & 0x3F);
    if (r < 0x800 || (r >= 0xD800 && r <= 0xDFFF)) return kRuneError;
    *width = 3;
    return r;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    char32_t r = (char32_t(c & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) |
                 (char32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    if (r < 0x10000 || r > 0x10FFFF) return kRuneError;
    *width = 4;
    return r;
  }
  return kRuneError;
}

struct token {
  enum Kind { kStar, kByte, kAny, kClass } kind;
  char byte = 0;
  bool negated = false;
  size_t first = 0, count = 0;  // ranges of a class
};

struct range {
  char32_t lo, hi;
};

struct compiled {
  std::vector<token> tokens;
  std::vector<range> ranges;
};

// One possibly escaped class character at p[*i]; false when malformed.
bool classChar(std::string_view p, size_t* i, char32_t* r) {
  if (*i >= p.size() || p[*i] == '-' || p[*i] == ']') return false;
  if (p[*i] == '\\' && ++*i >= p.size()) return false;
  size_t w;
  *r = decodeRune(p, *i, &w);
  if (*r == kRuneError && w == 1) return false;
  *i += w;
  return *i < p.size();  // a class must still be closed
}

bool compile(std::string_view p, compiled* out) {
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    token t{token::kByte};
    if (c == '*') {
      while (i < p.size() && p[i] == '*') i++;
      t.kind = token::kStar;
    } else if (c == '?') {
      t.kind = token::kAny;
      i++;
    } else if (c == '\\') {
      if (++i >= p.size()) return false;
      t.byte = p[i++];
    } else if (c == '[') {
      t.kind = token::kClass;
      if (++i < p.size() && p[i] == '^') {
        t.negated = true;
        i++;
      }
      t.first = out->ranges.size();
      for (;;) {
        if (i < p.size() && p[i] == ']' && t.count > 0) {
          i++;
          break;
        }
        range r;
        if (!classChar(p, &i, &r.lo)) return false;
        r.hi = r.lo;
        if (p[i] == '-') {
          i++;
          if (!classChar(p, &i, &r.hi)) return false;
        }
        out->ranges.push_back(r);
        t.count++;
      }
    } else {
      t.byte = c;
      i++;
    }
    out->tokens.push_back(t);
  }
  return true;
}

// Matches the star-free tokens [from, to) at name[pos]; the end or npos.
size_t matchRun(const compiled& c, size_t from, size_t to,
                std::string_view name, size_t pos) {
  for (size_t k = from; k < to; k++) {
    const token& t = c.tokens[k];
    if (pos >= name.size()) return std::string_view::npos;
    size_t w = 1;
    switch (t.kind) {
      case token::kByte:
        if (name[pos] != t.byte) return std::string_view::npos;
        break;
      case token::kAny:
        if (name[pos] == '/') return std::string_view::npos;
        decodeRune(name, pos, &w);
        break;
      case token::kClass: {
        char32_t r = decodeRune(name, pos, &w);
        bool in = false;
        for (size_t j = t.first; j < t.first + t.count; j++) {
          if (c.ranges[j].lo <= r && r <= c.ranges[j].hi) in = true;
        }
        if (in == t.negated) return std::string_view::npos;
        break;
      }
      case token::kStar:
        break;
    }
    pos += w;
  }
  return pos;
}

}  // namespace

bool validPattern(std::string_view pattern) {
  compiled c;
  return compile(pattern, &c);
}

bool matchPattern(std::string_view pattern, std::string_view name) {
  compiled c;
  if (!compile(pattern, &c)) return false;
  const size_t n = c.tokens.size();
  size_t pos = 0;
  size_t k = 0;
  while (k < n) {
    bool star = c.tokens[k].kind == token::kStar;
    if (star) k++;
    size_t end = k;
    while (end < n && c.tokens[end].kind != token::kStar) end++;
    bool last = end == n;
    if (star && k == end) {  // a final star takes the rest, without '/'
      return name.substr(pos).find('/') == std::string_view::npos;
    }
    // Start at pos; after a star also further on, never skipping a '/'.
    size_t found = std::string_view::npos;
    for (size_t at = pos;; at++) {
      size_t e = matchRun(c, k, end, name, at);
      if (e != std::string_view::npos && (!last || e == name.size())) {
        found = e;
        break;
      }
      if (!star || at >= name.size() || name[at] == '/') break;
    }
    if (found == std::string_view::npos) return false;
    pos = found;
    k = end;
  }
  return pos == name.size();
}

bool isLiteral(std::string_view pattern) {
  return pattern.find_first_of("\\*?[]") == std::string_view::npos;
}

}  // namespace jotter
