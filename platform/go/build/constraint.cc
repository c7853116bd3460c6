/*
 * Evaluates Go build constraints, asking the caller's TagFunc about the tags they name.
 * ParseFileHeader scans the top of a file for the //go:build line and for the region where //
 * +build lines count; the two Split functions strip the marker from a line, and the two Eval
 * functions compute the answer from the text left over. A //go:build expression goes through a
 * recursive-descent parser that can fail, whereas +build text is split by hand and reads malformed
 * terms as a tag. The string views handed back point into the caller's text, which must outlive
 * them.
 */
#include "platform/go/build/constraint.h"

#include <array>
#include <string>

namespace build {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool HasPrefix(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Tag characters: letters, digits, '_' and '.'; bytes of multi-byte UTF-8
// sequences count as letters.
bool IsTagChar(char c) {
  // Where char is signed, bytes from 0x80 up would be negative and fail the last comparison
  // without this cast.
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
         u == '.' || u >= 0x80;
}

bool IsValidTag(std::string_view w) {
  if (w.empty()) return false;
  for (char c : w)
    if (!IsTagChar(c)) return false;
  return true;
}

// A //go:build expression parser that evaluates as it goes.
class ExprParser {
 public:
  // Keeps a view of s and a reference to ok, so both must outlive the parser.
  ExprParser(std::string_view s, const TagFunc& ok) : s_(s), ok_(ok) {}

  errors::Result<bool> Parse() {
    // Or() stops at the first token it cannot use and leaves it in tok_. For "linux windows" that
    // is "windows", which the next line turns into an error.
    bool x = Or();
    if (err_.empty() && !tok_.empty()) Fail("unexpected token " + std::string(tok_));
    if (!err_.empty()) return errors::Error(err_);
    return x;
  }

 private:
  // An open parenthesis costs four nested calls (Or, And, Not, Atom), so this bounds native stack
  // use. "!" adds no depth of its own because a double negation is refused.
  static constexpr int kMaxDepth = 200;

  // The first error wins; later ones would merely be consequences of it.
  void Fail(std::string msg) {
    if (err_.empty()) err_ = std::move(msg);
  }

  // And() is called first and | does not short-circuit, so the right operand is parsed even when x
  // already decides the result. Skipping it would leave its tokens unread. Precedence comes from
  // the call order: "windows || linux && arm" on linux is false | (true & false), hence false.
  bool Or() {
    bool x = And();
    while (err_.empty() && tok_ == "||") x = And() | x;
    return x;
  }
  bool And() {
    bool x = Not();
    while (err_.empty() && tok_ == "&&") x = Not() & x;
    return x;
  }
  // Loads the operand's first token itself, which also steps over the "&&", "||" or "(" that led
  // here. On a successful return tok_ holds the token after the operand, and the loops in And()
  // and Or() depend on that.
  bool Not() {
    Lex();
    if (err_.empty() && tok_ == "!") {
      Lex();
      if (err_.empty() && tok_ == "!") {
        Fail("double negation not allowed");
        return false;
      }
      return !Atom();
    }
    return Atom();
  }
  bool Atom() {
    if (!err_.empty()) return false;
    if (tok_ == "(") {
      if (++depth_ > kMaxDepth) {
        Fail("expression nested too deeply");
        return false;
      }
      bool x = Or();
      --depth_;
      if (!err_.empty()) {
        // Text that ends inside parentheses is reported as the unclosed parenthesis: "(linux &&"
        // first fails in the inner Atom() and is renamed here.
        if (err_ == "unexpected end of expression") err_ = "missing close paren";
        return false;
      }
      if (tok_ != ")") {
        Fail("missing close paren");
        return false;
      }
      Lex();
      return x;
    }
    if (!is_tag_) {
      Fail(tok_.empty() ? "unexpected end of expression" : "unexpected token " + std::string(tok_));
      return false;
    }
    // The tag must be looked up before Lex() replaces tok_.
    bool v = ok_(tok_);
    Lex();
    return v;
  }
  // Moves to the next token. An empty tok_ means end of text or an earlier error, and either one
  // ends the operator loops.
  void Lex() {
    is_tag_ = false;
    if (!err_.empty()) {
      tok_ = {};
      return;
    }
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    if (i_ >= s_.size()) {
      tok_ = {};
      return;
    }
    char c = s_[i_];
    if (c == '(' || c == ')' || c == '!') {
      tok_ = s_.substr(i_++, 1);
      return;
    }
    if (c == '&' || c == '|') {
      if (i_ + 1 >= s_.size() || s_[i_ + 1] != c) {
        Fail(std::string("invalid syntax at ") + c);
        tok_ = {};
        return;
      }
      tok_ = s_.substr(i_, 2);
      i_ += 2;
      return;
    }
    size_t j = i_;
    while (j < s_.size() && IsTagChar(s_[j])) ++j;
    if (j == i_) {
      // Report the whole UTF-8 sequence of the offending character.
      size_t n = 1;
      while (i_ + n < s_.size() && (static_cast<unsigned char>(s_[i_ + n]) & 0xC0) == 0x80) ++n;
      Fail("invalid syntax at " + std::string(s_.substr(i_, n)));
      tok_ = {};
      return;
    }
    tok_ = s_.substr(i_, j - i_);
    i_ = j;
    is_tag_ = true;
  }

  std::string_view s_;
  const TagFunc& ok_;
  size_t i_ = 0;
  std::string_view tok_;
  bool is_tag_ = false;
  int depth_ = 0;
  std::string err_;
};

// The marker is 10 characters long. The line is trimmed first, so trimming the rest can shorten it
// only if a space follows the marker: "//go:buildlinux" leaves "linux" unchanged and is rejected.
bool IsGoBuildComment(std::string_view line) {
  if (!HasPrefix(line, "//go:build")) return false;
  line = TrimSpace(line);
  std::string_view rest = line.substr(10);
  return rest.empty() || TrimSpace(rest).size() < rest.size();
}

template <size_t N>
bool In(const std::array<std::string_view, N>& set, std::string_view s) {
  for (auto x : set)
    if (x == s) return true;
  return false;
}

// The array sizes must equal the number of entries. A larger size would leave empty views at the
// end, and In() would then match the empty part that GoodOSArchFile gets from a name such as
// "x_amd64.go".
constexpr std::array<std::string_view, 17> kKnownOS = {
    "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios", "js",
    "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "windows", "zos"};
constexpr std::array<std::string_view, 12> kUnixOS = {"aix",     "android", "darwin",  "dragonfly",
                                                      "freebsd", "hurd",    "illumos", "ios",
                                                      "linux",   "netbsd",  "openbsd", "solaris"};
constexpr std::array<std::string_view, 24> kKnownArch = {
    "386",     "amd64",  "amd64p32", "arm",      "armbe",     "arm64",       "arm64be", "loong64",
    "mips",    "mipsle", "mips64",   "mips64le", "mips64p32", "mips64p32le", "ppc",     "ppc64",
    "ppc64le", "riscv",  "riscv64",  "s390",     "s390x",     "sparc",       "sparc64", "wasm"};

}  // namespace

bool IsKnownOS(std::string_view s) { return In(kKnownOS, s); }
bool IsKnownArch(std::string_view s) { return In(kKnownArch, s); }
bool IsUnixOS(std::string_view s) { return In(kUnixOS, s); }

bool SplitGoBuild(std::string_view line, std::string_view* expr) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (line.find('\n') != std::string_view::npos || !HasPrefix(line, "//go:build")) return false;
  line = TrimSpace(line).substr(10);
  std::string_view trim = TrimSpace(line);
  // Nothing was trimmed although text follows, so the marker runs straight into another word.
  // *expr is not written when the function returns false.
  if (line.size() == trim.size() && !line.empty()) return false;
  *expr = trim;
  return true;
}

bool SplitPlusBuild(std::string_view line, std::string_view* expr) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (line.find('\n') != std::string_view::npos || !HasPrefix(line, "//")) return false;
  // Space between "//" and "+build" is optional, while the check below requires it after "+build".
  line = TrimSpace(line.substr(2));
  if (!HasPrefix(line, "+build")) return false;
  line.remove_prefix(6);
  std::string_view trim = TrimSpace(line);
  if (line.size() == trim.size() && !line.empty()) return false;
  *expr = trim;
  return true;
}

