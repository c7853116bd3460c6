#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "parser/fixture_test.h"
#include "parser/parse.h"

namespace parser {
namespace {

class LoadTest : public GopathFixture {};

TEST_F(LoadTest, PackageNamedByDirectoryAndImportPathIsLoadedOnce) {
  WriteSrc({{"example/pkg/a.go", "package pkg\n\nimport \"example/dep\"\n\nvar V dep.T\n"},
            {"example/dep/d.go", "package dep\n\ntype T int\n"}});
  for (bool dirFirst : {true, false}) {
    SCOPED_TRACE(dirFirst);
    auto b = New();
    std::string first = dirFirst ? "./gopath/src/example/pkg" : "example/pkg";
    std::string second = dirFirst ? "example/pkg" : "./gopath/src/example/pkg";
    auto p1 = BuilderPeer::importPackage(*b, first, true);
    ASSERT_TRUE(p1.ok()) << p1.error().Message();
    SetVerbosity("6");
    testing::internal::CaptureStderr();
    auto p2 = BuilderPeer::importPackage(*b, second, true);
    std::string log = testing::internal::GetCapturedStderr();
    SetVerbosity("0");
    ASSERT_TRUE(p2.ok()) << p2.error().Message();
    EXPECT_EQ(*p1, *p2);
    EXPECT_TRUE(Contains(log, "typeCheckPackage example/pkg already done"));
    // The directory, unlike the import path, is a name not seen before: it
    // is located again and its files are skipped.
    EXPECT_EQ(Contains(log, "already parsed, skipping"), !dirFirst);
    EXPECT_EQ(BuilderPeer::parsed(*b).count("example/pkg"), 1u);
    EXPECT_EQ(BuilderPeer::parsed(*b)["example/pkg"].size(), 1u);
    EXPECT_EQ(BuilderPeer::absPaths(*b)["example/pkg"], gopath_ + "/src/example/pkg");
    EXPECT_TRUE(BuilderPeer::buildPackages(*b).count(first));
    EXPECT_TRUE(BuilderPeer::buildPackages(*b).count(second));
    // The import was loaded by the checker, not by the user.
    EXPECT_TRUE(BuilderPeer::typeChecked(*b).count("example/dep"));
    EXPECT_EQ(b->FindPackages(), std::vector<std::string>{"example/pkg"});
  }
}

TEST_F(LoadTest, OneVmoduleRuleSelectsEveryTrace) {
  WriteSrc({{"v/v.go", "package v\n\n// T doc.\ntype T struct{ A int }\n"}});
  const struct { const char* rule; bool traced; } cases[] = {
      {"parse=5", true}, {"convert=5", false}, {"parse=4", false}};
  for (const auto& c : cases) {
    auto b = New();
    SetVmodule(c.rule);
    testing::internal::CaptureStderr();
    ASSERT_FALSE(b->AddDir("v"));
    ASSERT_TRUE(b->FindTypes().ok());
    std::string log = testing::internal::GetCapturedStderr();
    SetVmodule("");
    EXPECT_EQ(bool(Contains(log, "importPackage v")), c.traced) << c.rule;
    EXPECT_EQ(bool(Contains(log, "findTypesIn v")), c.traced) << c.rule;
  }
}

TEST_F(LoadTest, UserRequestedMarkOnlyGrows) {
  WriteSrc({{"a/a.go", "package a\n\nimport _ \"b\"\n"}, {"b/b.go", "package b\n"},
            {"c/c.go", "package c\n\nimport _ \"b\"\n"}});
  auto b = New();
  ASSERT_FALSE(b->AddDir("a"));
  EXPECT_EQ(b->FindPackages(), std::vector<std::string>{"a"});
  ASSERT_FALSE(b->AddDir("b"));  // already parsed: only marked
  EXPECT_EQ(b->FindPackages(), (std::vector<std::string>{"a", "b"}));
  ASSERT_FALSE(b->AddDir("c"));  // reaches b through an import again
  EXPECT_EQ(b->FindPackages(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(LoadTest, FailureMessages) {
  WriteSrc({{"empty/README", "no go here\n"},
            {"bad/a.go", "package bad\n"},
            {"bad/b.go", "package bad\n\nfunc (\n"},
            {"bad/c.go", "package bad\n"}});
  auto b = New();
  const struct { const char* dir; std::string want; } cases[] = {
      {"nonexistent/pkg", "unable to import \"nonexistent/pkg\": "},
      {"empty", "No files for pkg \"empty\""},
      {"bad", "while parsing \"" + gopath_ + "/src/bad/b.go\": "},
  };
  for (const auto& c : cases) {
    errors::Error err = b->AddDir(c.dir);
    ASSERT_TRUE(err) << c.dir;
    EXPECT_TRUE(StartsWith(err.Message(), c.want)) << c.dir;
  }
  // The directory without Go files is located, recorded and marked.
  EXPECT_TRUE(BuilderPeer::buildPackages(*b).count("empty"));
  EXPECT_EQ(BuilderPeer::absPaths(*b)["empty"], gopath_ + "/src/empty");
  EXPECT_TRUE(BuilderPeer::userRequested(*b)["empty"]);
  // The first file of the broken package stays parsed, unchecked.
  ASSERT_EQ(BuilderPeer::parsed(*b)["bad"].size(), 1u);
  EXPECT_EQ(BuilderPeer::typeChecked(*b).count("bad"), 0u);
  auto u = b->FindTypes();
  ASSERT_FALSE(u.ok());
  EXPECT_EQ(u.error().Message(), "findTypesIn(bad): package is not known");
}

TEST_F(LoadTest, UnreadableFileAndLostWorkingDirectory) {
  WriteSrc({{"gone/a.go", "package gone\n\nfunc (\n"}});
  auto b = New();
  ASSERT_TRUE(b->AddDir("gone"));  // located; nothing parsed
  std::filesystem::remove(gopath_ + "/src/gone/a.go");
  // The location comes from the cache, so the file is read again.
  errors::Error err = b->AddDir("gone");
  ASSERT_TRUE(err);
  // The read error is worded as Go's os package words it.
  EXPECT_EQ(err.Message(), "while loading \"" + gopath_ + "/src/gone/a.go\": open " + gopath_ +
                               "/src/gone/a.go: no such file or directory");

  std::filesystem::create_directories(root_ + "/doomed");
  std::filesystem::current_path(root_ + "/doomed");
  std::filesystem::remove(root_ + "/doomed");
  err = b->AddDir("fmt");
  ASSERT_TRUE(err);
  EXPECT_TRUE(StartsWith(err.Message(), "unable to import \"fmt\": unable to get current directory: "));
  EXPECT_FALSE(BuilderPeer::buildPackages(*b).count("fmt"));
}

TEST_F(LoadTest, TypeErrorsAreForgivenOnlyOnTheLoadThatParses) {
  WriteSrc({{"te/a.go", "package te\n\nvar X undefinedName\n"},
            {"half/a.go", "package half\n\nvar Y missing\n"},
            {"half/b.go", "package half\n\nfunc (\n"}});
  auto b = New();
  SetVerbosity("2");
  testing::internal::CaptureStderr();
  errors::Error err = b->AddDir("te");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(err) << err.Message();
  EXPECT_TRUE(Contains(log, "type checker: "));
  EXPECT_TRUE(Contains(log, "type checking encountered some issues in \"te\", but ignoring."));
  EXPECT_TRUE(BuilderPeer::typeChecked(*b)["te"]);
  EXPECT_FALSE(b->AddDir("te"));  // answered from the cache

  EXPECT_TRUE(b->AddDir("half"));  // stops at b.go
  testing::internal::CaptureStderr();
  err = b->AddDir("half");  // checks a.go alone; its type error now counts
  log = testing::internal::GetCapturedStderr();
  SetVerbosity("0");
  ASSERT_TRUE(err);
  EXPECT_TRUE(Contains(log, "type checking encountered some errors in \"half\""));
  EXPECT_TRUE(BuilderPeer::typeChecked(*b)["half"]);
}

TEST_F(LoadTest, ImportCycleIsForgivenAndBothPackagesAreStored) {
  WriteSrc({{"x/x.go", "package x\n\nimport \"y\"\n\nvar A y.T\n\ntype T int\n"},
            {"y/y.go", "package y\n\nimport \"x\"\n\nvar B x.T\n\ntype T int\n"}});
  auto b = New();
  SetVerbosity("2");
  testing::internal::CaptureStderr();
  errors::Error err = b->AddDir("x");
  std::string log = testing::internal::GetCapturedStderr();
  SetVerbosity("0");
  EXPECT_FALSE(err) << err.Message();
  EXPECT_TRUE(Contains(log, "circular dependency for \"x\")"));
  EXPECT_TRUE(BuilderPeer::typeChecked(*b)["x"]);
  EXPECT_TRUE(BuilderPeer::typeChecked(*b)["y"]);
}

TEST_F(LoadTest, VendoredCopyAndOriginalShareOneCanonicalPath) {
  WriteSrc({{"app/app.go", "package app\n\nimport \"lib\"\n\nvar L lib.T\n"},
            {"app/vendor/lib/lib.go", "package lib\n\ntype T struct{ A int }\n"},
            {"lib/lib.go", "package lib\n\ntype T struct{ B int }\n"}});
  // The loader locates relative to the working directory: from inside app,
  // lib resolves to its vendored copy.
  std::filesystem::current_path(gopath_ + "/src/app");
  auto b = New();
  ASSERT_FALSE(b->AddDir("app"));
  EXPECT_EQ(BuilderPeer::absPaths(*b)["lib"], gopath_ + "/src/app/vendor/lib");
  EXPECT_EQ(BuilderPeer::buildPackages(*b)["lib"]->ImportPath, "app/vendor/lib");
  // The import graph keeps the path as written.
  EXPECT_EQ(BuilderPeer::importGraph(*b)["app"], (std::set<std::string>{"lib"}));
  // The original, named by its directory, gets a record of its own but is
  // never read: the first record of the canonical path answers.
  ASSERT_FALSE(b->AddDir(gopath_ + "/src/lib"));
  EXPECT_EQ(BuilderPeer::parsed(*b)["lib"].size(), 1u);
  EXPECT_EQ(BuilderPeer::parsed(*b)["lib"][0].name, (gopath_ + "/src/app/vendor/lib/lib.go"));
}

TEST_F(LoadTest, SecondDirectoryOfACanonicalPathIsRefusedOnRetry) {
  WriteSrc({{"lib/lib.go", "package lib\n\nfunc (\n"},
            {"app/vendor/lib/lib.go", "package lib\n"}});
  auto b = New();
  ASSERT_TRUE(b->AddDir("lib"));  // located, nothing parsed
  // The vendored copy gets a record of its own, but the first record of
  // the canonical path answers, and fails the same way.
  errors::Error err = b->AddDir("app/vendor/lib");
  ASSERT_TRUE(err);
  EXPECT_TRUE(StartsWith(err.Message(), "while parsing \"" + gopath_ + "/src/lib/lib.go\""));
  err = b->AddDir("app/vendor/lib");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "package \"lib\" (" + gopath_ + "/src/app/vendor/lib) previously resolved to " +
                               gopath_ + "/src/lib");
}

TEST_F(LoadTest, BuildTagsLeaveGeneratedFilesOut) {
  WriteSrc({{"g/a.go", "package g\n"},
            {"g/zz_generated.go", "// +build !ignore_autogenerated\n\npackage g\n\nfunc Gen() {}\n"}});
  const struct { bool tag; size_t files; } cases[] = {{false, 2}, {true, 1}};
  for (const auto& c : cases) {
    auto b = New();
    if (c.tag) b->AddBuildTags({"ignore_autogenerated"});
    ASSERT_FALSE(b->AddDir("g"));
    EXPECT_EQ(BuilderPeer::parsed(*b)["g"].size(), c.files) << c.tag;
  }
}

TEST_F(LoadTest, TestFilesAndRepeatedFiles) {
  WriteSrc({{"t/a.go", "package t\n"},
            {"t/a_test.go", "package t\n\nvar InTest int\n"},
            {"t/x_test.go", "package t_test\n\nthis is not Go\n"}});
  auto b = New();
  b->IncludeTestFiles = true;
  ASSERT_FALSE(b->AddDir("t"));
  auto& files = BuilderPeer::parsed(*b)["t"];
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].name, gopath_ + "/src/t/a_test.go");

  auto c = New();
  ASSERT_FALSE(c->AddFileForTest("mem", "mem/a.go", "package mem\n"));
  ASSERT_FALSE(c->AddFileForTest("mem", "mem/a.go", "package mem\n"));
  EXPECT_EQ(BuilderPeer::parsed(*c)["mem"].size(), 1u);
  EXPECT_TRUE(c->AddFileForTest("bad", "bad/a.go", "package bad\n\nvar X nope\n"));
}

TEST_F(LoadTest, CommentIndexKeepsTheLaterGroupOfALine) {
  auto b = New();
  ASSERT_FALSE(b->AddFileForTest("c", "c/a.go", "package c\n\n/* one */ /* two */\n// three\nvar X int\n"));
  // "/* one */ /* two */" and "// three" form one group, which ends on line 4.
  const ast::CommentGroup* g = BuilderPeer::commentAt(*b, "c/a.go", 4);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Text(), " one\n two\nthree\n");
  EXPECT_FALSE(BuilderPeer::commentAt(*b, "c/a.go", 3));
  auto d = New();
  ASSERT_FALSE(d->AddFileForTest("d", "d/a.go", "package d\n\nvar X int // one\n\n/* two */ var Y int /* three */\n"));
  g = BuilderPeer::commentAt(*d, "d/a.go", 5);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Text(), " three\n");
  // A line directive moves the group to the file and line it names.
  auto e = New();
  ASSERT_FALSE(e->AddFileForTest("e", "e/a.go", "package e\n\n//line other.go:20\nvar X int // x\n"));
  // As in Go, a relative name is taken from the directory of the file.
  g = BuilderPeer::commentAt(*e, "e/other.go", 20);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Text(), "x\n");
  // A line far beyond the file's length costs no table of that length.
  errors::Error err = e->AddFileForTest("e", "e/b.go", "package e\n\n//line far.go:1000000000\nvar Y int // y\n");
  ASSERT_FALSE(err) << err.Message();
  g = BuilderPeer::commentAt(*e, "e/far.go", 1000000000);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Text(), "y\n");
}

