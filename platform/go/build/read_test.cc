/*
 * Checks the Go header reader in three ways: tables of small sources with known results, real
 * files in a temporary tree, and damaged input. The in-memory cases call ScanGoInfo directly, and
 * the file cases go through ReadGoInfo, where read boundaries, NUL bytes and open failures come
 * into play. Syntax errors are expected in info.parse_error, while unreadable files are expected
 * as the returned error. UnquoteString is tested on its own.
 */
#include "platform/go/build/read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/go/build/testutil.h"

namespace build {
namespace {

TEST(ScanGoInfo, PackageImportsAndHeader) {
  struct Case {
    const char* src;
    const char* package;
    std::vector<std::string> imports;
    const char* header_end;  // the header ends right before this text ("" = whole file)
  } cases[] = {
      {"package p\n", "p", {}, ""},
      {"// doc\npackage p\n\nfunc f() {}\n", "p", {}, "func"},
      {"package p\nimport \"fmt\"\nvar x = 1\n", "p", {"fmt"}, "var"},
      {"package p\nimport (\n\t\"a\"\n\tb \"b/c\"\n\t. \"d\"\n\t_ \"e\" // c\n)\ntype T int\n",
       "p",
       {"a", "b/c", "d", "e"},
       "type"},
      {"package p; import \"a\"; import (\"b\"; \"c\")\n", "p", {"a", "b", "c"}, ""},
      {"package p\nimport `raw`\nimport \"\\x61\\u00e9\"\n", "p", {"raw", "a\xc3\xa9"}, ""},
      {"\xEF\xBB\xBFpackage bom\n", "bom", {}, ""},
      {"/* a */ package /* b */ p /* c */\n", "p", {}, ""},
      {"package p\nimport (\n)\nimport \"C\"\n", "p", {"C"}, ""},
  };
  for (auto& c : cases) {
    GoInfo info;
    ScanGoInfo(c.src, "f.go", &info);
    EXPECT_EQ(info.parse_error, "") << c.src;
    EXPECT_EQ(info.package, c.package) << c.src;
    EXPECT_EQ(info.imports, c.imports) << c.src;
    std::string src = c.src;
    // The expected header runs up to the first occurrence of header_end, so blank lines before it
    // belong to the header. In the "// doc" case "func" is found at 18, after 7 + 10 + 1 bytes.
    size_t end = *c.header_end ? src.find(c.header_end) : src.size();
    EXPECT_EQ(info.header, src.substr(0, end)) << c.src;
  }
}

// The comment counts only when it starts on the line of the package clause, holds no line break
// and has a space after the word import. The text after that word is kept as written, so an
// unquoted x is still reported.
TEST(ScanGoInfo, ImportComment) {
  struct Case {
    const char* src;
    const char* comment;
    int line;
  } cases[] = {
      {"package p // import \"x/y\"\n", "\"x/y\"", 1},
      {"// c\n\npackage p /* import \"x/y\" */\n", "\"x/y\"", 3},
      {"package p //import \"x\"\n", "\"x\"", 1},
      {"package p // import x\n", "x", 1},
      {"package p\n// import \"x\"\n", "", 0},
      {"package p // importx \"x\"\n", "", 0},
      {"package p /* import \"x\"\n*/\n", "", 0},
  };
  for (auto& c : cases) {
    GoInfo info;
    ScanGoInfo(c.src, "f.go", &info);
    EXPECT_EQ(info.import_comment, c.comment) << c.src;
    EXPECT_EQ(info.import_comment_line, c.line) << c.src;
  }
}

TEST(ReadGoInfo, LongHeadersAcrossReads) {
  testing::TempTree t;
  // The package clause lies beyond the first read, a block comment spans
  // the boundary, and the import block is long.
  std::string src = "// " + std::string(20000, 'x') + "\n/* " + std::string(9000, 'y') +
                    " */\npackage p\nimport (\n";
  std::vector<std::string> want;
  for (int i = 0; i < 3000; ++i) {
    want.push_back("example.com/p" + std::to_string(i));
    src += "\t\"" + want.back() + "\"\n";
  }
  src += ")\n\nfunc f() {}\n";
  t.Write("a.go", src);
  GoInfo info;
  // Stops here on an error, since the checks below would then compare an unfilled info.
  ASSERT_FALSE(ReadGoInfo(t.Path("a.go"), &info));
  EXPECT_EQ(info.parse_error, "");
  EXPECT_EQ(info.package, "p");
  EXPECT_EQ(info.imports, want);
  EXPECT_EQ(info.header, src.substr(0, src.find("func")));
}

TEST(ReadGoInfo, Errors) {
  testing::TempTree t;
  // The length 11 is given because the constructor from a plain char pointer would stop at the
  // NUL: 9 letters and spaces, the NUL and the newline.
  t.Write("nul.go", std::string("package p\x00\n", 11));
  GoInfo info;
  auto err = ReadGoInfo(t.Path("nul.go"), &info);
  EXPECT_EQ(err.Message(), "read " + t.Path("nul.go") + ": unexpected NUL in input");
  // A syntax error first, then a NUL further on: the NUL is reported.
  t.Write("late.go", "package p\nimport (\n" + std::string(100000, ' ') + std::string("\x00", 1));
  err = ReadGoInfo(t.Path("late.go"), &info);
  EXPECT_EQ(err.Message(), "read " + t.Path("late.go") + ": unexpected NUL in input");
  // A FIFO named like a source file neither hangs nor counts as one.
  ASSERT_EQ(mkfifo(t.Path("fifo.go").c_str(), 0644), 0);
  err = ReadGoInfo(t.Path("fifo.go"), &info);
  EXPECT_EQ(err.Message(), "open " + t.Path("fifo.go") + ": not a regular file");
  err = ReadGoInfo(t.Path("missing.go"), &info);
  EXPECT_EQ(err.Message(), "open " + t.Path("missing.go") + ": no such file or directory");
}

// No input makes the reader crash or hang: every prefix of a file, and
// bytes flipped all over it.
TEST(ScanGoInfo, AnyInputIsSafe) {
  std::string src =
      "\xEF\xBB\xBF// +build x\n\n/* c */ package p // import \"q\"\n\nimport (\n\tn "
      "\"a\\\"b\"\n\t. `c`\n)\n";
  // Includes n = 0, the empty text, and n = src.size(), the whole one. Nothing is asserted about
  // the result; returning at all is the test.
  for (size_t n = 0; n <= src.size(); ++n) {
    GoInfo info;
    ScanGoInfo(src.substr(0, n), "f.go", &info);
  }
  // Mostly characters that open, close or escape something in Go, plus a byte that is never valid
  // in UTF-8.
  const char bytes[] = {'\0', '"', '`', '/', '*', '(', ')', '\n', ';', '\\', '\xff', 'i'};
  for (size_t i = 0; i < src.size(); ++i)
    for (char b : bytes) {
      // A fresh copy each time, so that exactly one position is overwritten per run.
      std::string s = src;
      s[i] = b;
      GoInfo info;
      ScanGoInfo(s, "f.go", &info);
    }
}

// The rejected literals cover an unknown escape, a missing end quote, a rune literal, octal 400
// (256, too large for a byte), half of a surrogate pair and a hex escape one digit short.
TEST(UnquoteString, Literals) {
  struct Case {
    const char* lit;
    bool ok;
    const char* want;
  } cases[] = {
      {"\"a/b\"", true, "a/b"},
      {"`a\\b`", true, "a\\b"},
      {"\"\\t\\\\\"", true, "\t\\"},
      {"\"\\101\"", true, "A"},
      {"\"\\u00e9\"", true, "\xc3\xa9"},
      {"\"\\q\"", false, ""},
      {"\"abc", false, ""},
      {"'a'", false, ""},
      {"\"\\400\"", false, ""},
      {"\"\\ud800\"", false, ""},
      {"\"\\x4\"", false, ""},
  };
  for (auto& c : cases) {
    std::string out;
    EXPECT_EQ(UnquoteString(c.lit, &out), c.ok) << c.lit;
    // The output is compared only on success, so the test fixes nothing about out after a failure.
    if (c.ok) {
      EXPECT_EQ(out, c.want) << c.lit;
    }
  }
}

}  // namespace
}  // namespace build
