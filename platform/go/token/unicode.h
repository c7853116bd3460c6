// Unicode classes and UTF-8 decoding as the Go scanner needs them.
#ifndef TWINFORGE_PLATFORM_GO_TOKEN_UNICODE_H_
#define TWINFORGE_PLATFORM_GO_TOKEN_UNICODE_H_

#include <cstddef>
#include <string_view>

namespace token {

constexpr char32_t RuneError = 0xFFFD;

// Unicode letter (category L), decimal digit (Nd), upper case (Lu).
bool IsLetter(char32_t r);
bool IsDigit(char32_t r);
bool IsUpper(char32_t r);
// Graphic (L, M, N, P, S, Zs) and white space, as Go's unicode.IsGraphic
// and unicode.IsSpace.
bool IsGraphic(char32_t r);
bool IsSpace(char32_t r);

// Decodes the UTF-8 rune at the start of s, as Go's utf8.DecodeRuneInString:
// an invalid or short encoding gives (RuneError, 1); empty s gives
// (RuneError, 0). Surrogates and values above U+10FFFF are invalid.
char32_t DecodeRune(std::string_view s, size_t* size);

}  // namespace token

#endif  // TWINFORGE_PLATFORM_GO_TOKEN_UNICODE_H_
