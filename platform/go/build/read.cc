/*
 * Reads the head of a Go source file, up to the first declaration after the imports, and extracts
 * the package name, import paths, import comment and header text into a GoInfo. ScanGoInfo works
 * on text already in memory; ReadGoInfo reads a growing prefix of a file and rescans it from the
 * start until the Scanner no longer asks for more. Inside the Scanner, a cursor moves through the
 * text while a "more" flag and an error string stop further work. Syntax errors are stored in the
 * GoInfo, whereas I/O errors and NUL bytes are returned to the caller.
 */
#include "platform/go/build/read.h"

#include <cstdint>

#include "platform/go/build/sys.h"

namespace build {
namespace {

// Every byte from 0x80 up counts as a letter, so identifiers in UTF-8 stay whole without being
// decoded.
bool IsIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Scans the header of one file. When the text ends before the header does
// and more of the file may follow, more() is set and the scan must be
// repeated over a longer text.
class Scanner {
 public:
  // The text and the file name are held by view and reference, so both must outlive the scanner.
  // eof says whether s is the complete file.
  Scanner(std::string_view s, bool eof, const std::string& filename, GoInfo* info)
      : s_(s), eof_(eof), filename_(filename), info_(info) {}

  bool more() const { return more_; }

  void Run() {
    // The suffix is added only for a finished scan: three reported errors give the first message
    // plus " (and 2 more errors)".
    Scan();
    if (errors_ > 1 && !more_)
      info_->parse_error += " (and " + std::to_string(errors_ - 1) + " more errors)";
  }

 private:
  void Scan() {
    // Steps over a UTF-8 byte order mark.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    Skip();
    size_t start = i_;
    if (Ident() != "package") {
      // Moves back so that Expected names the word that was found and points at its start.
      i_ = start;
      return Expected("'package'");
    }
    Skip();
    std::string_view name = Ident();
    if (name.empty()) return Expected("'IDENT'");
    info_->package = std::string(name);
    // Must come before the loop below, whose Skip would discard the comment.
    ImportComment();
    if (more_) return;
    if (!EndOfSpec(false)) return;
    for (;;) {
      Skip();
      size_t start = i_;
      // Import declarations come first in Go, so a token not starting with 'i' ends the header
      // without reading a word.
      if (Peek() != 'i') break;
      std::string_view kw = Ident();
      if (kw != "import") {
        // Another word such as "int" is given back, so the header stops just before it.
        i_ = start;
        break;
      }
      Skip();
      if (Peek() == '(') {
        ++i_;
        for (;;) {
          Skip();
          int c = Peek();
          if (c == ')') {
            ++i_;
            break;
          }
          // The text ended inside the group. If more of the file may follow, Expected stays silent
          // and the scan is repeated.
          if (c < 0) return Expected("')'");
          if (!Spec() || !EndOfSpec(true)) return;
        }
        if (!EndOfSpec(false)) return;
      } else {
        if (!Spec() || !EndOfSpec(false)) return;
      }
    }
    // At the end of a partial text another import could still follow, so the header is not final.
    if (more_) return;
    info_->header.assign(s_.substr(0, i_));
  }

  // The next byte, or -1 at the end of the text (noting that more is needed).
  int Peek() {
    // The cast keeps a byte such as 0xFF at 255, distinct from the -1 for the end.
    if (i_ < s_.size()) return static_cast<unsigned char>(s_[i_]);
    if (!eof_) more_ = true;
    return -1;
  }

