// The shell-pattern matcher of the vmodule rules: a table of the rules,
// then a differential test against Go's filepath.Match (testdata/
// matchref.go, built into MATCHREF by the build) over random patterns and
// names made of the awkward pieces.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "jotter/internal.h"
#include "tools/testing/oracle.h"

namespace jotter {
namespace {

constexpr auto hex = testing_util::Hex;

TEST(JotterMatch, Rules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool want;
  } cases[] = {
      {"parse", "parse", true},
      {"pars*", "parse", true},
      {"*", "", true},
      {"*", "a/b", false},
      {"*e", "parse", true},
      {"p*r*e", "parse", true},
      {"p*x", "parse", false},
      {"?arse", "parse", true},
      {"?", "é", true},
      {"??", "é", false},
      {"a?b", "a/b", false},
      {"[a-c]x", "bx", true},
      {"[^a-c]x", "bx", false},
      {"[^a-c]x", "dx", true},
      {"[a-]", "a", false},   // malformed
      {"[]a]", "a", false},   // malformed
      {"[", "[", false},      // malformed
      {"a\\", "a", false},    // malformed
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"[\\]]", "]", true},
      {"[*]", "*", true},
      {"a]", "a]", true},
      {"[é-ê]", "ê", true},
      {"*[", "x", false},     // malformed anywhere: no match
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcbc", true},
      {"a*/b", "a/b", true},
      {"a*/b", "ax/b", true},
      {"a*b", "ax/b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matchPattern(c.pattern, c.name), c.want)
        << c.pattern << " " << c.name;
  }
  EXPECT_TRUE(isLiteral("parse_test"));
  for (const char* p : {"a*", "a?", "a[", "a]", "a\\"}) EXPECT_FALSE(isLiteral(p));
}

TEST(JotterMatch, AgreesWithGo) {
  const std::vector<std::string> patPieces = {
      "a", "b", "*", "?", "[", "]", "^", "-", "\\", "/", "é", "\xff", "a-b", "[a"};
  const std::vector<std::string> namePieces = {"a", "b", "/", "-", "]", "é",
                                               "\xff", "\\", "*", "^"};
  std::mt19937 rng(20261221);
  std::vector<std::pair<std::string, std::string>> cases;
  for (int i = 0; i < 40000; i++) {
    std::string p, n;
    for (int k = rng() % 7; k > 0; k--) p += patPieces[rng() % patPieces.size()];
    for (int k = rng() % 6; k > 0; k--) n += namePieces[rng() % namePieces.size()];
    cases.emplace_back(p, n);
  }
  std::vector<std::string> lines;
  for (const auto& [p, n] : cases) lines.push_back(hex(p) + "\t" + hex(n));
  std::istringstream s(testing_util::RunWithLines(MATCHREF, lines, "matchref_in"));
  size_t k = 0;
  int bad = 0, matched = 0;
  for (std::string line; std::getline(s, line) && k < cases.size(); k++) {
    const auto& [p, n] = cases[k];
    bool m = matchPattern(p, n);
    matched += m;
    // Go reports a malformed pattern only when its scan reaches the fault;
    // a pattern it reports is always malformed to us, and matches nothing.
    bool goMatch = line[0] == '1', goBad = line[2] == '1';
    if ((m != goMatch || (goBad && validPattern(p))) && bad++ < 20) {
      ADD_FAILURE() << "pattern " << hex(p) << " name " << hex(n) << ": got "
                    << m << " valid " << validPattern(p) << ", Go " << line;
    }
  }
  EXPECT_EQ(k, cases.size());
  EXPECT_GT(matched, 1000);  // the sample exercises matches, not only misses
}

}  // namespace
}  // namespace jotter
