// Module mode over hand-made module trees and a hand-made module cache.
#include "platform/go/build/modules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/go/build/build.h"
#include "platform/go/build/sys.h"
#include "platform/go/build/testutil.h"

namespace build {
namespace {

// One text covers each accepted shape: quoted and bare paths, single-line and block directives,
// trailing comments. The retract line must parse without error although ModFile has no field for
// it.
TEST(ParseModFile, Directives) {
  auto mf = ParseModFile("go.mod",
                         "// comment\n"
                         "module \"example.com/m\" // trailing\n\n"
                         "go 1.19\n"
                         "require example.com/a v1.0.0\n"
                         "require (\n"
                         "\texample.com/b v1.2.3 // indirect\n"
                         "\t\"example.com/c\" v0.0.0-20200101000000-abcdef123456\n"
                         ")\n"
                         "replace example.com/a => ../a\n"
                         "replace (\n"
                         "\texample.com/b v1.2.3 => example.com/fork v1.2.4\n"
                         "\texample.com/c=>/abs/c\n"
                         ")\n"
                         "exclude example.com/b v1.0.0\n"
                         "retract v0.1.0\n");
  ASSERT_TRUE(mf.ok()) << mf.error().Message();
  EXPECT_EQ(mf->module, "example.com/m");
  EXPECT_EQ(mf->go, "1.19");
  // Single-line and block entries land in one list in file order, so index 0 is example.com/a and
  // the block supplies 1 and 2.
  ASSERT_EQ(mf->require.size(), 3u);
  EXPECT_EQ(mf->require[1].path, "example.com/b");
  EXPECT_EQ(mf->require[2].version, "v0.0.0-20200101000000-abcdef123456");
  ASSERT_EQ(mf->replace.size(), 3u);
  EXPECT_EQ(mf->replace[0].new_mod.path, "../a");
  // The empty version is what marks new_mod.path as a directory rather than a module path.
  EXPECT_EQ(mf->replace[0].new_mod.version, "");
  EXPECT_EQ(mf->replace[1].old_mod.version, "v1.2.3");
  EXPECT_EQ(mf->replace[1].new_mod.path, "example.com/fork");
  // This entry is written without spaces around the arrow, so "example.com/c=>/abs/c" must still
  // split into two paths.
  EXPECT_EQ(mf->replace[2].new_mod.path, "/abs/c");
  ASSERT_EQ(mf->exclude.size(), 1u);
}

// Messages are compared whole. A fault tied to one line carries its number, as in "go.mod:2:",
// while an unclosed block or an absent module line concerns the whole file and has none. In the
// replace case, y has no version and is neither rooted nor led by ./ or ../, so it cannot be taken
// for a directory.
TEST(ParseModFile, Errors) {
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"module a\nfrobnicate x\n", "go.mod:2: unknown directive: frobnicate"},
      {"module a\nrequire x\n", "go.mod:2: usage: require module/path v1.2.3"},
      {"module a\nreplace x => y\n",
       "go.mod:2: replacement module without version must be directory path (rooted or starting "
       "with ./ or ../)"},
      {"module a\nrequire (\n\tx v1\n", "go.mod: unterminated require block"},
      {"go 1.19\n", "go.mod: no module declaration"},
      {"module \"a\n", "go.mod:1: unquoted string or malformed quotes"},
  };
  for (auto& c : cases) {
    auto mf = ParseModFile("go.mod", c.text);
    ASSERT_FALSE(mf.ok()) << c.text;
    EXPECT_EQ(mf.error().Message(), c.err) << c.text;
  }
}

TEST(ModulePathEscaping, RoundTrips) {
  struct Case {
    const char* path;
    const char* escaped;
  } cases[] = {
      {"github.com/Azure/go-autorest", "github.com/!azure/go-autorest"},
      {"github.com/BurntSushi/TOML", "github.com/!burnt!sushi/!t!o!m!l"},
      {"example.com/lower", "example.com/lower"},
      {"v1.0.0-RC1", "v1.0.0-!r!c1"},
  };
  // Each pair is checked in both directions, since cache directory names must turn back into the
  // exact import path.
  for (auto& c : cases) {
    EXPECT_EQ(EscapeModulePath(c.path), c.escaped);
    std::string back;
    ASSERT_TRUE(UnescapeModulePath(c.escaped, &back));
    EXPECT_EQ(back, c.path);
  }
  std::string out;
  EXPECT_FALSE(UnescapeModulePath("github.com/Azure", &out));  // upper case is never stored
  // A '!' must be followed by a lower-case letter: here nothing follows it, and in the next case a
  // digit does.
  EXPECT_FALSE(UnescapeModulePath("a/!", &out));
  EXPECT_FALSE(UnescapeModulePath("a/!1", &out));
}

