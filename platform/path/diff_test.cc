// Differential test: every path made of a few awkward pieces, through ours
// and through Go's path and path/filepath (testdata/pathref.go, built into
// PATHREF by the build).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/path/path.h"

namespace {

std::string Hex(std::string_view s) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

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
  std::string in = ::testing::TempDir() + "pathref_in_" + std::to_string(getpid());
  {
    std::ofstream f(in, std::ios::binary);
    for (const auto& c : cases) {
      for (size_t k = 0; k < c.size(); ++k) f << (k ? "\t" : "") << Hex(c[k]);
      f << '\n';
    }
  }
  FILE* p = popen((std::string(PATHREF) + " < " + in).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[1 << 16];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  pclose(p);
  std::remove(in.c_str());
  std::istringstream s(text);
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