  // Skips white space, semicolons and comments; sets newline_ when a line
  // break (or semicolon) was passed.
  void Skip() {
    newline_ = false;
    while (!more_ && error_.empty()) {
      int c = Peek();
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
        ++i_;
      } else if (c == '\n' || c == ';') {
        newline_ = true;
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        size_t nl = s_.find('\n', i_ + 2);
        if (nl == s_.npos) {
          // The comment may go on in the next chunk. At the true end of the file, a line comment
          // without a line break is complete.
          if (!eof_) more_ = true;
          i_ = s_.size();
          return;
        }
        // Stops on the line break, not after it, so the next turn sets newline_.
        i_ = nl;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        size_t end = s_.find("*/", i_ + 2);
        if (end == s_.npos) {
          if (!eof_)
            more_ = true;
          else
            Error(i_, "comment not terminated");
          return;
        }
        // In Go a block comment that spans lines acts like a line break.
        if (s_.substr(i_, end - i_).find('\n') != s_.npos) newline_ = true;
        i_ = end + 2;
      } else if (c == '/' && i_ + 1 >= s_.size() && !eof_) {
        // A lone '/' at the end of a partial text may be the first half of a comment mark.
        more_ = true;
      } else {
        return;
      }
    }
  }

  std::string_view Ident() {
    size_t start = i_;
    if (Peek() < 0 || !IsIdentStart(static_cast<unsigned char>(s_[i_]))) return {};
    while (i_ < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[i_]))) ++i_;
    // A word that touches the end may be cut short, such as "pack" for "package".
    if (i_ == s_.size() && !eof_) more_ = true;
    return s_.substr(start, i_ - start);
  }

  // One import spec: an optional name or ".", then the path literal.
  bool Spec() {
    // Returns false when the scan must stop. A bad import path is reported yet returns true, so
    // later specs are still read.
    int c = Peek();
    bool named = false;
    if (c == '.') {
      ++i_;
    } else if (c >= 0 && IsIdentStart(static_cast<unsigned char>(c))) {
      Ident();
      named = true;
    }
    size_t name_end = i_;
    Skip();
    if (more_ || !error_.empty()) return false;
    size_t start = i_;
    c = Peek();
    if (c != '"' && c != '`') {
      // After a name, a line break ends the statement.
      size_t nl = named && newline_ ? s_.find_first_of("\n;/", name_end) : s_.npos;
      // '/' is in the search set so that, when a comment carries the line break, the reported
      // position is where that comment starts.
      if (nl != s_.npos && nl < i_)
        Error(nl, "expected 'STRING', found newline");
      else
        Expected("'STRING'");
      return false;
    }
    size_t j = i_ + 1;
    for (;; ++j) {
      if (j >= s_.size()) {
        if (!eof_)
          more_ = true;
        else
          Error(start, "string literal not terminated");
        return false;
      }
      char d = s_[j];
      if (d == c) break;
      // Only raw strings in backquotes may span lines.
      if (c == '"' && d == '\n') {
        Error(start, "string literal not terminated");
        return false;
      }
      // Skips the escaped byte, so \" does not end the literal.
      if (c == '"' && d == '\\') ++j;
    }
    i_ = j + 1;
    std::string_view lit = s_.substr(start, i_ - start);
    std::string path;
    if (!UnquoteString(lit, &path) || !ValidImport(path)) {
      // Go's parser reports this and reads on.
      Report(start, "invalid import path: " + std::string(lit));
      return true;
    }
    info_->imports.push_back(std::move(path));
    return true;
  }

  // After a package clause or spec, the next token must start a new line
  // (or be the closing parenthesis of a group).
  bool EndOfSpec(bool in_group) {
    // Looks ahead only: the position is restored on success, and callers skip the same space
    // again.
    size_t save = i_;
    Skip();
    if (more_ || !error_.empty()) return false;
    int c = Peek();
    // The end of the file is accepted in place of a line break, and in a group so is ')', as in
    // import ("a").
    bool ok = newline_ || c < 0 || (in_group && c == ')');
    if (!ok) {
      Expected("';'");
      return false;
    }
    i_ = save;
    return true;
  }

  // Whether p may be an import path: graphic characters only, no space
  // and none of the characters that Go reserves.
  static bool ValidImport(std::string_view p) {
    static constexpr std::string_view kIllegal = "!\"#$%&'()*,:;<=>?[\\]^{|}`";
    if (p.empty()) return false;
    for (size_t k = 0; k < p.size();) {
      unsigned char c = static_cast<unsigned char>(p[k]);
      if (c < 0x80) {
        if (c <= ' ' || c == 0x7f || kIllegal.find(static_cast<char>(c)) != kIllegal.npos)
          return false;
        ++k;
        continue;
      }
      // Invalid UTF-8 and invisible runes both make the path invalid.
      uint32_t r;
      size_t n;
      if (!DecodeRune(p.substr(k), &r, &n) || !IsGraphicNonSpace(r)) return false;
      k += n;
    }
    return true;
  }

  // Strict UTF-8 decoding of the first rune of s, which must not be empty. r and n are set only on
  // success.
  static bool DecodeRune(std::string_view s, uint32_t* r, size_t* n) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    // The lead byte gives the length: 0xC3 means 2, 0xE2 means 3. Continuation bytes and 0xC0 or
    // 0xC1 give 0; bytes from 0xF5 up give 3 here and are rejected on the next line.
    size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || c >= 0xF5 || s.size() < len) return false;
    // Keeps the payload bits of the lead byte. For C3 A9 the mask is 0x1F, leaving 3, and the next
    // byte makes it (3 << 6) | 0x29 = 0xE9.
    uint32_t v = c & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
      unsigned char d = static_cast<unsigned char>(s[i]);
      if ((d & 0xC0) != 0x80) return false;
      v = (v << 6) | (d & 0x3F);
    }
    // The smallest value for each length. Anything lower is an overlong form, such as E0 80 80 for
    // 0; surrogates are refused as well.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return false;
    *r = v;
    *n = len;
    return true;
  }

  // Non-ASCII runes that are not graphic or are spaces (controls, format
  // characters, separators), and the replacement character.
  static bool IsGraphicNonSpace(uint32_t r) {
    if (r < 0xA1 || r == 0xAD || r == 0x1680 || r == 0xFFFD || r == 0xFEFF) return false;
    if ((r >= 0x2000 && r <= 0x200F) || (r >= 0x2028 && r <= 0x202F) ||
        (r >= 0x205F && r <= 0x2064))
      return false;
    if (r == 0x3000 || (r >= 0xFFF9 && r <= 0xFFFB) || (r >= 0xE000 && r <= 0xF8FF)) return false;
    return true;
  }

  // The text of the token at i_, for messages.
  std::string_view Token() {
    if (i_ >= s_.size()) return {};
    unsigned char c = static_cast<unsigned char>(s_[i_]);
    if (IsIdentStart(c)) {
      size_t j = i_;
      while (j < s_.size() && IsIdentChar(static_cast<unsigned char>(s_[j]))) ++j;
      return s_.substr(i_, j - i_);
    }
    if (c == '"' || c == '`') {
      size_t j = s_.find(static_cast<char>(c), i_ + 1);
      // An unclosed literal falls through and is shown as its quote character alone.
      if (j != s_.npos) return s_.substr(i_, j + 1 - i_);
    }
    return s_.substr(i_, 1);
  }

  static bool IsKeyword(std::string_view w) {
    static constexpr std::string_view kKeywords[] = {
        "break",  "case",        "chan", "const",   "continue", "default", "defer",
        "else",   "fallthrough", "for",  "func",    "go",       "goto",    "if",
        "import", "interface",   "map",  "package", "range",    "return",  "select",
        "struct", "switch",      "type", "var"};
    for (auto k : kKeywords)
      if (k == w) return true;
    return false;
  }

  // "expected X, found Y" for the token at i_, as Go's parser words it.
  void Expected(const char* what) {
    if (more_) return;
    std::string_view tok = Token();
    std::string f;
    // The end test comes first because tok is empty there and tok[0] must not be read. Names and
    // literals appear bare, keywords and punctuation in quotes: a file starting with func gives
    // "found 'func'", one starting with foo gives "found foo".
    if (i_ >= s_.size())
      f = "'EOF'";
    else if ((IsIdentStart(static_cast<unsigned char>(tok[0])) && !IsKeyword(tok)) ||
             (tok.size() > 1 && (tok[0] == '"' || tok[0] == '`')))
      f = std::string(tok);
    else
      f = "'" + std::string(tok) + "'";
    Error(i_, std::string("expected ") + what + ", found " + f);
  }

  // A syntax error: the scan stops.
  void Error(size_t pos, std::string msg) {
    // With more_ set the error may only be due to the cut, so it is dropped; the repeated scan
    // will find it if it is real.
    if (!error_.empty() || more_) return;
    error_ = msg;
    Report(pos, std::move(msg));
  }

  // Records an error at pos; the first is kept, the others counted.
  void Report(size_t pos, std::string msg) {
    // The count rises even when the message is discarded, which is what the "more errors" suffix
    // in Run relies on.
    if (more_ || errors_++ > 0) return;
    // Line and column start at 1 and columns count bytes. In "package a\nb" position 10 is 2:1,
    // while the end of "package\n" is 1:9.
    int line = 1, col = 1;
    for (size_t k = 0; k < pos && k < s_.size(); ++k) {
      // A final line break starts no line of its own.
      if (s_[k] == '\n' && k + 1 < s_.size()) {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    info_->parse_error =
        filename_ + ":" + std::to_string(line) + ":" + std::to_string(col) + ": " + msg;
  }

  // An import comment right after the package name, on the same line.
  void ImportComment() {
    // Works on a local index and leaves i_ alone, so the normal scan passes over the same comment
    // afterwards.
    size_t j = i_;
    while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\r')) ++j;
    std::string_view rest = s_.substr(j), comment;
    size_t base;
    if (rest.substr(0, 2) == "//") {
      size_t nl = rest.find('\n');
      if (nl == rest.npos && !eof_) {
        more_ = true;
        return;
      }
      comment = rest.substr(2, nl == rest.npos ? rest.npos : nl - 2);
      base = j + 2;
    } else if (rest.substr(0, 2) == "/*") {
      size_t end = rest.find("*/", 2);
      if (end == rest.npos) {
        // An unclosed comment at the end of the file is left for Skip to report.
        if (!eof_) more_ = true;
        return;
      }
      comment = rest.substr(2, end - 2);
      if (comment.find('\n') != comment.npos) return;
      base = j + 2;
    } else {
      return;
    }
    size_t k = 0;
    while (k < comment.size() && (comment[k] == ' ' || comment[k] == '\t' || comment[k] == '\r'))
      ++k;
    if (comment.substr(k, 6) != "import") return;
    k += 6;
    // Rejects words that merely begin with "import", such as "imports".
    if (k < comment.size() && IsIdentChar(static_cast<unsigned char>(comment[k]))) return;
    std::string_view arg = comment.substr(k);
    while (!arg.empty() && (arg.front() == ' ' || arg.front() == '\t')) arg.remove_prefix(1);
    while (!arg.empty() && (arg.back() == ' ' || arg.back() == '\t' || arg.back() == '\r'))
      arg.remove_suffix(1);
    // The line is that of the argument, counted from the start of the text up to just past
    // "import".
    int line = 1;
    for (size_t m = 0; m < base + k; ++m)
      if (s_[m] == '\n') ++line;
    // Stored as written, quotes included; it is neither unquoted nor checked here.
    info_->import_comment = std::string(arg);
    info_->import_comment_line = line;
  }

  std::string_view s_;
  bool eof_;
  const std::string& filename_;
  GoInfo* info_;
  size_t i_ = 0;
  bool more_ = false;
  // Describes the latest Skip only, since each call resets it.
  bool newline_ = false;
  // Set by syntax errors that stop the scan, while errors_ also counts reported import paths that
  // do not.
  std::string error_;
  int errors_ = 0;
};

int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Expects a valid code point; the caller has ruled out surrogates and values above 0x10FFFF. 0xE9
// becomes the two bytes C3 A9.
void AppendUTF8(std::string* out, uint32_t r) {
  if (r < 0x80) {
    out->push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (r >> 6)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (r >> 12)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (r >> 18)));
    out->push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

}  // namespace

