// Package scanner: the Go lexer, and the error list that the scanner and
// parser report into.
#ifndef TWINFORGE_PLATFORM_GO_SCANNER_SCANNER_H_
#define TWINFORGE_PLATFORM_GO_SCANNER_SCANNER_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/go/token/token.h"
#include "platform/go/token/unicode.h"

namespace scanner {

// One syntax error: "file:line:col: message".
struct Error {
  token::Position Pos;
  std::string Msg;
  std::string String() const;
};

// Errors in the order found; Sort orders them by file, line and column.
class ErrorList {
 public:
  void Add(token::Position pos, std::string msg) { list_.push_back({std::move(pos), std::move(msg)}); }
  size_t Len() const { return list_.size(); }
  bool empty() const { return list_.empty(); }
  const Error& operator[](size_t i) const { return list_[i]; }
  const std::vector<Error>& List() const { return list_; }
  void Reset() { list_.clear(); }
  void Sort();
  // Sorts and keeps only the first error of each line.
  void RemoveMultiples();
  // "first error (and N more errors)"; "no errors" when empty.
  std::string String() const;
  // No error when empty, else an error with String() as message.
  errors::Error Err() const;

 private:
  std::vector<Error> list_;
};

// Called for every error found: the position and the message.
using ErrorHandler = std::function<void(token::Pos, std::string_view)>;

// Stores a copy of a text and returns a view of the copy that stays valid
// as long as the caller needs it (e.g. in a syntax tree's arena).
using Keeper = std::function<std::string_view(std::string_view)>;

enum Mode : unsigned {
  ScanComments = 1,     // return comments as COMMENT tokens
  DontInsertSemis = 2,  // do not insert automatic semicolons (for tests)
};

// A Go scanner over one file's bytes. Literal texts are views into the
// source, except comments and raw strings holding carriage returns, which
// are copied without them through the Keeper given to Init (or into the
// scanner itself when there is none).
class Scanner {
 public:
  // Prepares to scan src, which must stay alive while scanning. The file's
  // size must equal src.size(); line offsets are set on it from src, and
  // line directives are recorded on it as they are scanned. A BOM at the
  // start is skipped.
  void Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode,
            Keeper keep = nullptr);

  // The next token, its position and literal text (for identifiers,
  // literals and comments; ";" or "\n" for semicolons; otherwise empty).
  // At the end, EOF_ forever.
  token::Token Scan(token::Pos* pos, std::string_view* lit);

  // Skips the rest of a block at the byte level, for parsers that skip
  // function bodies: *depth braces are open. Returns COMMENT at each comment
  // (scanned as Scan does, line directives included), RBRACE at the brace
  // that closes the block, or EOF_. *prev_line gets the line on which the
  // last skipped token ended. Only unterminated literals and comments are
  // reported as errors in skipped text.
  token::Token SkipBlock(int* depth, token::Pos* pos, std::string_view* lit, int* prev_line);
  // Starts skipping after a token that ended on line prev_line.
  void BeginSkip(int prev_line) { skip_end_line_ = prev_line; }
  // Whether the last SkipBlock passed tokens before what it returned.
  bool SkippedTokens() const { return skipped_tokens_; }

  // The line (1-based) on which the last token returned by Scan starts.
  int TokenLine() const { return tok_line_; }

  int ErrorCount = 0;

 private:
  // Reads the next character into ch_, reporting NUL bytes, invalid
  // UTF-8 and misplaced byte order marks. Inline for a next byte that is
  // plain ASCII; the rest in NextSlow.
  void Next() {
    if (rd_ < int(src_.size())) {
      unsigned char b = src_[rd_];
      if (b - 1u < 0x7Fu) {  // 1..0x7F
        if (ch_ == '\n') {
          line_offset_ = rd_;
          line_++;
        }
        offset_ = rd_++;
        ch_ = b;
        return;
      }
    }
    NextSlow();
  }
  void NextSlow();
  void Error(int offs, std::string_view msg);
  void SkipWhitespace();
  std::string_view ScanIdentifier();
  std::string_view ScanIdentifierRest(int offs);
  // Scan's other tokens; kAgain after a comment that is not returned.
  static constexpr token::Token kAgain = token::Token(token::kNumTokens);
  token::Token ScanOther(token::Pos* pos, std::string_view* lit);
  token::Token ScanNumber(std::string_view* lit);
  int Digits(int base, int* invalid);
  bool ScanEscape(char32_t quote);
  std::string_view ScanRune();
  std::string_view ScanString();
  std::string_view ScanRawString();
  std::string_view ScanComment();
  bool FindLineEnd();
  void UpdateLineInfo(int next, int offs, std::string_view text);
  std::string_view StripCR(std::string_view s, bool comment);
  // The source from offs up to the current character (offs <= offset_).
  std::string_view Text(int offs) const { return std::string_view(src_.data() + offs, size_t(offset_ - offs)); }
  char Peek() const { return rd_ < int(src_.size()) ? src_[rd_] : 0; }
  token::Token Switch2(token::Token t0, token::Token t1);
  token::Token Switch3(token::Token t0, token::Token t1, char ch2, token::Token t2);
  token::Token Switch4(token::Token t0, token::Token t1, char ch2, token::Token t2, token::Token t3);

  token::File* file_ = nullptr;
  token::Pos base_ = 0;  // file_->Base()
  std::string_view src_;
  ErrorHandler err_;
  unsigned mode_ = 0;
  Keeper keep_;
  std::vector<std::unique_ptr<std::string>> kept_;  // stable texts for the views

  int32_t ch_ = ' ';    // current character (-1 at the end)
  int offset_ = 0;      // its offset
  int rd_ = 0;          // offset after it
  int line_offset_ = 0; // start of the current line
  int line_ = 1;        // line of offset_
  int tok_line_ = 1;    // line of the last token
  int skip_end_line_ = 0;
  bool skipped_tokens_ = false;  // SkipBlock: line where the last skipped token ended
  bool insert_semi_ = false;
};

// Text of a rune for messages, as Go's %#U: "U+0041 'A'".
std::string FormatRune(char32_t r);

}  // namespace scanner

#endif  // TWINFORGE_PLATFORM_GO_SCANNER_SCANNER_H_