TEST(SemverLess, Orders) {
  // Components compare as numbers: 2 is less than 10, though as text "1.10" would sort before
  // "1.2".
  EXPECT_TRUE(SemverLess("v1.2.3", "v1.10.0"));
  // Two-part versions are accepted too, which a comparison of go directive versions such as 1.13
  // and 1.14 needs.
  EXPECT_TRUE(SemverLess("v1.13", "v1.14"));
  EXPECT_FALSE(SemverLess("v1.19", "v1.14"));
  // A pre-release sorts before its release.
  EXPECT_TRUE(SemverLess("v1.0.0-rc1", "v1.0.0"));
  // The order is strict, so equal versions are not less in either direction.
  EXPECT_FALSE(SemverLess("v1.0.0", "v1.0.0"));
}

// Builds a small world under one temporary root: a GOROOT, a main module m, a replacement
// directory dep and a module cache. Tests add to it or overwrite its files before importing.
class LocateModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on paths below
    // an empty root.
    ASSERT_FALSE(t.root().empty());
    t.Write("goroot/VERSION", "go1.19.8\n");
    t.Write("goroot/src/fmt/print.go", "package fmt\n");
    // The standard library's own vendored copy, found by its plain path but reported with a
    // "vendor/" prefix.
    t.Write("goroot/src/vendor/golang.org/x/net/idna/i.go", "package idna\n");
    // example.com/a and example.com/a/b overlap on purpose: both could provide example.com/a/b/c.
    // Of the two replacements for example.com/old only the one for v0.9.0 matches the required
    // version, so ../never must not be consulted.
    t.Write("m/go.mod",
            "module example.com/m\n\ngo 1.19\n\n"
            "require (\n"
            "\texample.com/dep v1.0.0\n"
            "\tgithub.com/Foo/Bar v1.2.3\n"
            "\texample.com/a v1.0.0\n"
            "\texample.com/a/b v1.1.0\n"
            "\texample.com/old v0.9.0\n"
            ")\n\n"
            "replace example.com/dep => ../dep\n"
            "replace example.com/old v0.9.0 => example.com/fork v0.1.0\n"
            "replace example.com/old v0.8.0 => ../never\n");
    t.Write("m/m.go", "package m\n");
    t.Write("m/lib/lib.go", "package lib\n");
    // An empty directory below m, used as the importing directory so that the go.mod has to be
    // found by walking up.
    t.Mkdir("m/cmd/tool");
    t.Write("dep/go.mod", "module example.com/dep\n");
    t.Write("dep/sub/s.go", "package sub\n");
    // Cache directories use the escaped spelling, so Foo/Bar is stored as !foo/!bar.
    t.Write("cache/github.com/!foo/!bar@v1.2.3/pkg/p.go", "package pkg\n");
    t.Write("cache/example.com/a@v1.0.0/x/x.go", "package x\n");
    // This directory exists in example.com/a but holds no Go file, so it must not compete with the
    // c package of example.com/a/b.
    t.Write("cache/example.com/a@v1.0.0/b/c/README", "no Go files here\n");
    t.Write("cache/example.com/a/b@v1.1.0/c/c.go", "package c\n");
    t.Write("cache/example.com/fork@v0.1.0/o/o.go", "package o\n");
    c.GOROOT = t.Path("goroot");
    c.GOPATH = t.Path("gopath");
    c.GOMODCACHE = t.Path("cache");
    c.GOOS = "linux";
    c.GOARCH = "amd64";
    // Without this a failed lookup could fall through to "go list -m all", and results would
    // depend on an installed toolchain.
    c.AllowGoList = false;
  }
  testing::TempTree t;
  Context c;
};

