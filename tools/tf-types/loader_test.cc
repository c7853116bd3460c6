// The loader of tf-types: the same bytes whatever the number of workers,
// and the import errors (cycles, missing and broken packages, vendoring)
// met where a checker that loads each import on demand meets them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/testing/oracle.h"

namespace {

const std::string kOurs = std::string(TF_BINARY_DIR) + "/tools/tf-types/tf-types";

TEST(TfTypesLoader, SameBytesWithOneWorkerAndMany) {
  std::string cmd = "cd " + ::testing::TempDir() + " && " + kOurs + " -tests -std 2>&1";
  std::string one = testing_util::Output("TF_TYPES_WORKERS=1 " + cmd);
  std::string many = testing_util::Output("TF_TYPES_WORKERS=8 " + cmd);
  ASSERT_GT(one.size(), size_t(1) << 20);
  EXPECT_TRUE(one == many) << "outputs differ";
}

// A GOPATH of small packages written for one test.
struct Tree {
  std::string root = testing_util::TempName("tf_types_loader");
  void Add(const std::string& file, const std::vector<std::string>& lines) {
    testing_util::Output("mkdir -p " + root + "/src/" + file.substr(0, file.rfind('/')));
    testing_util::WriteLines(root + "/src/" + file, lines);
  }
  std::string Run(const std::string& args) {
    return testing_util::Output("cd " + root + " && GO111MODULE=off GOPATH=" + root + " " +
                                kOurs + " " + args + " 2>&1");
  }
  ~Tree() { testing_util::Output("rm -rf " + root); }
};

TEST(TfTypesLoader, ImportErrorsWhereTheImporterMeetsThem) {
  Tree t;
  t.Add("a/a.go", {"package a", "import \"b\"", "type A struct{ B *b.B }", "var X = b.Y"});
  t.Add("b/b.go", {"package b", "import \"a\"", "type B struct{ A a.A }", "var Y = 3"});
  // g asks for b before a: b is checked first and meets the cycle in a.
  t.Add("g/g.go", {"package g", "import (\"b\"; \"a\")", "var P = b.Y", "var Q = a.X"});
  t.Add("c/c.go", {"package c", "import (\"d\"; \"missing/pkg\"; \"e\")", "var Z = e.V",
                   "var W = d.W"});
  t.Add("d/d.go", {"package d", "var W = 1 +"});
  t.Add("e/e.go", {"package e", "import \"v\"", "var V = v.K"});
  t.Add("e/vendor/v/v.go", {"package v", "const K = 7"});
  struct Case {
    const char* args;
    const char* want;
  } cases[] = {
      {"g a b",
       "3 packages, 3 type errors\n"
       "g\tvar\tP\tint\ng\tvar\tQ\tinvalid type\n"
       "a\ttype\tA\ta.A\tstruct{B *invalid type}\na\tvar\tX\tinvalid type\n"
       "b\ttype\tB\tb.B\tstruct{A a.A}\nb\tvar\tY\tint\n"},
      {"a g",
       "3 packages, 2 type errors\n"
       "a\ttype\tA\ta.A\tstruct{B *b.B}\na\tvar\tX\tint\n"
       "g\tvar\tP\tint\ng\tvar\tQ\tint\n"},
      {"c", "3 packages, 3 type errors\nc\tvar\tW\tinvalid type\nc\tvar\tZ\tint\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.Run(c.args), c.want) << c.args;
  }
}

}  // namespace
