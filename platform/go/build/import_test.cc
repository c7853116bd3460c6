// Import over temporary GOPATH trees: lookup order, directories named by
// the caller, vendor directories, file lists and the errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/go/build/build.h"
#include "platform/go/build/testutil.h"

namespace build {
namespace {

using Files = std::vector<std::string>;

// Builds a small Go root and two GOPATH entries for each test. The context is filled by hand and
// not from the environment, so results do not depend on the machine. Tests add their own files and
// may change the context, as both are made anew each time.
class LocateImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing is written below an
    // empty root.
    ASSERT_FALSE(t.root().empty());
    t.Write("goroot/VERSION", "go1.19.8\n");
    t.Write("goroot/src/fmt/print.go", "package fmt\n");
    t.Write("goroot/src/net/net.go", "package net\n\nimport \"golang.org/x/net/dns/dnsmessage\"\n");
    // Reachable as "golang.org/x/net/dns/dnsmessage" through the vendor rules alone, since no
    // other tree in the fixture holds it.
    t.Write("goroot/src/vendor/golang.org/x/net/dns/dnsmessage/m.go", "package dnsmessage\n");
    t.Write("gp1/src/fmt/print.go", "package fmt\n");  // shadowed by the Go root
    t.Write("gp2/src/example.com/a/a.go", "package a\n\nimport (\n\t\"fmt\"\n\t\"os\"\n)\n");
    t.Write("gp2/src/example.com/a/b.go", "package a\n\nimport \"fmt\"\n");
    c.GOROOT = t.Path("goroot");
    c.GOPATH = t.Path("gp1") + ":" + t.Path("gp2");
    c.GOOS = "linux";
    c.GOARCH = "amd64";
    c.ReleaseTags = {"go1.1"};
    c.AllowGoList = false;
  }
  testing::TempTree t;
  Context c;
};

TEST_F(LocateImportTest, GorootThenEachGopathEntry) {
  auto p = c.Import("example.com/a", t.root(), ImportComment);
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(p->Dir, t.Path("gp2/src/example.com/a"));
  EXPECT_EQ(p->ImportPath, "example.com/a");
  EXPECT_EQ(p->Root, t.Path("gp2"));
  EXPECT_EQ(p->Name, "a");
  EXPECT_EQ(p->GoFiles, (Files{"a.go", "b.go"}));
  // Both files import "fmt", and the merged list names it once, in sorted order.
  EXPECT_EQ(p->Imports, (Files{"fmt", "os"}));
  EXPECT_FALSE(p->Goroot);

  p = c.Import("fmt", t.root(), ImportComment);
  ASSERT_TRUE(p.ok());
  // gp1 has a "fmt" as well, so this shows that the Go root is searched first.
  EXPECT_EQ(p->Dir, t.Path("goroot/src/fmt"));
  EXPECT_TRUE(p->Goroot);
}