TEST_F(LocateModuleTest, ResolvesThroughTheModuleFile) {
  struct Case {
    // dir is relative to the temporary root. module stays empty for standard library packages,
    // which belong to no module in the go.mod.
    std::string name, dir, import_path, module;
  } cases[] = {
      {"example.com/m", "m", "example.com/m", "example.com/m"},
      {"example.com/m/lib", "m/lib", "example.com/m/lib", "example.com/m"},
      {"example.com/dep/sub", "dep/sub", "example.com/dep/sub", "example.com/dep"},
      {"github.com/Foo/Bar/pkg", "cache/github.com/!foo/!bar@v1.2.3/pkg", "github.com/Foo/Bar/pkg",
       "github.com/Foo/Bar"},
      {"example.com/a/x", "cache/example.com/a@v1.0.0/x", "example.com/a/x", "example.com/a"},
      // The module whose directory holds Go files provides the package.
      {"example.com/a/b/c", "cache/example.com/a/b@v1.1.0/c", "example.com/a/b/c",
       "example.com/a/b"},
      // Replaced by another module's version.
      {"example.com/old/o", "cache/example.com/fork@v0.1.0/o", "example.com/old/o",
       "example.com/old"},
      {"fmt", "goroot/src/fmt", "fmt", ""},
      {"golang.org/x/net/idna", "goroot/src/vendor/golang.org/x/net/idna",
       "vendor/golang.org/x/net/idna", ""},
  };
  for (auto& cs : cases) {
    // The importing directory is two levels below the go.mod. FindOnly suffices because only the
    // location and names are checked.
    auto p = c.Import(cs.name, t.Path("m/cmd/tool"), FindOnly);
    ASSERT_TRUE(p.ok()) << cs.name << ": " << p.error().Message();
    EXPECT_EQ(p->Dir, t.Path(cs.dir)) << cs.name;
    EXPECT_EQ(p->ImportPath, cs.import_path) << cs.name;
    EXPECT_EQ(p->Module, cs.module) << cs.name;
  }
}

TEST_F(LocateModuleTest, AmbiguousAndNestedModules) {
  // With a Go file here both modules now provide the package. Prefix length does not settle it:
  // example.com/a/b is the longer match, yet the import is an error that lists both.
  t.Write("cache/example.com/a@v1.0.0/b/c/also.go", "package c\n");
  auto p = c.Import("example.com/a/b/c", t.Path("m"), FindOnly);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().Message(),
            "ambiguous import: found package example.com/a/b/c in multiple modules:\n"
            "\texample.com/a v1.0.0 (" +
                t.Path("cache/example.com/a@v1.0.0/b/c") +
                ")\n"
                "\texample.com/a/b v1.1.0 (" +
                t.Path("cache/example.com/a/b@v1.1.0/c") + ")");
  // A directory with a go.mod of its own is not part of the outer module.
  t.Write("m/inner/go.mod", "module example.com/inner\n");
  t.Write("m/inner/i.go", "package inner\n");
  // The main module's path is a prefix and m/inner holds a Go file, but its own go.mod takes it
  // out of example.com/m. No requirement names it either, so nothing provides it.
  p = c.Import("example.com/m/inner", t.Path("m"), FindOnly);
  EXPECT_EQ(p.error().Message(), "no required module provides package example.com/m/inner");
  // A directory of the main module without Go files is still found.
  t.Mkdir("m/empty");
  // Unlike example.com/a's b/c directory in the cache, a directory of the main module needs no Go
  // file to be found.
  p = c.Import("example.com/m/empty", t.Path("m"), FindOnly);
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(p->Dir, t.Path("m/empty"));
}

