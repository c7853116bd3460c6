// Differential test: tf-types against go/types (tools/gotypes-oracle) over
// every package of the standard library and over the fixture packages in
// testdata/. Both print every package-level object, one line each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string Tmp() {
  static std::string dir = [] {
    std::string d = ::testing::TempDir() + "/tf-types-diff";
    Shell("mkdir -p " + d);
    return d;
  }();
  return dir;
}

// Builds the Go oracle once; empty when no Go toolchain is usable.
const std::string& Oracle() {
  static std::string bin = [] {
    std::string b = Tmp() + "/gotypes-oracle";
    std::string cmd = std::string("cd ") + TF_SOURCE_DIR + "/tools/gotypes-oracle && GO111MODULE=off "
                      "GOCACHE=${GOCACHE:-" + Tmp() + "/gocache} go build -o " + b + " . 2>&1 && echo ok";
    return Shell(cmd).find("ok") != std::string::npos ? b : std::string();
  }();
  return bin;
}

const std::string kOurs = std::string(TF_BINARY_DIR) + "/tools/tf-types/tf-types";

// The one deliberate difference of printed forms: go/types writes the
// predeclared any as "any", ours the empty interface as "interface{}".
std::string Normalize(const std::string& line) {
  static const std::regex any("\\bany\\b");
  return std::regex_replace(line, any, "interface{}");
}

// Lines keyed by path, kind and name.
std::map<std::string, std::string> Objects(const std::string& out, bool normalize) {
  std::map<std::string, std::string> m;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t a = line.find('\t');
    size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    size_t c = b == std::string::npos ? b : line.find('\t', b + 1);
    if (c == std::string::npos) continue;
    m[line.substr(0, c)] = normalize ? Normalize(line) : line;
  }
  return m;
}

struct Tally {
  int total = 0, same = 0;
  std::vector<std::string> diffs;
};

std::map<std::string, Tally> Compare(const std::string& env) {
  std::string cd = "cd " + Tmp() + " && " + env + " ";
  auto want = Objects(Shell(cd + Oracle() + " -std 2>/dev/null"), true);
  auto got = Objects(Shell(cd + kOurs + " -std 2>/dev/null"), false);
  std::map<std::string, Tally> t;
  for (auto& [key, line] : want) {
    std::string kind = key.substr(key.find('\t') + 1);
    kind = kind.substr(0, kind.find('\t'));
    Tally& k = t[kind];
    k.total++;
    auto it = got.find(key);
    if (it != got.end() && it->second == line) k.same++;
    else k.diffs.push_back("go:   " + line + "\nours: " + (it == got.end() ? "(missing)" : it->second));
  }
  for (auto& [key, line] : got) {
    if (!want.count(key)) t["extra"].diffs.push_back("ours only: " + line);
  }
  return t;
}

TEST(TfTypesDifferential, StandardLibrary) {
  if (Oracle().empty()) GTEST_SKIP() << "no usable Go toolchain";
  auto t = Compare("");
  ASSERT_GT(t["type"].total, 1000) << "the oracle printed too little";
  for (auto& [kind, k] : t) {
    double share = k.total ? 100.0 * k.same / k.total : 100;
    std::printf("%-7s %6d/%6d identical (%.2f%%)\n", kind.c_str(), k.same, k.total, share);
    for (size_t i = 0; i < k.diffs.size() && i < 10; i++) std::printf("%s\n", k.diffs[i].c_str());
    if (kind == "type" || kind == "func" || kind == "method" || kind == "alias") {
      EXPECT_EQ(k.same, k.total) << kind;
    } else if (kind == "var" || kind == "const") {
      EXPECT_GE(share, 99.5) << kind;
    } else {
      EXPECT_TRUE(k.diffs.empty()) << kind;
    }
  }
}

// Generics, constants and layouts that the standard library barely uses.
TEST(TfTypesDifferential, Fixtures) {
  if (Oracle().empty()) GTEST_SKIP() << "no usable Go toolchain";
  std::string env = std::string("GO111MODULE=off GOPATH=") + TF_SOURCE_DIR + "/tools/tf-types/testdata";
  std::string cd = "cd " + Tmp() + " && " + env + " ";
  std::string pkgs = " fixture/gen fixture/use 2>/dev/null";
  auto want = Objects(Shell(cd + Oracle() + pkgs), true);
  auto got = Objects(Shell(cd + kOurs + pkgs), false);
  ASSERT_GT(want.size(), 50u);
  EXPECT_EQ(got.size(), want.size());
  for (auto& [key, line] : want) EXPECT_EQ(got[key], line) << key;
}

}  // namespace
