/*
 * Classifies code points and decodes UTF-8. Each table-backed class answers ASCII with direct
 * comparisons and searches sorted ranges for the rest, while white space is a short fixed list.
 * DecodeRune reports how many bytes it used, so callers can step through a string even when it
 * contains invalid bytes.
 */
#include "platform/go/token/unicode.h"

#include <algorithm>

namespace token {
namespace {

struct Range {
  char32_t lo, hi;
};

#include "platform/go/token/unicode_tables.inc"

template <size_t N>
bool In(const Range (&table)[N], char32_t r) {
  // Finds the last range whose lo is not above r, then checks its hi. This relies on the table
  // being sorted with no overlaps.
  auto it = std::upper_bound(std::begin(table), std::end(table), r,
                             [](char32_t x, const Range& g) { return x < g.lo; });
  return it != std::begin(table) && r <= (it - 1)->hi;
}

}  // namespace

bool IsLetter(char32_t r) {
  // Setting bit 0x20 folds upper case onto lower case: 'A' 0x41 becomes 0x61. '[' becomes '{',
  // which is above 'z' and stays excluded.
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return In(kLetter, r);
}

bool IsDigit(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return In(kDigit, r);
}

bool IsUpper(char32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z';
  return In(kUpper, r);
}

bool IsGraphic(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return In(kGraphic, r);
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
  }
  return r >= 0x2000 && r <= 0x200A;
}

char32_t DecodeRune(std::string_view s, size_t* size) {
  if (s.empty()) {
    *size = 0;
    return RuneError;
  }
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  *size = 1;
  if (c < 0x80) return c;
  // The length test comes first, so a sequence cut off at the end of s fails without reading past
  // it.
  auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  // Lead bytes 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
  // need one byte. C3 A9 decodes to 0x03 << 6 | 0x29 = 0xE9.
  if (c >= 0xC2 && c <= 0xDF) {
    if (!cont(1)) return RuneError;
    *size = 2;
    return char32_t(c & 0x1F) << 6 | (b(1) & 0x3F);
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return RuneError;
    char32_t r = char32_t(c & 0x0F) << 12 | char32_t(b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    // Rejects values that fit in two bytes, and surrogates. The size is still 1 here, so the
    // caller moves on by one byte only.
    if (r < 0x800 || (r >= 0xD800 && r <= 0xDFFF)) return RuneError;
    *size = 3;
    return r;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return RuneError;
    char32_t r = char32_t(c & 0x07) << 18 | char32_t(b(1) & 0x3F) << 12 |
                 char32_t(b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    // F4 90 80 80 would give 0x110000, just above the limit, so the lead byte test alone is not
    // enough.
    if (r < 0x10000 || r > 0x10FFFF) return RuneError;
    *size = 4;
    return r;
  }
  return RuneError;
}

}  // namespace token