// Decodes a Go string literal, quotes included. On failure out may hold the part decoded so far.
bool UnquoteString(std::string_view lit, std::string* out) {
  out->clear();
  // The length test matters for a single quote character, whose front and back are the same byte.
  if (lit.size() < 2 || lit.front() != lit.back()) return false;
  char q = lit.front();
  std::string_view body = lit.substr(1, lit.size() - 2);
  if (q == '`') {
    if (body.find('`') != body.npos) return false;
    // Go drops carriage returns from raw strings, so CRLF files yield the same value.
    for (char c : body)
      if (c != '\r') out->push_back(c);
    return true;
  }
  if (q != '"') return false;
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '"' || c == '\n') return false;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i >= body.size()) return false;
    char e = body[i];
    switch (e) {
      case 'a':
        out->push_back('\a');
        break;
      case 'b':
        out->push_back('\b');
        break;
      case 'f':
        out->push_back('\f');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'v':
        out->push_back('\v');
        break;
      case '\\':
        out->push_back('\\');
        break;
      case '"':
        out->push_back('"');
        break;
      case 'x':
      case 'u':
      case 'U': {
        // The number of hex digits is fixed by the escape letter, and eight of them just fill the
        // 32 bits of v.
        size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
        uint32_t v = 0;
        for (size_t k = 1; k <= n; ++k) {
          if (i + k >= body.size()) return false;
          int h = HexVal(body[i + k]);
          if (h < 0) return false;
          v = v * 16 + static_cast<uint32_t>(h);
        }
        // Ends on the last digit, as the loop itself steps past it.
        i += n;
        if (e == 'x') {
          out->push_back(static_cast<char>(v));
        } else {
          if (v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return false;
          AppendUTF8(out, v);
        }
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // Exactly three octal digits are needed, the first of which is at i. \101 gives 64 + 1 =
          // 65, and \400 is 256, too large for a byte.
          if (i + 2 >= body.size()) return false;
          uint32_t v = 0;
          for (size_t k = 0; k < 3; ++k) {
            char d = body[i + k];
            if (d < '0' || d > '7') return false;
            v = v * 8 + static_cast<uint32_t>(d - '0');
          }
          if (v > 255) return false;
          i += 2;
          out->push_back(static_cast<char>(v));
          break;
        }
        return false;
    }
  }
  return true;
}

