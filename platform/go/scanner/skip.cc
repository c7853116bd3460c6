// Skipping function bodies at the byte level.
#include "platform/go/scanner/scanner.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace scanner {

namespace {
// Byte classes for skipping: blanks, bytes that only continue or start
// ordinary tokens, and bytes that need a look (newlines, braces, comment
// and literal starts).
enum SkipClass : uint8_t { kBlank, kPlain, kSpecial };
struct SkipClasses {
  SkipClass k[256] = {};
  constexpr SkipClasses() {
    for (int c = 0; c < 256; c++) k[c] = kPlain;
    k[int(' ')] = k[int('\t')] = k[int('\r')] = kBlank;
    for (char c : {'\n', '{', '}', '/', '"', '\'', '`'}) k[static_cast<unsigned char>(c)] = kSpecial;
  }
};
constexpr SkipClasses kSkipClass;

// For the 16 bytes at p: bit k of *special set when p[k] needs a look, of
// *plain when it is neither that nor a blank.
inline void Classify16(const char* p, unsigned* special, unsigned* plain) {
#ifdef __SSE2__
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  auto eq = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  __m128i sp = _mm_or_si128(_mm_or_si128(_mm_or_si128(eq('\n'), eq('{')), _mm_or_si128(eq('}'), eq('/'))),
                            _mm_or_si128(_mm_or_si128(eq('"'), eq('\'')), eq('`')));
  __m128i bl = _mm_or_si128(_mm_or_si128(eq(' '), eq('\t')), eq('\r'));
  *special = unsigned(_mm_movemask_epi8(sp));
  *plain = unsigned(_mm_movemask_epi8(_mm_or_si128(sp, bl))) ^ 0xFFFFu;
#else
  unsigned s = 0, b = 0;
  for (int k = 0; k < 16; k++) {
    SkipClass c = kSkipClass.k[static_cast<unsigned char>(p[k])];
    s |= unsigned(c == kSpecial) << k;
    b |= unsigned(c == kBlank) << k;
  }
  *special = s;
  *plain = (s | b) ^ 0xFFFFu;
#endif
}
}  // namespace

token::Token Scanner::SkipBlock(int* depth, token::Pos* pos, std::string_view* lit,
                                int* prev_line) {
  const char* s = src_.data();
  const int n = int(src_.size());
  int i = offset_;  // ch_ is at i (or i == n at the end)
  if (skip_end_line_ == 0) skip_end_line_ = line_;
  skipped_tokens_ = false;
  auto seek = [&](int off) {
    rd_ = off;
    ch_ = ' ';
    Next();
  };
  while (i < n) {
    if (i + 16 <= n) {
      // 16 bytes at a time up to the next byte that needs a look; token
      // bytes before it count as skipped tokens on this line.
      unsigned special, plain;
      Classify16(s + i, &special, &plain);
      unsigned before = special ? (special & (0u - special)) - 1 : 0xFFFFu;
      if (plain & before) {
        skipped_tokens_ = true;
        skip_end_line_ = line_;
      }
      if (!special) {
        i += 16;
        continue;
      }
      i += __builtin_ctz(special);
    } else {
      unsigned char c = s[i];
      if (kSkipClass.k[c] != kSpecial) {
        if (kSkipClass.k[c] == kBlank) {
          i++;
          continue;
        }
        // A run of token bytes and blanks on one line.
        skipped_tokens_ = true;
        do i++;
        while (i < n && kSkipClass.k[static_cast<unsigned char>(s[i])] != kSpecial);
        skip_end_line_ = line_;
        continue;
      }
    }
    unsigned char c = s[i];
    switch (c) {
      case '\n':
        i++;
        line_++;
        line_offset_ = i;
        continue;
      case '{':
        skipped_tokens_ = true;
        ++*depth;
        i++;
        break;
      case '}':
        i++;
        if (--*depth == 0) {
          seek(i);
          *pos = base_ + (i - 1);
          *lit = {};
          tok_line_ = line_;
          *prev_line = skip_end_line_;
          skip_end_line_ = 0;
          insert_semi_ = true;
          return token::RBRACE;
        }
        skipped_tokens_ = true;
        break;
      case '/':
        if (i + 1 < n && (s[i + 1] == '/' || s[i + 1] == '*')) {
          int start = i;
          seek(i + 1);  // ScanComment starts after the first '/'
          int start_line = line_;
          *lit = ScanComment();
          if (!(mode_ & ScanComments)) {
            i = offset_;  // comments are not wanted: go on after it
            continue;
          }
          *pos = base_ + start;
          tok_line_ = start_line;
          *prev_line = skip_end_line_;
          return token::COMMENT;
        }
        skipped_tokens_ = true;
        i++;
        break;
      case '"': case '\'': {
        skipped_tokens_ = true;
        int start = i++;
        while (i < n && s[i] != char(c) && s[i] != '\n') {
          if (s[i] == '\\' && i + 1 < n && s[i + 1] != '\n') i++;
          i++;
        }
        if (i >= n || s[i] == '\n') {
          Error(start, c == '"' ? "string literal not terminated" : "rune literal not terminated");
        } else {
          i++;
        }
        break;
      }
      case '`': {
        skipped_tokens_ = true;
        int start = i++;
        while (i < n && s[i] != '`') {
          if (s[i] == '\n') {
            line_++;
            line_offset_ = i + 1;
          }
          i++;
        }
        if (i >= n) Error(start, "raw string literal not terminated");
        else i++;
        break;
      }
    }
    skip_end_line_ = line_;
  }
  seek(n);
  *pos = base_ + n;
  *lit = {};
  tok_line_ = line_;
  *prev_line = skip_end_line_;
  skip_end_line_ = 0;
  insert_semi_ = false;
  return token::EOF_;
}

}  // namespace scanner