TEST_F(LocateImportTest, DirectoriesGetTheirImportPath) {
  t.Write("gp1/src/example.com/app/app.go", "package app\n");
  t.Write("gp1/src/example.com/app/sub/sub.go", "package sub\n");
  t.Write("gp1/src/example.com/lib/lib.go", "package lib\n");
  t.Write("gp1/src/example.com/app/testdata/x/x.go", "package x\n");
  t.Write("elsewhere/e/e.go", "package e\n");
  // The same import path as the lib in gp1, which comes earlier in GOPATH and therefore hides this
  // copy.
  t.Write("gp2/src/example.com/lib/lib.go", "package lib\n");
  std::string app = t.Path("gp1/src/example.com/app");
  struct Case {
    std::string name, dir, import_path;
  } cases[] = {
      {".", app, "example.com/app"},
      {"./sub", app + "/sub", "example.com/app/sub"},
      {"../lib", t.Path("gp1/src/example.com/lib"), "example.com/lib"},
      {app + "/sub", app + "/sub", "example.com/app/sub"},
      {t.Path("goroot/src/fmt"), t.Path("goroot/src/fmt"), "fmt"},
      // Outside every tree, under testdata, or shadowed by an earlier
      // GOPATH entry: known by the absolute directory.
      {t.Path("elsewhere/e"), t.Path("elsewhere/e"), t.Path("elsewhere/e")},
      {"./testdata/x", app + "/testdata/x", app + "/testdata/x"},
      {t.Path("gp2/src/example.com/lib"), t.Path("gp2/src/example.com/lib"),
       t.Path("gp2/src/example.com/lib")},
  };
  for (auto& cs : cases) {
    auto p = c.Import(cs.name, app, ImportComment);
    ASSERT_TRUE(p.ok()) << cs.name << ": " << p.error().Message();
    EXPECT_EQ(p->Dir, cs.dir) << cs.name;
    EXPECT_EQ(p->ImportPath, cs.import_path) << cs.name;
  }
  // The hidden directory is still found without an error, and ConflictDir tells which directory
  // took its import path.
  auto p = c.Import(t.Path("gp2/src/example.com/lib"), app, FindOnly);
  EXPECT_EQ(p->ConflictDir, t.Path("gp1/src/example.com/lib"));

  // A relative name needs a source directory to start from, and this one is empty.
  p = c.Import("./x", "", FindOnly);
  EXPECT_EQ(p.error().Message(), "import \"./x\": import relative to unknown directory");
  // Four steps up from gp1/src/example.com/app reach the top of the temporary tree. The target is
  // outside every root, so the message repeats the name as it was given.
  p = c.Import("../../../../elsewhere/none", app, FindOnly);
  EXPECT_EQ(p.error().Message(), "cannot find package \"../../../../elsewhere/none\" in:\n\t" +
                                     t.Path("elsewhere/none"));
  // This missing directory lies inside a GOPATH entry, so the message uses the import path it
  // would have had.
  p = c.Import("./missing", app, FindOnly);
  EXPECT_EQ(p.error().Message(),
            "cannot find package \"example.com/app/missing\" in:\n\t" + app + "/missing");
  // The empty path is refused at once. The others differ from their cleaned form: "a//b" cleans to
  // "a/b", and the one with ".." would climb out of the root it is joined to.
  for (const char* bad : {"", "a/../../gp2/src/example.com/a", "example.com/a/", "a//b", "a/./b"}) {
    p = c.Import(bad, app, FindOnly);
    EXPECT_EQ(p.error().Message(), "import \"" + std::string(bad) + "\": invalid import path");
  }
}

TEST_F(LocateImportTest, VendorDirectoriesFromTheSourceDirectory) {
  t.Write("gp1/src/app/vendor/dep/d.go", "package dep\n");
  t.Write("gp1/src/app/cmd/vendor/dep/d.go", "package dep\n");
  t.Write("gp1/src/app/vendor/nogo/sub/s.go", "package sub\n");  // no Go files: not a vendored nogo
  t.Write("gp1/src/nogo/n.go", "package nogo\n");
  t.Write("gp1/src/dep/d.go", "package dep\n");
  t.Mkdir("gp1/src/app/cmd/tool");
  t.Mkdir("gp1/src/app/lib");
  t.Mkdir("gp1/src/other");
  t.Mkdir("goroot/src/net/http");
  // The search climbs from the source directory. From app/cmd/tool, which has no vendor directory,
  // it reaches cmd/vendor and stops there, although app/vendor has a "dep" too. From "other" no
  // vendor directory applies and plain GOPATH is used.
  struct Case {
    std::string src, name, dir, import_path;
    ImportMode mode;
  } cases[] = {
      {"gp1/src/app/cmd/tool", "dep", "gp1/src/app/cmd/vendor/dep", "app/cmd/vendor/dep", FindOnly},
      {"gp1/src/app/lib", "dep", "gp1/src/app/vendor/dep", "app/vendor/dep", FindOnly},
      {"gp1/src/app", "dep", "gp1/src/app/vendor/dep", "app/vendor/dep", FindOnly},
      {"gp1/src/other", "dep", "gp1/src/dep", "dep", FindOnly},
      {"gp1/src/app/lib", "dep", "gp1/src/dep", "dep", FindOnly | IgnoreVendor},
      {"gp1/src/app/lib", "nogo", "gp1/src/nogo", "nogo", FindOnly},
      {"goroot/src/net/http", "golang.org/x/net/dns/dnsmessage",
       "goroot/src/vendor/golang.org/x/net/dns/dnsmessage",
       "vendor/golang.org/x/net/dns/dnsmessage", FindOnly},
      // From outside the Go root the standard library's vendored copy is
      // the last resort.
      {"gp1/src/other", "golang.org/x/net/dns/dnsmessage",
       "goroot/src/vendor/golang.org/x/net/dns/dnsmessage",
       "vendor/golang.org/x/net/dns/dnsmessage", FindOnly},
  };
  for (auto& cs : cases) {
    auto p = c.Import(cs.name, t.Path(cs.src), cs.mode);
    ASSERT_TRUE(p.ok()) << cs.src << " " << cs.name << ": " << p.error().Message();
    EXPECT_EQ(p->Dir, t.Path(cs.dir)) << cs.src << " " << cs.name;
    EXPECT_EQ(p->ImportPath, cs.import_path) << cs.src << " " << cs.name;
  }
  // A workspace copy wins over the standard library's vendored one.
  t.Write("gp2/src/golang.org/x/net/dns/dnsmessage/m.go", "package dnsmessage\n");
  // The same import from the same directory gave the vendored copy in the table above. GOPATH is
  // searched before that last resort, so the new file changes the answer.
  auto p = c.Import("golang.org/x/net/dns/dnsmessage", t.Path("gp1/src/other"), FindOnly);
  EXPECT_EQ(p->Dir, t.Path("gp2/src/golang.org/x/net/dns/dnsmessage"));
}

