/*
 * Tests token spelling and keyword lookup, the text forms of a Position, and the mapping from Pos
 * to file, line and column. Position tests build a small FileSet, fill the line tables by hand or
 * from content, and compare the results with literal strings, with a second method or with a
 * simple reference walk. File sizes and line offsets are chosen together, so changing a sample
 * text also changes the expected numbers.
 */
#include "platform/go/token/token.h"

#include <gtest/gtest.h>

namespace token {
namespace {

TEST(Token, StringLookupPrecedence) {
  EXPECT_EQ(String(AND_NOT_ASSIGN), "&^=");
  EXPECT_EQ(String(EOF_), "EOF");
  EXPECT_EQ(String(FALLTHROUGH), "fallthrough");
  EXPECT_EQ(String(TILDE), "~");
  // Sends every keyword through String and back through Lookup, so a spelling missing from either
  // side shows up.
  for (int t = keyword_beg + 1; t < keyword_end; t++) EXPECT_EQ(Lookup(String(Token(t))), t);
  EXPECT_EQ(Lookup("iff"), IDENT);
  EXPECT_EQ(Lookup("Func"), IDENT);
  EXPECT_EQ(Precedence(LOR), 1);
  EXPECT_EQ(Precedence(AND_NOT), 5);
  EXPECT_EQ(Precedence(ARROW), LowestPrec);
  EXPECT_TRUE(IsExported("Foo"));
  EXPECT_FALSE(IsExported("foo"));
  EXPECT_FALSE(IsExported("_Foo"));
  EXPECT_TRUE(IsIdentifier("_x9"));
  EXPECT_FALSE(IsIdentifier("9x"));
  EXPECT_FALSE(IsIdentifier("func"));
  EXPECT_FALSE(IsIdentifier(""));
}

// Near-misses of every keyword: each byte changed, one byte more or less.
TEST(Token, LookupNearMisses) {
  // Searches the spellings one by one, independently of Lookup, so the test does not use the
  // function under test to decide what counts as a keyword.
  auto isKeyword = [](std::string_view s) {
    for (int t = keyword_beg + 1; t < keyword_end; t++)
      if (String(Token(t)) == s) return true;
    return false;
  };
  for (int t = keyword_beg + 1; t < keyword_end; t++) {
    std::string k(String(Token(t)));
    std::vector<std::string> misses = {k + "x", k + "_", "_" + k, k.substr(0, k.size() - 1), k.substr(1)};
    for (size_t i = 0; i < k.size(); i++) {
      std::string m = k;
      m[i] = char(m[i] ^ 0x20);  // upper case
      misses.push_back(m);
      m[i] = 'q';
      misses.push_back(m);
    }
    for (auto& m : misses)
      if (!isKeyword(m)) EXPECT_EQ(Lookup(m), IDENT) << m;
  }
}

TEST(Position, StringForms) {
  struct Case { Position p; const char* want; } cases[] = {
      {{"a.go", 0, 3, 4}, "a.go:3:4"},
      {{"a.go", 0, 3, 0}, "a.go:3"},
      {{"", 0, 3, 4}, "3:4"},
      {{"a.go", 0, 0, 0}, "a.go"},
      {{"", 0, 0, 0}, "-"},
  };
  for (auto& c : cases) EXPECT_EQ(c.p.String(), c.want);
}

TEST(FileSet, LookupAcrossFiles) {
  FileSet fs;
  // The newlines are at offsets 9, 10 and 16. The last one ends the text and starts no line, so
  // the table is {0, 10, 11} and LineCount is 3.
  std::string a = "package a\n\nvar x\n";
  std::string b = "package b\n";
  File* fa = fs.AddFile("a.go", -1, int(a.size()));
  File* fb = fs.AddFile("b.go", -1, int(b.size()));
  fa->SetLinesForContent(a);
  fb->SetLinesForContent(b);
  EXPECT_EQ(fa->LineCount(), 3);
  EXPECT_EQ(fb->Base(), fa->Base() + Pos(a.size()) + 1);
  // Offset 15 falls on the line starting at 11, so the column is 15 - 11 + 1 = 5.
  Position p = fs.PositionOf(fa->PosOf(15));  // "x"
  EXPECT_EQ(p.String(), "a.go:3:5");
  EXPECT_EQ(p.Offset, 15);
  // A file's end position belongs to it, not to the next file.
  EXPECT_EQ(fs.FileOf(fa->PosOf(int(a.size()))), fa);
  EXPECT_EQ(fs.FileOf(fb->PosOf(0)), fb);
  // The second file has base 19 and size 10, so its end is 29 and position 30 lies outside the
  // set.
  EXPECT_EQ(fs.FileOf(fb->PosOf(int(b.size())) + 1), nullptr);
  EXPECT_EQ(fs.PositionOf(NoPos).String(), "-");
  EXPECT_EQ(fs.AddFile("c.go", 1, 10), nullptr);  // base below Base()
  // The first table repeats an offset and the second does not start at 0. Each breaks one rule of
  // SetLines.
  EXPECT_FALSE(fa->SetLines({0, 5, 5}));
  EXPECT_FALSE(fa->SetLines({1}));
}

TEST(File, LineDirectives) {
  // Offsets: line 1 "aaaa\n" 0-4, line 2 "bbbb\n" 5-9, line 3 "cccc\n" 10-14,
  // line 4 "dddd\n" 15-19.
  FileSet fs;
  File* f = fs.AddFile("x.go", -1, 20);
  ASSERT_TRUE(f->SetLines({0, 5, 10, 15}));
  f->AddLineColumnInfo(5, "gen.y", 100, 0);   // from line 2: gen.y:100, column unknown
  f->AddLineColumnInfo(12, "z.go", 7, 30);    // mid line 3: z.go:7:30
  struct Case { int off; bool adj; const char* want; } cases[] = {
      {2, true, "x.go:1:3"},
      {6, true, "gen.y:100"},
      {11, true, "gen.y:101"},
      {13, true, "z.go:7:31"},
      {17, true, "z.go:8:3"},
      {17, false, "x.go:4:3"},
  };
  for (auto& c : cases)
    EXPECT_EQ(f->PositionFor(f->PosOf(c.off), c.adj).String(), c.want) << c.off;
}

// FileLineFor reports the name and line PositionFor does, at every offset,
// with and without line directives, and nothing outside the set.
TEST(FileSet, FileLineForAgreesWithPositionFor) {
  FileSet fs;
  File* a = fs.AddFile("a.go", -1, 20);
  File* b = fs.AddFile("b.go", -1, 9);
  ASSERT_TRUE(a->SetLines({0, 5, 10, 15}));
  ASSERT_TRUE(b->SetLines({0, 3}));
  a->AddLineColumnInfo(5, "gen.y", 100, 0);
  a->AddLineColumnInfo(12, "z.go", 7, 30);
  // An empty file name in a directive replaces the real one, and both methods have to report it as
  // empty.
  b->AddLineColumnInfo(4, "", 1, 1);
  for (File* f : {a, b})
    for (int off = 0; off <= f->Size(); off++)
      for (bool adj : {false, true}) {
        Position want = fs.PositionFor(f->PosOf(off), adj);
        FileLine got = fs.FileLineFor(f->PosOf(off), adj);
        EXPECT_EQ(got.Filename, want.Filename) << f->Name() << " " << off << " " << adj;
        EXPECT_EQ(got.Line, want.Line) << f->Name() << " " << off << " " << adj;
      }
  // NoPos and the first position past the last file both have to give an empty result.
  for (Pos p : {NoPos, b->PosOf(b->Size()) + 1}) {
    EXPECT_EQ(fs.FileLineFor(p, true).Filename, "");
    EXPECT_EQ(fs.FileLineFor(p, true).Line, 0);
  }
}

// The line table found 64 bytes at a time agrees with a byte-by-byte walk,
// with newlines on and around the block edges and at the very end.
TEST(File, SetLinesForContent) {
  // The bound i + 1 < s.size() skips the last byte, matching the rule that a final newline starts
  // no line. Writing it as an addition also avoids unsigned wraparound for an empty string.
  auto naive = [](const std::string& s) {
    std::vector<int> v;
    if (!s.empty()) v.push_back(0);
    for (size_t i = 0; i + 1 < s.size(); i++)
      if (s[i] == '\n') v.push_back(int(i) + 1);
    return v;
  };
  std::vector<std::string> cases = {"", "\n", "\n\n", "a", "a\nb", "a\n", std::string(200, '\n')};
  // The lengths lie around one and two 64-byte blocks, so the block loop runs with no tail, with a
  // one-byte tail, or not at all.
  for (size_t len : {63, 64, 65, 127, 128, 129, 200}) {
    for (size_t at : {size_t(0), size_t(15), size_t(16), size_t(62), size_t(63), size_t(64), len - 1}) {
      if (at >= len) continue;
      std::string s(len, 'x');
      s[at] = '\n';
      // A second newline two bytes on puts two bits in one mask, or one on each side of a block
      // edge when the first is at 62 or 63.
      if (at + 2 < len) s[at + 2] = '\n';
      cases.push_back(s);
    }
  }
  for (auto& s : cases) {
    FileSet fs;
    File* f = fs.AddFile("a.go", -1, int(s.size()));
    f->SetLinesForContent(s);
    std::vector<int> want = naive(s);
    ASSERT_EQ(f->LineCount(), int(want.size())) << s.size();
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(f->LineStart(int(i) + 1), want[i]) << s.size();
  }
}

}  // namespace
}  // namespace token
