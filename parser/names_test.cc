/*
 * Checks the string functions that turn import paths, comment text and the type checker's printed
 * forms into the loader's keys, lines and names, and the step from the output of "which go" to a
 * Go root. The table tests call one function per row and print the input on failure. No Builder or
 * GOPATH tree is needed, so these are plain tests without the fixture. The last one creates a
 * symbolic link and needs a real toolchain at TF_GOROOT.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/internal.h"
#include "parser/parse.h"

namespace parser {
namespace {

// "vendor/b" and "a/vendored/b" show that both slashes around the word must be present for a cut.
TEST(CanonicalizeImportPath, Table) {
  const struct { const char* in; const char* want; } cases[] = {
      {"a/vendor/b", "b"},
      {"a/vendor/b/vendor/c", "b/vendor/c"},
      {"a/vendor/", ""},
      {"vendor/b", "vendor/b"},
      {"a/b", "a/b"},
      {"a/vendored/b", "a/vendored/b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(canonicalizeImportPath(c.in), c.want) << c.in;
}

// Only line breaks at the end are dropped; inner empty lines, tabs and trailing spaces survive.
TEST(SplitLines, Table) {
  const struct { const char* in; std::vector<std::string> want; } cases[] = {
      {"", {""}},
      {"\n", {""}},
      {"a\n", {"a"}},
      {"a\n\nb\n\n\n", {"a", "", "b"}},
      {"\ta  \n b", {"\ta  ", " b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitLines(c.in), c.want) << c.in;
}

TEST(TcNameToName, Table) {
  // An empty pkg means that the whole input is expected as the name.
  const struct { const char* in; const char* pkg; const char* name; } cases[] = {
      {"int", "", "int"},
      {"example.com/a/b.T", "example.com/a/b", "T"},
      {"error", "", "error"},
      {"struct{a example/p.T}", "", "struct{a example/p.T}"},
      {"<-chan example/p.T", "", "<-chan example/p.T"},
      {"chan<- int", "", "chan<- int"},
      {"chan (<-chan int)", "", "chan (<-chan int)"},
      {"func(x example/p.T)", "", "func(x example/p.T)"},
      {"*example/p.T", "", "*example/p.T"},
      {"map[string]example/p.T", "", "map[string]example/p.T"},
      {"[]example/p.T", "", "[]example/p.T"},
      {"[4]byte", "", "[4]byte"},
      {"interface{}", "", "interface{}"},
      // An interface literal is split at its last ".", like a named type.
      {"interface{M() example/p.T}", "interface{M() example/p", "T}"},
  };
  for (const auto& c : cases) {
    types::Name n = tcNameToName(c.in);
    EXPECT_EQ(n.Package, c.pkg) << c.in;
    EXPECT_EQ(n.Name, c.name) << c.in;
  }
}

TEST(TcFuncAndVarNameToName, Table) {
  // Here "func " and everything from "(" on are removed, leaving "example.com/p.F" to be split at
  // its last dot.
  EXPECT_EQ(tcFuncNameToName("func example.com/p.F(x int) string").String(), "example.com/p.F");
  EXPECT_EQ(tcFuncNameToName("func example/p.G()").Name, "G");
  EXPECT_EQ(tcVarNameToName("var example.com/p.V []int").String(), "example.com/p.V");
  EXPECT_EQ(tcVarNameToName("var example/p.W int").Package, "example/p");
}

TEST(GorootFromWhich, StripsLineBreaksAndGoesTwoUp) {
  // This path does not exist, so no link can be resolved and the result is simply the given path
  // without "/bin/go".
  EXPECT_EQ(gorootFromWhich("\n/nonexistent/opt/go/bin/go\n"), "/nonexistent/opt/go");
}

TEST(GorootFromWhich, ResolvesSymbolicLinks) {
  // /usr/bin/go, where the toolchain is installed from packages, is a link
  // into the toolchain's own bin directory.
  std::string out = "/tmp/tf-parser-which-link";
  // Joined as adjacent literals, so TF_GOROOT must be defined as a string literal.
  std::string target = TF_GOROOT "/bin/go";
  // A link left by an interrupted run would make symlink fail with EEXIST.
  unlink(out.c_str());
  ASSERT_EQ(symlink(target.c_str(), out.c_str()), 0);
  // TF_GOROOT may itself lie behind a link, so the expected value is resolved too. Given a null
  // buffer, realpath allocates the result, which is freed once copied.
  char* real = realpath(TF_GOROOT, nullptr);
  ASSERT_NE(real, nullptr);
  std::string want = real;
  free(real);
  EXPECT_EQ(gorootFromWhich(out + "\n"), want);
  unlink(out.c_str());
}

}  // namespace
}  // namespace parser