TEST_F(LoadTest, UnsafeIsLoadedFromTheGoRoot) {
  auto b = New();
  ASSERT_FALSE(b->AddFileForTest("u", "u/a.go", "package u\n\nimport \"unsafe\"\n\nvar P unsafe.Pointer\n"));
  EXPECT_TRUE(BuilderPeer::typeChecked(*b)["unsafe"]);
  EXPECT_EQ(BuilderPeer::parsed(*b)["unsafe"].size(), 1u);
}

class RecursiveTest : public GopathFixture {};

TEST_F(RecursiveTest, EveryDirectoryBelowTheRootIsTried) {
  WriteSrc({{"r/a/a.go", "package a\n"},
            {"r/.hidden/h.go", "package hidden\n"},
            {"r/testdata/t.go", "package testdata\n"},
            {"r/vendor/v/v.go", "package v\n"},
            {"r/b/README", "docs\n"},
            {"elsewhere/e/e.go", "package e\n"}});
  ASSERT_EQ(symlink((gopath_ + "/src/elsewhere").c_str(), (gopath_ + "/src/r/link").c_str()), 0);
  auto b = New();
  testing::internal::CaptureStderr();
  errors::Error err = b->AddDirRecursive("r");
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(err) << err.Message();
  EXPECT_TRUE(Contains(log, "Ignoring directory r: No files for pkg \"r\""));
  EXPECT_TRUE(Contains(log, "Ignoring child directory r/b: No files for pkg \"r/b\""));
  EXPECT_EQ(b->FindPackages(), (std::vector<std::string>{"r/.hidden", "r/a", "r/testdata", "v"}));
  EXPECT_FALSE(BuilderPeer::buildPackages(*b).count("r/link/e"));
}

