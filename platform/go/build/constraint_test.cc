/*
 * Checks that build constraints and file-name suffixes select Go files as expected, mostly through
 * tables of inputs and wanted results. The first tests call the functions of constraint.h with a
 * fixed tag set from Tags. The later ones go through Context, so that the header scan, the
 * expression evaluators and the tag rules run together. Contexts are filled in by hand rather than
 * by Default(), which keeps the target and tags independent of the host.
 */
#include "platform/go/build/constraint.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/go/build/build.h"

namespace build {
namespace {

// The set is captured by value because the returned function outlives the argument. The lookup
// converts to std::string, as a plain std::set<std::string> cannot be searched by string_view.
TagFunc Tags(std::set<std::string> on) {
  return [on](std::string_view t) { return on.count(std::string(t)) > 0; };
}

// Tags absent from the set evaluate to false rather than failing, so "a_b.c" shows that '_' and
// '.' are accepted inside a tag.
TEST(GoBuildExpr, Evaluates) {
  struct Case {
    const char* expr;
    bool want;
  } cases[] = {
      {"linux", true},
      {"windows", false},
      {"linux && amd64", true},
      {"linux && !amd64", false},
      {"windows || amd64", true},
      {"!windows", true},
      {"! windows", true},
      {"(windows || linux) && !(arm || 386)", true},
      {"windows || linux && arm", false},  // && binds tighter than ||
      {"linux || windows && arm", true},
      {"go1.19 && !go1.20", true},
      {"goexperiment.regabiargs", true},
      {"a_b.c", false},
  };
  for (auto& c : cases) {
    auto r = EvalGoBuildExpr(c.expr, Tags({"linux", "amd64", "go1.19", "goexperiment.regabiargs"}));
    // Stops before *r is read, since a failed result holds no value.
    ASSERT_TRUE(r.ok()) << c.expr << ": " << r.error().Message();
    EXPECT_EQ(*r, c.want) << c.expr;
  }
}

// No tag is set, because syntax errors do not depend on tag values. The two stray parentheses take
// different paths: in "linux)" the ")" is left over after a full expression, while in "()" it
// stands where an operand is needed.
TEST(GoBuildExpr, SyntaxErrors) {
  struct Case {
    const char* expr;
    const char* err;
  } cases[] = {
      {"", "unexpected end of expression"},
      {"linux &&", "unexpected end of expression"},
      {"(linux", "missing close paren"},
      {"(linux || (arm)", "missing close paren"},
      {"linux)", "unexpected token )"},
      {"linux windows", "unexpected token windows"},
      {"!!linux", "double negation not allowed"},
      {"linux & amd64", "invalid syntax at &"},
      {"linux | amd64", "invalid syntax at |"},
      {"linux,amd64", "invalid syntax at ,"},
      {"()", "unexpected token )"},
  };
  for (auto& c : cases) {
    auto r = EvalGoBuildExpr(c.expr, Tags({}));
    ASSERT_FALSE(r.ok()) << c.expr;
    EXPECT_EQ(r.error().Message(), c.err) << c.expr;
  }
}

// Both inputs must hit the parser's depth limit before the native stack runs out. The first fails
// at its 201st parenthesis; the second checks that nesting through "!" is counted too.
TEST(GoBuildExpr, DeepNestingIsAnErrorNotACrash) {
  std::string deep(100000, '(');
  deep += "x";
  auto r = EvalGoBuildExpr(deep, Tags({}));
  EXPECT_FALSE(r.ok());
  std::string nots;
  for (int i = 0; i < 50000; ++i) nots += "!(";
  EXPECT_FALSE(EvalGoBuildExpr(nots, Tags({})).ok());
}

// The last rows separate two kinds of malformed term. "!!linux" becomes "ignore" and is false,
// whereas "!lin-ux" becomes the negation of "ignore" and is true.
TEST(PlusBuildExpr, SpaceIsOrCommaIsAnd) {
  struct Case {
    const char* text;
    bool want;
  } cases[] = {
      {"linux", true},
      {"windows linux", true},
      {"windows darwin", false},
      {"linux,amd64", true},
      {"linux,arm", false},
      {"linux,!arm", true},
      {"!linux", false},
      {"windows,amd64 linux,amd64", true},
      {"", false},         // no clause reads as "ignore"
      {"!!linux", false},  // malformed terms read as "ignore"
      {"!", false},
      {"lin-ux", false},
      {"!lin-ux", true},
  };
  for (auto& c : cases)
    EXPECT_EQ(EvalPlusBuildExpr(c.text, Tags({"linux", "amd64"})), c.want) << c.text;
}

TEST(ConstraintLines, RecognisesOnlyWellFormedLines) {
  std::string_view e;
  EXPECT_TRUE(SplitGoBuild("//go:build linux", &e));
  EXPECT_EQ(e, "linux");
  // A bare marker is still a constraint line; its empty expression fails later, on evaluation.
  EXPECT_TRUE(SplitGoBuild("//go:build", &e));
  EXPECT_FALSE(SplitGoBuild("//go:buildlinux", &e));
  EXPECT_FALSE(SplitGoBuild("// go:build linux", &e));
  EXPECT_TRUE(SplitPlusBuild("// +build linux darwin", &e));
  EXPECT_EQ(e, "linux darwin");
  // No space is needed between "//" and "+build", unlike after "+build".
  EXPECT_TRUE(SplitPlusBuild("//+build linux", &e));
  EXPECT_FALSE(SplitPlusBuild("// +buildlinux", &e));
  EXPECT_FALSE(SplitPlusBuild("/* +build linux */", &e));
}

// Listing just two release tags lets a case tell a reached release from a later one: "go1.2 &&
// !go1.3" holds. CgoEnabled keeps its default of false, which the "cgo off" case relies on.
Context LinuxAmd64() {
  Context c;
  c.GOOS = "linux";
  c.GOARCH = "amd64";
  c.ReleaseTags = {"go1.1", "go1.2"};
  return c;
}

// Several rows differ only in a blank line or a block comment, as these decide whether a +build
// line counts. A //go:build line, by contrast, needs no blank line after it and may follow a block
// comment.
TEST(ShouldBuild, FileHeaders) {
  struct Case {
    const char* name;
    const char* content;
    bool want;
  } cases[] = {
      {"none", "package p\n", true},
      {"go:build yes", "//go:build linux\n\npackage p\n", true},
      {"go:build no", "//go:build windows\n\npackage p\n", false},
      {"go:build without blank line", "//go:build windows\npackage p\n", false},
      {"go:build controls over +build", "//go:build linux\n// +build windows\n\npackage p\n", true},
      {"go:build controls, false", "//go:build windows\n// +build linux\n\npackage p\n", false},
      {"+build yes", "// +build linux\n\npackage p\n", true},
      {"+build no", "// +build windows\n\npackage p\n", false},
      {"+build lines are ANDed", "// +build linux\n// +build arm\n\npackage p\n", false},
      {"+build without blank line is a doc comment", "// +build windows\npackage p\n", true},
      {"+build after a blank then doc", "// +build windows\n\n// Package p.\npackage p\n", false},
      {"+build after package clause", "package p\n\n// +build windows\n", true},
      {"+build after /* comment */", "/* x */\n// +build windows\n\npackage p\n", true},
      {"+build before /* comment */", "// +build windows\n\n/* x */\npackage p\n", false},
      {"go:build in /* */", "/*\n//go:build windows\n*/\n\npackage p\n", true},
      {"go:build after /* */", "/* c */\n//go:build windows\n\npackage p\n", false},
      {"copyright then go:build", "// Copyright x.\n\n//go:build windows\n\npackage p\n", false},
      {"release tag", "//go:build go1.2 && !go1.3\n\npackage p\n", true},
      {"unix", "//go:build unix\n\npackage p\n", true},
      {"cgo off", "//go:build cgo\n\npackage p\n", false},
      {"ignore tag", "//go:build ignore\n\npackage main\n", false},
      {"CRLF", "//go:build windows\r\n\r\npackage p\r\n", false},
      {"go:build with trailing text", "//go:buildwindows\n\npackage p\n", true},
  };
  Context c = LinuxAmd64();
  for (auto& cs : cases) {
    auto r = c.ShouldBuild(cs.content);
    ASSERT_TRUE(r.ok()) << cs.name << ": " << r.error().Message();
    EXPECT_EQ(*r, cs.want) << cs.name;
  }
}

TEST(ShouldBuild, Errors) {
  Context c = LinuxAmd64();
  // Both constraints hold on linux/amd64, so the failure comes from having two lines and not from
  // their values.
  auto r = c.ShouldBuild("//go:build linux\n//go:build amd64\n\npackage p\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Message(), "multiple //go:build comments");
  r = c.ShouldBuild("//go:build linux &&\n\npackage p\n");
  ASSERT_FALSE(r.ok());
  // ShouldBuild puts its own prefix before the evaluator's message.
  EXPECT_EQ(r.error().Message(), "parsing //go:build line: unexpected end of expression");
}

TEST(ShouldBuild, BuildTagsAndCgo) {
  Context c = LinuxAmd64();
  const char* gen = "// +build !ignore_autogenerated\n\npackage p\n";
  // The negated tag holds while the tag is unset, and adding it to BuildTags flips the result.
  EXPECT_TRUE(*c.ShouldBuild(gen));
  c.BuildTags = {"ignore_autogenerated"};
  EXPECT_FALSE(*c.ShouldBuild(gen));
  c.CgoEnabled = true;
  EXPECT_TRUE(*c.ShouldBuild("//go:build cgo\n\npackage p\n"));
}

// Only the last parts of the name count: "x_foo_windows.go" is bound to windows, but
// "x_windows_foo.go" is not. The related systems work one way, so android accepts a linux file
// while darwin rejects an ios one.
TEST(GoodOSArchFile, Suffixes) {
  struct Case {
    const char* goos;
    const char* goarch;
    const char* name;
    bool want;
  } cases[] = {
      {"linux", "amd64", "x.go", true},
      {"linux", "amd64", "x_linux.go", true},
      {"linux", "amd64", "x_windows.go", false},
      {"linux", "amd64", "x_amd64.go", true},
      {"linux", "amd64", "x_arm64.go", false},
      {"linux", "amd64", "x_linux_amd64.go", true},
      {"linux", "amd64", "x_linux_arm64.go", false},
      {"linux", "amd64", "x_windows_amd64.go", false},
      {"linux", "amd64", "x_windows_test.go", false},
      {"linux", "amd64", "x_linux_test.go", true},
      {"linux", "amd64", "linux.go", true},  // no prefix: not a suffix
      {"linux", "amd64", "windows.go", true},
      {"linux", "amd64", "x_unix.go", true},  // unix is no file-name suffix
      {"linux", "amd64", "x_foo_windows.go", false},
      {"linux", "amd64", "x_windows_foo.go", true},
      {"linux", "amd64", "x_windows.s.go", false},  // only up to the first dot
      {"android", "arm64", "x_linux.go", true},
      {"ios", "arm64", "x_darwin.go", true},
      {"darwin", "arm64", "x_ios.go", false},
      {"illumos", "amd64", "x_solaris.go", true},
      {"windows", "amd64", "x_windows.go", true},
      {"windows", "amd64", "x_test.go", true},
  };
  for (auto& cs : cases) {
    // A fresh context per row keeps one row's target from leaking into the next.
    Context c;
    c.GOOS = cs.goos;
    c.GOARCH = cs.goarch;
    EXPECT_EQ(c.GoodOSArchFile(cs.name), cs.want) << cs.goos << "/" << cs.goarch << " " << cs.name;
  }
}

TEST(MatchTag, SpecialTags) {
  Context c;
  c.GOOS = "darwin";
  c.GOARCH = "arm64";
  c.ToolTags = {"goexperiment.boringcrypto"};
  EXPECT_TRUE(c.MatchTag("unix"));
  EXPECT_TRUE(c.MatchTag("gc"));
  // The short name is looked up as "goexperiment.boringcrypto", which ToolTags holds.
  EXPECT_TRUE(c.MatchTag("boringcrypto"));
  EXPECT_FALSE(c.MatchTag("linux"));
  EXPECT_FALSE(c.MatchTag("cgo"));
  // MatchTag reads the fields on each call, so changing GOOS takes effect at once.
  c.GOOS = "windows";
  EXPECT_FALSE(c.MatchTag("unix"));
  c.GOOS = "android";
  EXPECT_TRUE(c.MatchTag("linux"));
}

}  // namespace
}  // namespace build
