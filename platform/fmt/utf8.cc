/*
 * Converts between UTF-8 bytes and code points one rune at a time. Decoding picks the sequence
 * length from the lead byte, then checks continuation bytes and range, and counting relies on its
 * widths to step through a string.
 */
#include "platform/fmt/utf8.h"

namespace fmt {

Decoded DecodeRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) return {c, 1};
  auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  // Leads 0xC0 and 0xC1 could only encode values below 0x80, so they fall through to the error
  // return. C3 A9 gives 3 << 6 | 0x29, which is U+00E9.
  if (c >= 0xC2 && c <= 0xDF) {
    // Width 1 lets the caller resume at the very next byte, which may begin a valid rune.
    if (!cont(1)) return {kRuneError, 1};
    return {char32_t((c & 0x1F) << 6 | (b(1) & 0x3F)), 2};
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return {kRuneError, 1};
    if (c == 0xE0 && b(1) < 0xA0) return {kRuneError, 1};  // overlong
    if (c == 0xED && b(1) > 0x9F) return {kRuneError, 1};  // surrogate
    return {char32_t((c & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F)), 3};
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return {kRuneError, 1};
    if (c == 0xF0 && b(1) < 0x90) return {kRuneError, 1};  // overlong
    if (c == 0xF4 && b(1) > 0x8F) return {kRuneError, 1};  // past U+10FFFF
    return {char32_t((c & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 |
                     (b(3) & 0x3F)),
            4};
  }
  return {kRuneError, 1};
}

void AppendRune(std::string& out, char32_t r) {
  if (!ValidRune(r)) r = kRuneError;
  if (r < 0x80) {
    out += char(r);
  } else if (r < 0x800) {
    out += char(0xC0 | (r >> 6));
    out += char(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += char(0xE0 | (r >> 12));
    out += char(0x80 | ((r >> 6) & 0x3F));
    out += char(0x80 | (r & 0x3F));
  } else {
    out += char(0xF0 | (r >> 18));
    out += char(0x80 | ((r >> 12) & 0x3F));
    out += char(0x80 | ((r >> 6) & 0x3F));
    out += char(0x80 | (r & 0x3F));
  }
}

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    unsigned char c = s[i];
    // The substring is never empty here, so the width is at least 1 and the loop advances.
    i += c < 0x80 ? 1 : DecodeRune(s.substr(i)).width;
  }
  return n;
}

}  // namespace fmt
