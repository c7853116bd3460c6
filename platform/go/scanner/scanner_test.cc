/*
 * Runs the Go scanner over short sources and compares what it returns with expected text. Most
 * tests go through one helper that flattens tokens and errors into a single string, so the order
 * in which they appear is checked along with their content. The tests on stop bytes build their
 * sources in loops, moving one special byte through the text to reach each alignment of the fast
 * paths. Line directives need resolved positions rather than token text, so that test drives a
 * scanner by itself, and the error list is tested without a scanner.
 */
#include "platform/go/scanner/scanner.h"

#include <gtest/gtest.h>

namespace scanner {
namespace {

// Scans src and renders every token as "tok" or "tok:lit", plus errors as
// "!line:col:msg".
std::string Dump(std::string_view src, unsigned mode = ScanComments) {
  // Init requires the file's size to equal the source's, and the error handler needs the set to
  // turn a position into line and column.
  token::FileSet fs;
  token::File* f = fs.AddFile("dir/x.go", -1, int(src.size()));
  std::string out;
  Scanner s;
  // The handler runs inside Scan, so an error is written before the token being scanned when it
  // was found.
  s.Init(f, src, [&](token::Pos p, std::string_view msg) {
    auto pos = fs.PositionOf(p);
    out += "!" + std::to_string(pos.Line) + ":" + std::to_string(pos.Column) + ":" + std::string(msg) + " ";
  }, mode);
  // The bound ends the loop even if the scanner stops advancing, so such a failure shows up as a
  // wrong string and not as a hang.
  for (int guard = 0; guard < 10000; guard++) {
    token::Pos pos;
    std::string_view lit;
    token::Token t = s.Scan(&pos, &lit);
    if (t == token::EOF_) break;
    out += std::string(token::String(t));
    if (!lit.empty() && (token::IsLiteral(t) || t == token::COMMENT || t == token::ILLEGAL))
      out += ":" + std::string(lit);
    // A written semicolon has the literal ";", an inserted one "\n"; the mark keeps them apart in
    // the output.
    if (t == token::SEMICOLON && lit == "\n") out += "(auto)";
    out += " ";
  }
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(Scanner, Tokens) {
  struct Case { const char* src; const char* want; } cases[] = {
      {"x := a &^= b", "IDENT:x := IDENT:a &^= IDENT:b ;(auto)"},
      {"a <- b <<= c >>= d ... ~", "IDENT:a <- IDENT:b <<= IDENT:c >>= IDENT:d ... ~"},
      {"return\n", "return ;(auto)"},
      {"f()\n}", "IDENT:f ( ) ;(auto) } ;(auto)"},
      {"0x1p-2 0X_1F 0o17 0b1_0 1_000 .5 1e3i 0i 017 08.5 1.e+2",
       "FLOAT:0x1p-2 INT:0X_1F INT:0o17 INT:0b1_0 INT:1_000 FLOAT:.5 IMAG:1e3i IMAG:0i INT:017 FLOAT:08.5 FLOAT:1.e+2 ;(auto)"},
      {"'a' '\\n' '\\x41' '\\u00e9' \"s\\\"q\" `raw\\`", "CHAR:'a' CHAR:'\\n' CHAR:'\\x41' CHAR:'\\u00e9' STRING:\"s\\\"q\" STRING:`raw\\` ;(auto)"},
      {"héllo 世界 _x", "IDENT:héllo IDENT:世界 IDENT:_x ;(auto)"},
      {"a // c\nb", "IDENT:a ;(auto) COMMENT:// c IDENT:b ;(auto)"},
      {"a /* c */ b", "IDENT:a COMMENT:/* c */ IDENT:b ;(auto)"},
      {"a /* c\n */ b", "IDENT:a ;(auto) COMMENT:/* c\n */ IDENT:b ;(auto)"},
      {"a /* c */ /* d */\nb", "IDENT:a ;(auto) COMMENT:/* c */ COMMENT:/* d */ IDENT:b ;(auto)"},
      {"\xEF\xBB\xBFpackage p", "package IDENT:p ;(auto)"},
      {"// a\r\nx `a\r\nb`", "COMMENT:// a IDENT:x STRING:`a\nb` ;(auto)"},
  };
  for (auto& c : cases) EXPECT_EQ(Dump(c.src), c.want) << c.src;
  // Without ScanComments the comment vanishes, but the semicolon before it stays.
  EXPECT_EQ(Dump("a // c\nb", 0), "IDENT:a ;(auto) IDENT:b ;(auto)");
}

// The scanner reads one character ahead: in the case with byte FF after a, the encoding error
// precedes IDENT:a, and the same byte is then reported again as an illegal token.
TEST(Scanner, Errors) {
  struct Case { const char* src; const char* want; } cases[] = {
      {"\"abc\n", "!1:1:string literal not terminated STRING:\"abc ;(auto)"},
      {"`abc", "!1:1:raw string literal not terminated STRING:`abc ;(auto)"},
      {"/* abc", "!1:1:comment not terminated COMMENT:/* abc"},
      {"'ab'", "!1:1:illegal rune literal CHAR:'ab' ;(auto)"},
      {"''", "!1:1:illegal rune literal CHAR:'' ;(auto)"},
      {"'\\q'", "!1:3:unknown escape sequence CHAR:'\\q' ;(auto)"},
      {"\"\\xZZ\"", "!1:4:illegal character U+005A 'Z' in escape sequence STRING:\"\\xZZ\" ;(auto)"},
      {"'\\U00110000'", "!1:3:escape sequence is invalid Unicode code point CHAR:'\\U00110000' ;(auto)"},
      {"0x", "!1:3:hexadecimal literal has no digits INT:0x ;(auto)"},
      {"09", "!1:2:invalid digit '9' in octal literal INT:09 ;(auto)"},
      {"1__0", "!1:3:'_' must separate successive digits INT:1__0 ;(auto)"},
      {"0x1.0", "!1:6:hexadecimal mantissa requires a 'p' exponent FLOAT:0x1.0 ;(auto)"},
      {"1e", "!1:3:exponent has no digits FLOAT:1e ;(auto)"},
      {"0b1.0", "!1:4:invalid radix point in binary literal FLOAT:0b1.0 ;(auto)"},
      {"a\xff" "b", "!1:2:illegal UTF-8 encoding IDENT:a !1:2:illegal character U+FFFD '\xEF\xBF\xBD' ILLEGAL:\xff IDENT:b ;(auto)"},
      {"a \xEF\xBB\xBF", "IDENT:a !1:3:illegal byte order mark ILLEGAL:\xEF\xBB\xBF ;(auto)"},
      {"@", "!1:1:illegal character U+0040 '@' ILLEGAL:@"},
  };
  for (auto& c : cases) EXPECT_EQ(Dump(c.src), c.want) << c.src;
}

TEST(Scanner, NulBytes) {
  // The explicit length is needed, since construction from a plain literal would stop at the NUL.
  std::string src("a\0b", 3);
  EXPECT_EQ(Dump(src), "!1:2:illegal character NUL IDENT:a !1:2:illegal character U+0000 ILLEGAL:" + std::string(1, '\0') + " IDENT:b ;(auto)");
  // Inside a comment the NUL is reported once, as it is read; it does not become a token of its
  // own.
  std::string c("// \0", 4);
  EXPECT_EQ(Dump(c), "!1:4:illegal character NUL COMMENT:// " + std::string(1, '\0'));
}

// Comment text is skipped a word at a time: a byte that ends the fast
// path (NUL, non-ASCII, "\r", "*", a newline) must be seen at every offset.
TEST(Scanner, CommentStopBytesAtEveryOffset) {
  for (int k = 0; k < 20; k++) {
    const std::string a(k, 'a'), b(9, 'b');
    // A lone star or slash must not close the block comment, and the two-byte character must come
    // through whole.
    for (std::string stop : {"\xC3\xA9", "*", "/"}) {
      std::string line = "// " + a + stop + b, block = "/* " + a + stop + b + "\n" + b + " */";
      EXPECT_EQ(Dump(line + "\nx"), "COMMENT:" + line + " IDENT:x ;(auto)") << k << stop;
      EXPECT_EQ(Dump(block + "x"), "COMMENT:" + block + " IDENT:x ;(auto)") << k << stop;
    }
    // Three bytes precede the run of k letters and columns start at 1: for k = 5 the NUL is at
    // offset 8, column 9.
    std::string col = std::to_string(4 + k), nul(1, '\0');
    EXPECT_EQ(Dump("// " + a + nul + b), "!1:" + col + ":illegal character NUL COMMENT:// " + a + nul + b) << k;
    EXPECT_EQ(Dump("/* " + a + nul + b + " */"),
              "!1:" + col + ":illegal character NUL COMMENT:/* " + a + nul + b + " */") << k;
    // Carriage returns are dropped from the comment's text wherever they are.
    EXPECT_EQ(Dump("// " + a + "\r" + b + "\r\nx"), "COMMENT:// " + a + b + " IDENT:x ;(auto)") << k;
    EXPECT_EQ(Dump("/* " + a + "*/x"), "COMMENT:/* " + a + "*/ IDENT:x ;(auto)") << k;
  }
}

// String text is skipped 16 bytes at a time: a byte that ends the fast path
// (a quote, backslash, control byte or non-ASCII) must be seen at every
// offset, also past the first 16 bytes.
TEST(Scanner, StringStopBytesAtEveryOffset) {
  // The run of up to 33 letters spans two full 16-byte steps and one byte more, while the 17 bytes
  // after the stop leave room for another full step.
  for (int k = 0; k < 34; k++) {
    const std::string a(k, 'a'), b(17, 'b');
    for (std::string stop : {"\\n", "\\\"", "\xC3\xA9", "\t"}) {
      std::string s = "\"" + a + stop + b + "\"";
      EXPECT_EQ(Dump(s), "STRING:" + s + " ;(auto)") << k << stop;
    }
    // Quotes, newlines and backslashes are ordinary text in a raw string, so none of them may end
    // it.
    for (std::string stop : {"\xC3\xA9", "\t", "\"", "\n", "\\"}) {
      std::string r = "`" + a + stop + b + "`";
      EXPECT_EQ(Dump(r), "STRING:" + r + " ;(auto)") << k << stop;
    }
    EXPECT_EQ(Dump("`" + a + "\r" + b + "`"), "STRING:`" + a + b + "` ;(auto)") << k;
    // The literal ends before the newline, which then yields the semicolon, and scanning resumes
    // normally on the next line.
    EXPECT_EQ(Dump("\"" + a + "\nx"), "!1:1:string literal not terminated STRING:\"" + a + " ;(auto) IDENT:x ;(auto)") << k;
    EXPECT_EQ(Dump("\"" + a + b), "!1:1:string literal not terminated STRING:\"" + a + b + " ;(auto)") << k;
  }
}

TEST(Scanner, LineDirectives) {
  std::string src =
      "a\n"
      "//line foo.go:10\n"
      "b\n"
      "/*line /abs/bar.go:20:5*/c\n"
      "//line :7:3\n"
      "d\n"
      " //line ignored.go:99\n"
      "e\n"
      "//line x.go:0\n";
  token::FileSet fs;
  token::File* f = fs.AddFile("dir/x.go", -1, int(src.size()));
  Scanner s;
  std::vector<std::string> errs;
  // Mode 0 returns no comments, yet their directives must still take effect.
  s.Init(f, src, [&](token::Pos p, std::string_view m) { errs.push_back(fs.PositionOf(p).String() + ": " + std::string(m)); }, 0);
  std::vector<std::string> got;
  for (;;) {
    token::Pos pos;
    std::string_view lit;
    token::Token t = s.Scan(&pos, &lit);
    if (t == token::EOF_) break;
    if (t == token::IDENT) got.push_back(std::string(lit) + "@" + fs.PositionOf(pos).String());
  }
  std::vector<std::string> want = {"a@dir/x.go:1:1", "b@dir/foo.go:10", "c@/abs/bar.go:20:5",
                                   "d@/abs/bar.go:7:3", "e@/abs/bar.go:9:1"};
  EXPECT_EQ(got, want);
  // Stops the test here on a wrong count, before errs[0] is read.
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0], "/abs/bar.go:10:13: invalid line number: 0");
}

TEST(ErrorList, SortAndString) {
  ErrorList l;
  l.Add({"b.go", 0, 1, 1}, "x");
  l.Add({"a.go", 0, 2, 5}, "y");
  l.Add({"a.go", 0, 2, 1}, "z");
  // Sorting puts z (2:1) ahead of y (2:5) in a.go; y is dropped as the second error on that line,
  // leaving z and the one in b.go.
  l.RemoveMultiples();
  ASSERT_EQ(l.Len(), 2u);
  EXPECT_EQ(l.String(), "a.go:2:1: z (and 1 more errors)");
  EXPECT_TRUE(ErrorList().Err().ok());
}

}  // namespace
}  // namespace scanner