TEST_F(LocateModuleTest, DirectoriesGetModuleImportPaths) {
  struct Case {
    // name is a path here, relative to m or absolute, and import_path is what the directory must
    // map back to.
    std::string name, import_path;
  } cases[] = {
      {".", "example.com/m"},
      {"./lib", "example.com/m/lib"},
      {"../dep/sub", "example.com/dep/sub"},
      {t.Path("cache/github.com/!foo/!bar@v1.2.3/pkg"), "github.com/Foo/Bar/pkg"},
      {t.Path("goroot/src/fmt"), "fmt"},
  };
  for (auto& cs : cases) {
    auto p = c.Import(cs.name, t.Path("m"), FindOnly);
    ASSERT_TRUE(p.ok()) << cs.name << ": " << p.error().Message();
    EXPECT_EQ(p->ImportPath, cs.import_path) << cs.name;
  }
  // The files are listed as for any directory.
  auto p = c.Import("./lib", t.Path("m"), ImportComment);
  ASSERT_TRUE(p.ok());
  // A mode other than FindOnly goes on to read the directory, which fills GoFiles.
  EXPECT_EQ(p->GoFiles, std::vector<std::string>{"lib.go"});
}

TEST_F(LocateModuleTest, MissingPackages) {
  // No module path in the go.mod is a prefix of this import path.
  auto p = c.Import("example.com/zzz/q", t.Path("m"), FindOnly);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().Message(), "no required module provides package example.com/zzz/q");
  // Here the main module's path is a prefix but the directory does not exist. The message is the
  // same.
  p = c.Import("example.com/m/nope", t.Path("m"), FindOnly);
  EXPECT_EQ(p.error().Message(), "no required module provides package example.com/m/nope");
  // A version that the replacement does not name stays in the cache.
  t.Write("m/go.mod",
          "module example.com/m\n\ngo 1.19\n\nrequire example.com/old v0.7.0\n\n"
          "replace example.com/old v0.8.0 => ../never\n");
  Context c2;  // fresh caches: the module file changed
  // The settings are copied one by one because a copy of c would share its ModuleState, which
  // already holds the old go.mod.
  c2.GOROOT = c.GOROOT;
  c2.GOMODCACHE = c.GOMODCACHE;
  c2.AllowGoList = false;
  p = c2.Import("example.com/old/o", t.Path("m"), FindOnly);
  EXPECT_EQ(p.error().Message(), "no required module provides package example.com/old/o");
}

TEST_F(LocateModuleTest, BadModuleFile) {
  t.Write("bad/go.mod", "module example.com/bad\nrequire\n");
  auto p = c.Import("example.com/bad/x", t.Path("bad"), FindOnly);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().Message(), t.Path("bad/go.mod") + ":2: usage: require module/path v1.2.3");
}

TEST_F(LocateModuleTest, VendorDirectory) {
  t.Write("v/go.mod", "module example.com/v\n\ngo 1.17\n\nrequire example.com/dep v1.0.0\n");
  t.Write("v/vendor/modules.txt", "# example.com/dep v1.0.0\n## explicit\nexample.com/dep/p\n");
  t.Write("v/vendor/example.com/dep/p/p.go", "package p\n");
  // The same package also sits in the cache, so Dir shows which of the two sources was used.
  t.Write("cache/example.com/dep@v1.0.0/p/p.go", "package p\n");
  auto p = c.Import("example.com/dep/p", t.Path("v"), FindOnly);
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(p->Dir, t.Path("v/vendor/example.com/dep/p"));
  EXPECT_EQ(p->ImportPath, "example.com/dep/p");
  EXPECT_EQ(p->Module, "example.com/dep");
  // Given as a directory, a vendored package is named by the part after vendor/, not as
  // example.com/v/vendor/...
  p = c.Import("./vendor/example.com/dep/p", t.Path("v"), FindOnly);
  EXPECT_EQ(p->ImportPath, "example.com/dep/p");
  // The module is vendored but this package is not. In vendor mode that ends the lookup, with a
  // message of its own.
  p = c.Import("example.com/dep/q", t.Path("v"), FindOnly);
  EXPECT_EQ(p.error().Message(),
            "cannot find module providing package example.com/dep/q: import lookup disabled by "
            "-mod=vendor");

  // -mod=mod, or a go version before 1.14, uses the module cache instead.
  struct Case {
    // Only the go version and the flags vary. An explicit -mod flag wins over the version: 1.17
    // with -mod=mod reads the cache, and 1.13 with -mod=vendor reads vendor/.
    const char* go;
    const char* flags;
    const char* dir;
  } cases[] = {
      {"1.17", "-mod=mod", "cache/example.com/dep@v1.0.0/p"},
      {"1.13", "", "cache/example.com/dep@v1.0.0/p"},
      {"1.13", "-mod=vendor", "v/vendor/example.com/dep/p"},
  };
  for (auto& cs : cases) {
    t.Write("v/go.mod", std::string("module example.com/v\n\ngo ") + cs.go +
                            "\n\nrequire example.com/dep v1.0.0\n");
    Context fresh;  // new caches: the module file changed
    fresh.GOROOT = c.GOROOT;
    fresh.GOMODCACHE = c.GOMODCACHE;
    fresh.GOFLAGS = cs.flags;
    fresh.AllowGoList = false;
    auto r = fresh.Import("example.com/dep/p", t.Path("v"), FindOnly);
    ASSERT_TRUE(r.ok()) << cs.go << " " << cs.flags << ": " << r.error().Message();
    EXPECT_EQ(r->Dir, t.Path(cs.dir)) << cs.go << " " << cs.flags;
  }
}