TEST_F(RecursiveTest, UnlocatableRootReturnsItsError) {
  auto b = New();
  testing::internal::CaptureStderr();
  errors::Error err = b->AddDirRecursive("no/such/root");
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(err);
  EXPECT_TRUE(StartsWith(err.Message(), "unable to import \"no/such/root\""));
  EXPECT_TRUE(Contains(log, "Ignoring directory no/such/root: unable to import"));
}

TEST_F(RecursiveTest, ChildrenOfALocalRootAreLoadedAsDirectories) {
  // local/fmt would be the standard fmt package if named as an import path.
  Write({{"local/l.go", "package local\n"}, {"local/fmt/f.go", "package fmt\n\nvar Mine int\n"}});
  auto b = New();
  ASSERT_FALSE(b->AddDirRecursive("./local"));
  auto pkgs = b->FindPackages();
  EXPECT_EQ(pkgs.size(), 2u);
  EXPECT_EQ(std::count(pkgs.begin(), pkgs.end(), "fmt"), 0);
  for (const auto& [key, dir] : BuilderPeer::absPaths(*b))
    EXPECT_TRUE(StartsWith(dir, root_ + "/local")) << key;
}

TEST_F(RecursiveTest, ChildrenOfAVendoredRootAreLoadedThroughTheVendorDirectory) {
  // From outside app, lib/sub names the other package; the vendored child
  // must be loaded, under its canonical path.
  WriteSrc({{"app/vendor/lib/lib.go", "package lib\n"},
            {"app/vendor/lib/sub/sub.go", "package sub\n\nvar Vendored int\n"},
            {"lib/sub/sub.go", "package sub\n\nvar Other int\n"}});
  auto b = New();
  ASSERT_FALSE(b->AddDirRecursive("app/vendor/lib"));
  EXPECT_EQ(b->FindPackages(), (std::vector<std::string>{"lib", "lib/sub"}));
  EXPECT_EQ(BuilderPeer::absPaths(*b)["lib/sub"], gopath_ + "/src/app/vendor/lib/sub");
}

}  // namespace
}  // namespace parser