TEST_F(LocateImportTest, MissingPackage) {
  // The file is there to make the vendor directory exist, because vendor directories that do not
  // exist are left out of the message.
  t.Write("gp1/src/app/vendor/x.go", "package vendor\n");
  auto p = c.Import("example.com/nope", t.Path("gp1/src/app"), ImportComment);
  ASSERT_FALSE(p.ok());
  // The groups follow the search order: vendor, Go root, GOPATH. Each is labelled on its first
  // line only, so the gp2 line ends without a suffix.
  EXPECT_EQ(p.error().Message(),
            "cannot find package \"example.com/nope\" in any of:\n"
            "\t" +
                t.Path("gp1/src/app/vendor/example.com/nope") +
                " (vendor tree)\n"
                "\t" +
                t.Path("goroot/src/example.com/nope") +
                " (from $GOROOT)\n"
                "\t" +
                t.Path("gp1/src/example.com/nope") +
                " (from $GOPATH)\n"
                "\t" +
                t.Path("gp2/src/example.com/nope"));
  // With no GOPATH and a source directory outside the Go root no vendor directory applies, so that
  // group vanishes and a note replaces the GOPATH lines.
  c.GOPATH = "";
  p = c.Import("example.com/nope", t.root(), ImportComment);
  EXPECT_EQ(p.error().Message(),
            "cannot find package \"example.com/nope\" in any of:\n"
            "\t" +
                t.Path("goroot/src/example.com/nope") +
                " (from $GOROOT)\n"
                "\t($GOPATH not set. For more details see: 'go help gopath')");
}

TEST_F(LocateImportTest, NoBuildableGoFiles) {
  // Each case leaves both GoFiles and CgoFiles empty for a different reason. The fixture does not
  // turn cgo on, so the file importing "C" is ignored, and tests fill lists that do not count as
  // buildable.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
  } cases[] = {
      {"empty", {}},
      {"only tests", {{"a_test.go", "package p\n"}, {"b_test.go", "package p_test\n"}}},
      {"only _x.go", {{"_x.go", "package p\n"}}},
      {"only .x.go", {{".x.go", "package p\n"}}},
      {"only excluded",
       {{"a.go", "//go:build ignore\n\npackage p\n"}, {"b_windows.go", "package p\n"}}},
      {"only documentation", {{"doc.go", "package documentation\n"}}},
      {"only cgo, cgo off", {{"c.go", "package p\n\nimport \"C\"\n"}}},
      {"only other files", {{"a.s", ""}, {"a.c", ""}}},
  };
  int i = 0;
  for (auto& cs : cases) {
    std::string dir = "nogo" + std::to_string(i++);
    // Needed for the case without files, where no Write would create the directory.
    t.Mkdir(dir);
    for (auto& [n, content] : cs.files) t.Write(dir + "/" + n, content);
    auto p = c.Import(t.Path(dir), t.root(), ImportComment);
    ASSERT_FALSE(p.ok()) << cs.name;
    EXPECT_TRUE(p.error().Is(kNoGoError)) << cs.name << ": " << p.error().Message();
    EXPECT_EQ(p.error().Message(), "no buildable Go source files in " + t.Path(dir)) << cs.name;
    // Find-only mode locates it all the same.
    auto f = c.Import(t.Path(dir), t.root(), FindOnly);
    // Find-only mode returns before the directory is read, so the lack of Go files does not
    // matter.
    EXPECT_TRUE(f.ok()) << cs.name;
    EXPECT_EQ(f->Dir, t.Path(dir));
  }
}