TEST_F(LocateModuleTest, Go111ModuleOffUsesGopath) {
  t.Write("gopath/src/example.com/m/lib/lib.go", "package lib\n");
  // m/lib exists in the module and in GOPATH. With module mode off the go.mod above the importing
  // directory is ignored and the GOPATH copy is returned.
  c.GO111MODULE = "off";
  auto p = c.Import("example.com/m/lib", t.Path("m"), FindOnly);
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(p->Dir, t.Path("gopath/src/example.com/m/lib"));
}

// A dependency that only a dependency's go.mod requires, found through the
// go.mod files kept in the cache, at the highest version required.
TEST_F(LocateModuleTest, IndirectDependencyThroughTheRequirementGraph) {
  // example.com/g never names z itself. x asks for z v1.1.0, y for v1.2.0 and v1.5.0; with v1.5.0
  // excluded the highest left is v1.2.0.
  t.Write("g/go.mod",
          "module example.com/g\n\ngo 1.16\n\nrequire (\n\texample.com/x v1.0.0\n\texample.com/y "
          "v1.0.0\n)\n"
          "exclude example.com/z v1.5.0\n");
  // The go.mod files of dependencies are kept apart from the extracted sources, under
  // cache/download in the module cache. The first "cache" in this path is GOMODCACHE itself.
  t.Write("cache/cache/download/example.com/x/@v/v1.0.0.mod",
          "module example.com/x\n\nrequire example.com/z v1.1.0\n");
  t.Write("cache/cache/download/example.com/y/@v/v1.0.0.mod",
          "module example.com/y\n\nrequire (\n\texample.com/z v1.2.0\n\texample.com/z v1.5.0\n)\n");
  // z requires x again, so the graph has a cycle and the walk must still end.
  t.Write("cache/cache/download/example.com/z/@v/v1.2.0.mod",
          "module example.com/z\n\nrequire example.com/x v1.0.0\n");
  // All three versions are present on disk, so a wrong selection would show up as a wrong
  // directory and not as a missing package.
  for (const char* v : {"v1.1.0", "v1.2.0", "v1.5.0"})
    t.Write(std::string("cache/example.com/z@") + v + "/q/q.go", "package q\n");
  auto p = c.Import("example.com/z/q", t.Path("g"), FindOnly);
  ASSERT_TRUE(p.ok()) << p.error().Message();
  EXPECT_EQ(p->Dir, t.Path("cache/example.com/z@v1.2.0/q"));
  EXPECT_EQ(p->Module, "example.com/z");
}

