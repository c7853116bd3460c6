// Differential test: every path made of a few awkward pieces, through ours
// and through Go's path and path/filepath (testdata/pathref.go, built into
// PATHREF by the build).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/path/path.h"
#include "tools/testing/oracle.h"

namespace {

using testing_util::Hex;

TEST(PathDiff, AllShortPathsMatchGo) {
  // Every sequence of up to five pieces: covers rooted and relative forms,
  // runs of slashes, dot and dot-dot elements and names that merely start
  // with dots.
  const std::vector<std::string> pieces = {"/", "a", ".", "..", "...", ".b", "c.d", ""};
  std::vector<std::string> paths = {""};
  for (size_t begin = 0, len = 0; len < 5; ++len) {
    size_t end = paths.size();
    for (size_t i = begin; i < end; ++i) {
      for (const auto& p : pieces) {
        if (!p.empty()) paths.push_back(paths[i] + p);
      }
    }
    begin = end;
  }
  // Bytes that are nothing special to the rules, but easy to mishandle.
  const std::vector<std::string> awkward = {
      "a/\xff/../b", std::string("/\0/./x", 6), " / ", "a\\b/..", "\xc3\xa9/./\xc3\xbc//",
      "//\xff//", "a/b\n/..", "x.\xff", ".\t"};
  for (const std::string& p : awkward) {
    paths.push_back(p);
  }
  // Join's cases: each path with a second element, some empty.
  std::vector<std::vector<std::string>> cases;
  for (size_t i = 0; i < paths.size(); ++i) {
    cases.push_back({paths[i]});
    cases.push_back({paths[i], paths[(i * 7) % paths.size()], ""});
    cases.push_back({"", paths[i], "../x"});
  }
  std::vector<std::string> lines;
  for (const auto& c : cases) {
    std::string l;
    for (size_t k = 0; k < c.size(); ++k) l += (k ? "\t" : "") + Hex(c[k]);
    lines.push_back(std::move(l));
  }
  std::istringstream s(testing_util::RunWithLines(PATHREF, lines, "pathref_in"));
  size_t k = 0;
  int bad = 0;
  for (std::string want; std::getline(s, want) && k < cases.size(); ++k) {
    const auto& c = cases[k];
    std::vector<std::string_view> elems(c.begin(), c.end());
    const std::string& q = c[0];
    std::string dir = path::Dir(q);
    std::string got = Hex(path::Clean(q)) + "\t" + Hex(path::Join(elems)) + "\t" +
                      Hex(path::Base(q)) + "\t" + Hex(dir) + "\t" + Hex(path::Ext(q)) + "\t" +
                      Hex(path::IsAbs(q) ? "true" : "false") + "\t" + Hex(path::Base(q)) +
                      "\t" + Hex(dir);
    if (got != want && bad++ < 20) ADD_FAILURE() << "path \"" << q << "\"\n" << got << "\n" << want;
  }
  EXPECT_EQ(k, cases.size());
}

}  // namespace