TEST_F(LocateImportTest, TwoPackagesInOneDirectory) {
  t.Write("two/a.go", "package a\n");
  t.Write("two/b.go", "package b\n");
  auto p = c.Import(t.Path("two"), t.root(), ImportComment);
  ASSERT_FALSE(p.ok());
  EXPECT_TRUE(p.error().Is(kMultiplePackageError));
  // Both files are still put in GoFiles despite the clash, so the directory does not count as
  // empty.
  EXPECT_FALSE(p.error().Is(kNoGoError));
  EXPECT_EQ(p.error().Message(), "found packages a (a.go) and b (b.go) in " + t.Path("two"));
  // The result can be read after a failure. a.go set the package name, so b.go is the one marked
  // invalid.
  EXPECT_EQ(p->InvalidGoFiles, (Files{"b.go"}));
}

TEST_F(LocateImportTest, FileLists) {
  t.Write("p/a.go", "package p\n\nimport \"os\"\n");
  t.Write("p/b_linux.go", "package p\n\nimport \"fmt\"\n");
  t.Write("p/b_windows.go", "package p\n");
  t.Write("p/c.go", "package p\n\nimport \"C\"\n");
  t.Write("p/doc.go", "package documentation\n");
  // The tag is set in BuildTags below, which makes this negated constraint false and the file
  // ignored.
  t.Write("p/gen.go", "// +build !ignore_autogenerated\n\npackage p\n");
  t.Write("p/in_test.go", "package p\n\nimport \"testing\"\n");
  t.Write("p/ex_test.go", "package p_test\n\nimport \"p\"\n");
  // The underscore rules the file out before it is read, so its invalid content raises no error
  // and it appears in no list.
  t.Write("p/_skip.go", "not go at all");
  t.Write("p/notes.txt", "x");
  t.Write("p/sub/s.go", "package sub\n");
  t.Write("target.go", "package p\n");
  // A link to a file counts as a file of this directory under the link's own name. The next link
  // leads to a directory and must be dropped despite its ".go" ending.
  ASSERT_EQ(symlink(t.Path("target.go").c_str(), t.Path("p/link.go").c_str()), 0);
  ASSERT_EQ(symlink(t.Path("p/sub").c_str(), t.Path("p/dirlink.go").c_str()), 0);
  c.BuildTags = {"ignore_autogenerated"};
  auto p = c.Import(t.Path("p"), t.root(), ImportComment);
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(p->GoFiles, (Files{"a.go", "b_linux.go", "link.go"}));
  EXPECT_EQ(p->TestGoFiles, (Files{"in_test.go"}));
  EXPECT_EQ(p->XTestGoFiles, (Files{"ex_test.go"}));
  // Four reasons to be ignored: the file name's system suffix, cgo being off, the package name
  // "documentation" and the build constraint.
  EXPECT_EQ(p->IgnoredGoFiles, (Files{"b_windows.go", "c.go", "doc.go", "gen.go"}));
  EXPECT_TRUE(p->CgoFiles.empty());
  // "C" is absent because an ignored cgo file adds no imports.
  EXPECT_EQ(p->Imports, (Files{"fmt", "os"}));
  EXPECT_EQ(p->TestImports, (Files{"testing"}));
  EXPECT_EQ(p->XTestImports, (Files{"p"}));

  // Turning cgo on moves c.go to CgoFiles and brings "C" into the imports. The change of system
  // swaps b_linux.go for b_windows.go, and "fmt" goes with the file that imported it.
  c.CgoEnabled = true;
  c.GOOS = "windows";
  p = c.Import(t.Path("p"), t.root(), ImportComment);
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(p->GoFiles, (Files{"a.go", "b_windows.go", "link.go"}));
  EXPECT_EQ(p->CgoFiles, (Files{"c.go"}));
  EXPECT_EQ(p->Imports, (Files{"C", "os"}));
}

TEST_F(LocateImportTest, ImportComments) {
  t.Write("ic/a.go", "package p // import \"example.com/p\"\n");
  // A file without an import comment does not conflict with one that has it.
  t.Write("ic/b.go", "package p\n");
  auto p = c.Import(t.Path("ic"), t.root(), ImportComment);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->ImportComment, "example.com/p");
  // Without the mode the comments are not read.
  t.Write("ic/c.go", "package p // import \"example.com/other\"\n");
  // Mode 0 still reads and lists the files. The clashing comment in c.go causes no error because
  // comments are not compared in this mode.
  p = c.Import(t.Path("ic"), t.root(), 0);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->ImportComment, "");
  // The same directory fails once the mode is given. The message names a.go, whose comment was the
  // first one seen, and then the file that disagrees.
  p = c.Import(t.Path("ic"), t.root(), ImportComment);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().Message(),
            "found import comments \"example.com/p\" (a.go) and \"example.com/other\" (c.go) in " +
                t.Path("ic"));
}

}  // namespace
}  // namespace build