errors::Result<bool> EvalGoBuildExpr(std::string_view expr, const TagFunc& ok) {
  return ExprParser(expr, ok).Parse();
}

// ORs the space-separated clauses, each an AND of comma-separated literals. "windows,amd64
// linux,amd64" on linux/amd64 gives false, then true, so true.
bool EvalPlusBuildExpr(std::string_view text, const TagFunc& ok) {
  bool any_clause = false, result = false;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size()) break;
    size_t j = i;
    while (j < text.size() && !IsSpace(text[j])) ++j;
    std::string_view clause = text.substr(i, j - i);
    i = j;
    bool all = true;
    for (size_t k = 0;;) {
      size_t comma = clause.find(',', k);
      std::string_view lit =
          clause.substr(k, comma == std::string_view::npos ? clause.npos : comma - k);
      bool v;
      // These forms become "ignore" without negation, whereas a bad name after a single "!" is
      // negated: "!lin-ux" reads as !ignore.
      if (HasPrefix(lit, "!!") || lit == "!") {
        v = ok("ignore");
      } else {
        bool neg = HasPrefix(lit, "!");
        if (neg) lit.remove_prefix(1);
        v = ok(IsValidTag(lit) ? lit : std::string_view("ignore"));
        if (neg) v = !v;
      }
      all = all && v;
      if (comma == std::string_view::npos) break;
      k = comma + 1;
    }
    any_clause = true;
    result = result || all;
  }
  return any_clause ? result : ok("ignore");
}

