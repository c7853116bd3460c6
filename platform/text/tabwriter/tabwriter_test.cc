/*
 * Runs Writer and a Go reference program over the same texts and settings and compares the bytes.
 * Cases builds the inputs, RunOurs feeds them to Writer in small chunks, and the main test builds
 * the reference with the go command, sends it all cases in one file and reads the results back in
 * the same order. A second test needs no reference and checks when output appears.
 */
#include "platform/text/tabwriter/tabwriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
  int minwidth, tabwidth, padding;
  char padchar;
  unsigned flags;
  std::string text;
};

constexpr unsigned kGofmt = tabwriter::kDiscardEmptyColumns | tabwriter::kTabIndent;

std::vector<Case> Cases() {
  // A separate string keeps the 0xff byte apart from what follows; in one literal, "\xffb" would
  // read the b as another hex digit.
  const std::string E(1, tabwriter::kEscape);
  std::vector<std::string> texts = {
      "",
      "a\tb\tc\n",
      "a\tb\nccc\tdd\n",
      "x\ty\n\nlong text\tz\n",
      "\t\tindented\tcol\n\t\tx\tyy\n",
      "a\tb\tc\naa\tbbb\n\naaaa\tb\tcc\n",
      "type T struct {\n\tA\tint\t// c\n\tLong\tstring\t// cc\n}\n",
      "a\vb\n\vcc\n",
      "\v\va\n\v\vbb\n",
      "k:\t1,\nkey:\t2,\f\nx:\t3\n",
      "a" + E + "\tnot a cell\t" + E + "\tb\naa\tbb\n",
      "no newline at end\tx",
      "h\xc3\xa9llo\tw\nhi\tw\n",
      "\tx\n\t\ty\n\t\t\tz\n",
      "a\t\tb\naaaaaaaaa\t\tc\n",
      "1\t22\t333\n4444\t5\t6\n7\n88\t9\n",
      "\f\f\n\t\f",
      "a\tb\t\n\tc\t\n",
      E + "x\ty" + E + "\tz\n",
  };
  std::vector<Case> cases;
  for (const auto& t : texts) {
    cases.push_back({0, 8, 1, ' ', kGofmt, t});
    cases.push_back({0, 8, 1, '\t', kGofmt, t});
    cases.push_back({8, 8, 1, '\t', tabwriter::kDiscardEmptyColumns, t});
    // A tabwidth of 0 matters only to tab padding, so these dots still align.
    cases.push_back({5, 0, 2, '.', tabwriter::kAlignRight | tabwriter::kStripEscape, t});
    cases.push_back({0, 4, 0, '-', 0, t});
  }
  return cases;
}

std::string RunOurs(const Case& c) {
  std::string out;
  tabwriter::Writer w(&out, c.minwidth, c.tabwidth, c.padding, c.padchar, c.flags);
  // Uneven chunks: results must not depend on how the text is split.
  for (size_t i = 0; i < c.text.size(); i += 3) w.Write(std::string_view(c.text).substr(i, 3));
  // Text after the last flush would otherwise stay in the buffer and be missing from out.
  w.Flush();
  return out;
}

std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(TabwriterTest, MatchesGoTabwriter) {
  std::string dir = std::string(TF_BINARY_DIR) + "/tabwriter_oracle";
  std::string bin = dir + "/oracle";
  std::string build = "mkdir -p " + dir + " && cd " + dir + " && GOCACHE=" + dir +
                      "/cache GO111MODULE=off go build -o oracle " + TF_SOURCE_DIR +
                      "/platform/text/tabwriter/testdata/tabwriter_oracle.go";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;

  auto cases = Cases();
  std::string input;
  for (const auto& c : cases) {
    // The header gives six numbers, then the raw text follows. The length comes last and lets the
    // text hold newlines; padchar goes as a number because a space or tab would blur the fields.
    // For "a\tb\tc\n" the first header is "0 8 1 32 24 6".
    input += std::to_string(c.minwidth) + " " + std::to_string(c.tabwidth) + " " +
             std::to_string(c.padding) + " " +
             std::to_string(static_cast<unsigned char>(c.padchar)) + " " +
             std::to_string(c.flags) + " " + std::to_string(c.text.size()) + "\n" + c.text;
  }
  {
    // The inner scope closes the file, so its contents are written out before the reference reads
    // it.
    std::ofstream f(dir + "/in", std::ios::binary);
    f << input;
  }
  ASSERT_EQ(std::system((bin + " <" + dir + "/in >" + dir + "/out").c_str()), 0);
  std::string want = ReadFile(dir + "/out");
  size_t p = 0;
  for (size_t i = 0; i < cases.size(); i++) {
    size_t nl = want.find('\n', p);
    ASSERT_NE(nl, std::string::npos) << "oracle output ends at case " << i;
    // Each result is a decimal length, a newline and that many bytes, so p moves on by the length
    // and not to the next newline.
    size_t n = std::stoul(want.substr(p, nl - p));
    std::string expect = want.substr(nl + 1, n);
    p = nl + 1 + n;
    EXPECT_EQ(RunOurs(cases[i]), expect)
        << "case " << i << " flags " << cases[i].flags << " text "
        << testing::PrintToString(cases[i].text);
  }
}

TEST(TabwriterTest, FlushesAtSingleCellLineAndFormFeed) {
  // A line with one cell ends the block, so columns before and after it are
  // aligned on their own.
  std::string out;
  tabwriter::Writer w(&out, 0, 8, 1, ' ', kGofmt);
  w.Write("a\tb\n");
  // The column is still open: a wider cell in the next line could change its width.
  EXPECT_EQ(out, "");
  w.Write("x\n");
  EXPECT_EQ(out, "a b\nx\n");
  w.Write("long\tc\f");
  // "long" takes its own width of 5 and leaves the earlier block, already written with width 2, as
  // it was.
  EXPECT_EQ(out, "a b\nx\nlong c\n");
}

}  // namespace
