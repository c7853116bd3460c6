// Differential test: tf-types against go/types (tools/gotypes-oracle) over
// every package of the standard library and over the fixture packages in
// testdata/. Both print every package-level object, one line each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tools/testing/oracle.h"

namespace {

constexpr auto Shell = testing_util::Output;

std::string Tmp() {
  static std::string dir = [] {
    // One directory per process: ctest runs the cases side by side.
    std::string d = ::testing::TempDir() + "/tf-types-diff-" + std::to_string(getpid());
    Shell("mkdir -p " + d);
    return d;
  }();
  return dir;
}

// The Go oracle, built by the build; empty when it could not be built.
const std::string& Oracle() {
  static std::string bin = access(GOTYPES_ORACLE, X_OK) == 0 ? GOTYPES_ORACLE : "";
  return bin;
}

const std::string kOurs = std::string(TF_BINARY_DIR) + "/tools/tf-types/tf-types";

// The one deliberate difference of printed forms: go/types writes the
// predeclared any as "any", ours the empty interface as "interface{}".
// Only type columns change (not a constant's value), never inside quoted
// tags, and not a field or parameter named any (followed by a space).
std::string NormalizeTypes(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 16);
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '"') {
      size_t j = i + 1;
      while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
      out.append(s, i, j + 1 - i);
      i = j;
      continue;
    }
    // compare() first: only then are the three bytes at i there to look past.
    bool isAny = s.compare(i, 3, "any") == 0;
    bool after = i == 0 || !word(s[i - 1]) || (i >= 3 && s.compare(i - 3, 3, "...") == 0);
    bool before = isAny && (i + 3 == s.size() ||
                            (!word(s[i + 3]) &&
                             (s[i + 3] != ' ' || (i + 4 < s.size() && s[i + 4] == '"'))));
    if (isAny && after && before) {
      out += "interface{}";
      i += 2;
      continue;
    }
    out.push_back(s[i]);
  }
  return out;
}

// go/types prints an interface's embedded elements in source order; ours
// sorts them by printed form (methods come first and are sorted in both).
// Rewrites every "interface{...}" of s, inner ones first.
std::string SortEmbedded(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    size_t k = s.find("interface{", i);
    if (k == std::string::npos) {
      out.append(s, i, std::string::npos);
      break;
    }
    out.append(s, i, k + 10 - i);
    // Split the body at top-level "; " up to the matching brace.
    std::vector<std::string> elems;
    std::string cur;
    int depth = 0;
    size_t j = k + 10;
    for (; j < s.size(); j++) {
      char c = s[j];
      if (c == '"') {
        size_t e = j + 1;
        while (e < s.size() && s[e] != '"') e += s[e] == '\\' ? 2 : 1;
        cur.append(s, j, e + 1 - j);
        j = e;
        continue;
      }
      if (c == '{' || c == '(' || c == '[') depth++;
      if (c == '}' || c == ')' || c == ']') {
        if (depth == 0) break;
        depth--;
      }
      if (depth == 0 && c == ';' && j + 1 < s.size() && s[j + 1] == ' ') {
        elems.push_back(cur);
        cur.clear();
        j++;
        continue;
      }
      cur.push_back(c);
    }
    if (!cur.empty()) elems.push_back(cur);
    std::vector<std::string> methods, embedded;
    for (std::string& e : elems) {
      size_t n = 0;
      while (n < e.size() && (std::isalnum(static_cast<unsigned char>(e[n])) || e[n] == '_')) n++;
      bool method = n > 0 && n < e.size() && (e[n] == '(' || e[n] == '[');
      (method ? methods : embedded).push_back(SortEmbedded(e));
    }
    std::sort(embedded.begin(), embedded.end());
    std::string body;
    for (auto* list : {&methods, &embedded}) {
      for (const std::string& e : *list) {
        if (!body.empty()) body += "; ";
        body += e;
      }
    }
    out += body;
    i = j;  // at the closing brace, copied next
  }
  return out;
}

std::string Normalize(const std::string& line) {
  // PATH KIND NAME TYPE [EXTRA]: the name is left alone; a constant's
  // value is not a type.
  std::vector<std::string> cols;
  std::istringstream in(line);
  for (std::string c; std::getline(in, c, '\t');) cols.push_back(c);
  std::string out;
  for (size_t i = 0; i < cols.size(); i++) {
    if (i) out += '\t';
    bool isType = i >= 3 && !(cols[1] == "const" && i == 4);
    out += isType ? SortEmbedded(NormalizeTypes(cols[i])) : cols[i];
  }
  return out;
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

std::map<std::string, Tally> Compare(const std::string& args, const std::string& env) {
  std::string cd = "cd " + Tmp() + " && export GOCACHE=${GOCACHE:-" + Tmp() + "/gocache} && " + env + " ";
  auto want = Objects(Shell(cd + Oracle() + " " + args + " 2>/dev/null"), true);
  auto got = Objects(Shell(cd + kOurs + " " + args + " 2>/dev/null"), false);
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

// Types, functions and methods must all agree; variables and constants
// in at least 99.5% of cases.
void ExpectAgreement(const std::string& args, int minTypes, const std::string& env = "") {
  auto t = Compare(args, env);
  ASSERT_GT(t["type"].total, minTypes) << "the oracle printed too little";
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

TEST(TfTypesDifferential, StandardLibrary) {
  if (Oracle().empty()) GTEST_SKIP() << "no usable Go toolchain";
  ExpectAgreement("-std", 1000);
}

// A 32-bit target: other files, sizes and ranges of int, uint and uintptr.
TEST(TfTypesDifferential, StandardLibrary386) {
  if (Oracle().empty()) GTEST_SKIP() << "no usable Go toolchain";
  ExpectAgreement("-std", 1000, "GOARCH=386");
}

// With the in-package test files: many more variables with initializers.
TEST(TfTypesDifferential, StandardLibraryWithTests) {
  if (Oracle().empty()) GTEST_SKIP() << "no usable Go toolchain";
  ExpectAgreement("-std -tests", 1000);
}

// The commands and their vendored modules: more code, and generics.
TEST(TfTypesDifferential, Commands) {
  if (Oracle().empty()) GTEST_SKIP() << "no usable Go toolchain";
  ExpectAgreement("$(go list cmd 2>/dev/null)", 1000);
}

// Generics, constants and layouts that the standard library barely uses.
TEST(TfTypesDifferential, Fixtures) {
  if (Oracle().empty()) GTEST_SKIP() << "no usable Go toolchain";
  std::string env = std::string("GO111MODULE=off GOPATH=") + TF_SOURCE_DIR + "/tools/tf-types/testdata";
  std::string cd = "cd " + Tmp() + " && " + env + " ";
  std::string pkgs = " fixture/gen fixture/use fixture/edge 2>/dev/null";
  auto want = Objects(Shell(cd + Oracle() + pkgs), true);
  auto got = Objects(Shell(cd + kOurs + pkgs), false);
  ASSERT_GT(want.size(), 50u);
  EXPECT_EQ(got.size(), want.size());
  for (auto& [key, line] : want) EXPECT_EQ(got[key], line) << key;
}

}  // namespace
