// UTF-8 decoding and encoding with Go's rules: a malformed sequence, a
// surrogate or an overlong form decodes as U+FFFD of width 1.
#ifndef TWINFORGE_PLATFORM_FMT_UTF8_H_
#define TWINFORGE_PLATFORM_FMT_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace fmt {

constexpr char32_t kRuneError = 0xFFFD;
constexpr char32_t kMaxRune = 0x10FFFF;

struct Decoded {
  char32_t rune;
  size_t width;  // 0 only for empty input
};

// Decodes the first rune of s.
Decoded DecodeRune(std::string_view s);
// Whether r is a code point that may be encoded (not a surrogate, in range).
inline bool ValidRune(char32_t r) {
  return r <= kMaxRune && !(r >= 0xD800 && r <= 0xDFFF);
}
// Appends r in UTF-8; an invalid r is written as U+FFFD.
void AppendRune(std::string& out, char32_t r);
// The number of runes in s, counting each malformed byte as one.
size_t RuneCount(std::string_view s);

}  // namespace fmt

#endif  // TWINFORGE_PLATFORM_FMT_UTF8_H_
