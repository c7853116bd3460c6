// Skipping function bodies at the byte level.
#include "platform/go/scanner/scanner.h"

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