errors::Result<FileHeader> ParseFileHeader(std::string_view content) {
  FileHeader h;
  size_t end = 0, pos = 0;
  bool ended = false, in_slash_star = false, have_go_build = false;
  while (pos < content.size()) {
    size_t nl = content.find('\n', pos);
    std::string_view line =
        nl == content.npos ? content.substr(pos) : content.substr(pos, nl - pos);
    pos = nl == content.npos ? content.size() : nl + 1;
    line = TrimSpace(line);
    if (line.empty() && !ended) {
      // The region ends just past the latest blank line, so a comment block directly above the
      // package clause stays outside it. For "// +build windows\npackage p\n" end remains 0.
      end = pos;
      continue;
    }
    // Block comments also close the +build region, but the scan goes on, since a //go:build line
    // may still follow them.
    if (!HasPrefix(line, "//")) ended = true;
    // in_slash_star still describes the preceding lines here, so a //go:build line inside a block
    // comment is not counted.
    if (!in_slash_star && IsGoBuildComment(line)) {
      if (have_go_build) return errors::Error("multiple //go:build comments");
      have_go_build = true;
      h.go_build = line;
    }
    bool stop = false;
    // Steps over block comments that open or close on this line; any other text is code and ends
    // the scan.
    while (!line.empty()) {
      if (in_slash_star) {
        size_t k = line.find("*/");
        if (k == line.npos) break;
        in_slash_star = false;
        line = TrimSpace(line.substr(k + 2));
        continue;
      }
      if (HasPrefix(line, "//")) break;
      if (HasPrefix(line, "/*")) {
        in_slash_star = true;
        line = TrimSpace(line.substr(2));
        continue;
      }
      stop = true;
      break;
    }
    if (stop) break;
  }
  h.plus_build_region = content.substr(0, end);
  return h;
}

}  // namespace build