void ScanGoInfo(std::string_view text, const std::string& filename, GoInfo* info) {
  *info = GoInfo();
  // With eof true the scanner never asks for more, so one run is enough.
  Scanner(text, true, filename, info).Run();
  // After a syntax error the header is the whole text, not just the part scanned.
  if (!info->parse_error.empty()) info->header.assign(text);
}

errors::Error ReadGoInfo(const std::string& filename, GoInfo* info) {
  sys::FileReader r;
  if (auto err = r.Open(filename)) return err;
  std::string buf;
  size_t chunk = 8192;
  for (;;) {
    if (auto err = r.Read(&buf, chunk))
      return errors::Error("read " + filename + ": " + err.Message());
    *info = GoInfo();
    // Each round starts with a fresh scanner and an emptied GoInfo, so imports found in a shorter
    // prefix are not listed twice.
    Scanner sc(buf, r.eof(), filename, info);
    sc.Run();
    if (!sc.more()) break;
    // Doubling the chunk keeps the number of rescans small for files with a long header.
    chunk *= 2;
  }
  const errors::Error nul("read " + filename + ": unexpected NUL in input");
  if (info->parse_error.empty()) {
    // For a file that parses, a NUL matters only within the header; later bytes are not examined.
    if (info->header.find('\0') != std::string::npos) return nul;
    return {};
  }
  // A file that does not parse is read whole, as Go's reader does: a NUL
  // anywhere in it is the error to report.
  for (size_t from = 0;; from = buf.size()) {
    if (buf.find('\0', from) != std::string::npos) return nul;
    if (r.eof()) break;
    if (auto err = r.Read(&buf, 1 << 16))
      return errors::Error("read " + filename + ": " + err.Message());
  }
  // Success is returned even though the file did not parse, so callers must check parse_error
  // themselves.
  info->header = std::move(buf);
  return {};
}

}  // namespace build
