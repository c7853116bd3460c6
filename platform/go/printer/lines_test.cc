#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/go/printer/printer.h"

namespace printer {
namespace {

// Lookups in any order agree with a search of the whole table, whatever
// line the previous lookup left the hint on.
TEST(PrinterLines, AtAgreesWithFullSearch) {
  const std::vector<std::vector<int>> tables = {
      {0}, {0, 1}, {0, 5, 6, 7, 40}, {0, 3, 9, 10, 11, 12, 13, 14, 15, 30, 31, 90, 91, 200}};
  std::mt19937 rng(7);
  for (const auto& starts : tables) {
    Lines l;
    l.base = 100;
    l.starts = starts;
    l.size = starts.back() + 10;
    for (int i = 0; i < 2000; i++) {
      int off = int(rng() % unsigned(l.size + 1));
      int want = int(std::upper_bound(starts.begin(), starts.end(), off) - starts.begin());
      SrcPos got = l.At(token::Pos(l.base + off));
      ASSERT_EQ(got.line, want) << "offset " << off << " of " << starts.size() << " lines";
      EXPECT_EQ(got.column, off - starts[want - 1] + 1);
      EXPECT_EQ(got.offset, off);
    }
  }
  Lines l;
  l.starts = {0, 4};
  l.size = 8;
  EXPECT_EQ(l.At(token::NoPos).line, 0);
  EXPECT_EQ(l.At(token::Pos(l.base + 9)).line, 0);  // past the end
  EXPECT_EQ(Lines{}.At(token::Pos(1)).line, 0);     // no table
}

}  // namespace
}  // namespace printer