TEST_F(LocateModuleTest, Workspace) {
  // The workspace replaces Foo/Bar itself, in conflict with the replacement in one/go.mod below.
  t.Write("w/go.work",
          "go 1.19\n\nuse (\n\t./one\n\t./two\n)\n\nreplace github.com/Foo/Bar => ./bar\n");
  t.Write("w/one/go.mod",
          "module example.com/one\n\ngo 1.19\n\nrequire github.com/Foo/Bar v1.2.3\n\n"
          "replace github.com/Foo/Bar => ../nowhere\n");
  t.Write("w/one/a/a.go", "package a\n");
  t.Write("w/two/go.mod", "module example.com/two\n\ngo 1.19\n\nrequire example.com/dep v1.0.0\n");
  t.Write("w/two/b/b.go", "package b\n");
  t.Write("w/bar/pkg/p.go", "package pkg\n");
  // Required only by module two. The replacement of example.com/dep in m/go.mod plays no part
  // here, so it comes from the cache.
  t.Write("cache/example.com/dep@v1.0.0/d/d.go", "package d\n");
  struct Case {
    std::string name, dir, import_path;
  } cases[] = {
      {"example.com/one/a", "w/one/a", "example.com/one/a"},
      {"example.com/two/b", "w/two/b", "example.com/two/b"},
      {"github.com/Foo/Bar/pkg", "w/bar/pkg",
       "github.com/Foo/Bar/pkg"},  // the workspace's replacement wins
      {"example.com/dep/d", "cache/example.com/dep@v1.0.0/d", "example.com/dep/d"},
      {"./two/b", "w/two/b", "example.com/two/b"},
  };
  for (auto& cs : cases) {
    // w has no go.mod of its own; the go.work alone puts this directory in module mode.
    auto p = c.Import(cs.name, t.Path("w"), FindOnly);
    ASSERT_TRUE(p.ok()) << cs.name << ": " << p.error().Message();
    EXPECT_EQ(p->Dir, t.Path(cs.dir)) << cs.name;
    EXPECT_EQ(p->ImportPath, cs.import_path) << cs.name;
  }
  // GOWORK=off: only the nearest go.mod counts.
  Context off = c;
  off.GOWORK = "off";
  // off is a copy and shares c's caches, yet the new setting must still take effect. Module one
  // does not require two, so the import fails.
  auto p = off.Import("example.com/two/b", t.Path("w/one"), FindOnly);
  EXPECT_EQ(p.error().Message(), "no required module provides package example.com/two/b");
  t.Write("w2/go.work", "use ./missing\n");
  // A use entry without a go.mod fails the import whatever path was asked for. The message gives
  // the entry as written and then the resolved file.
  p = c.Import("example.com/x", t.Path("w2"), FindOnly);
  EXPECT_EQ(p.error().Message(), "cannot load module ./missing listed in go.work file: open " +
                                     t.Path("w2/missing/go.mod") + ": no such file or directory");
}

// The one "go list" call: the go command's own view of the module graph.
TEST_F(LocateModuleTest, GoListRunsOnceOffline) {
  if (!sys::IsFile(std::string(TF_GOROOT_FOR_TESTS) + "/bin/go")) GTEST_SKIP() << "no go toolchain";
  // Replaces the fixture's fake GOROOT with a real one, since ListModules needs a go command to
  // run.
  c.GOROOT = TF_GOROOT_FOR_TESTS;
  t.Write("l/go.mod",
          "module example.com/l\n\ngo 1.19\n\nrequire example.com/dep v1.0.0\n\n"
          "replace example.com/dep => ../dep\n");
  // A state owned by the test lets it inspect what ListModules records.
  ModuleState st;
  auto main = MainModuleFor(c, st, t.Path("l"));
  // A result can be ok and still hold null, which means not in module mode, so both are checked
  // before dereferencing.
  ASSERT_TRUE(main.ok() && *main);
  ListModules(c, st, **main);
  EXPECT_TRUE(st.listed);
  EXPECT_EQ(st.listed_dirs["example.com/l"], t.Path("l"));
  // The relative ../dep of the go.mod is recorded as an absolute directory.
  EXPECT_EQ(st.listed_dirs["example.com/dep"], t.Path("dep"));
  // Once only: a second call does not run it again.
  st.listed_dirs.clear();
  // The emptied map would be filled again if the command ran. The listed flag is what prevents it.
  ListModules(c, st, **main);
  EXPECT_TRUE(st.listed_dirs.empty());
}

TEST_F(LocateModuleTest, ModuleCacheDefaultsToFirstGopathEntry) {
  Context k;
  // GOPATH is a list, and only its first entry counts: "/a:/b" gives /a/pkg/mod. An explicit
  // GOMODCACHE overrides it.
  k.GOPATH = "/a:/b";
  EXPECT_EQ(ModCacheDir(k), "/a/pkg/mod");
  k.GOMODCACHE = "/c";
  EXPECT_EQ(ModCacheDir(k), "/c");
}

}  // namespace
}  // namespace build
