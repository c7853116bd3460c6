/*
 * Runs the generation engine over small fake universes and compares the files and messages it
 * produces with exact text. Most tests go through Fixture, which builds a root context and a
 * temporary output directory; recording generators then feed ExecutePackage or ExecutePackages,
 * and the result is read back from disk. VerifyTest puts a file in place first and runs the same
 * path in verify mode. The last group leaves the engine out and calls the file functions directly,
 * including their failure paths.
 */
#include "generator/execute.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <optional>

#include "generator/default_package.h"
#include "generator/file_io.h"
#include "generator/testing_test.h"
#include "jotter/jotter.h"
#include "platform/flag/flag.h"
#include "platform/path/path.h"

namespace generator {
namespace {

namespace fs = std::filesystem;
using testing::ByName;
using testing::FakeLoader;
using testing::Pkg;
using testing::RecordingGen;


// A stand-in formatter: the text unchanged, or a syntax error for "!!".
errors::Result<std::string> FakeFormat(std::string_view src) {
  // Tests put "!!" in a generator's opening text to choose which file fails to format.
  if (src.find("!!") != std::string_view::npos) return errors::Error("1:1: expected declaration");
  return std::string(src);
}

// A read failure comes back as its message in angle brackets, so a comparison fails and shows the
// reason.
std::string Slurp(const std::string& p) {
  auto r = ReadFile(p);
  return r.ok() ? *r : "<" + r.error().Message() + ">";
}

// A root context whose types are structs of package p, with an output directory named after the
// test. Tests change ctx in place, for example by setting Verify, and later runs on the same
// fixture see the change.
struct Fixture {
  std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
  std::unique_ptr<Context> ctx;
  std::string out;

  explicit Fixture(const std::string& name, std::vector<std::string> typeNames = {"A", "B"}) {
    out = testing::TempDir(name);
    // Must be set before NewContext, which asks the loader for its types at once and builds the
    // Order from them.
    loader->fill = [typeNames](types::Universe* u) {
      for (const auto& n : typeNames) u->Type({"p", n, ""})->Kind = types::Struct;
    };
    // The canonical name has to match a name system given here; otherwise the Order stays empty
    // and no generator is offered a type.
    auto c = NewContext(loader, {{"public", std::make_shared<ByName>()}}, "public");
    ctx = std::move(*c);
    // Takes the place of the file type NewContext registered: the same Go layout, but a formatter
    // that leaves text alone, so expected files can be written out literally. ConcurrentFormat
    // stays false, which keeps formatting on the thread that runs the generators.
    auto ft = std::make_shared<DefaultFileType>();
    ft->Format = FakeFormat;
    ft->Assemble = assembleGolangFile;
    ctx->FileTypes["golang"] = ft;
  }
  std::string File(const std::string& rel) { return Slurp(out + "/" + rel); }
};

// The Order follows the names the name system gives, across packages: Alpha of q comes before Mid
// and Zed of p. The function Mid takes its place among the types.
TEST(GeneratorNewContext, OrderInputsAndFileTypes) {
  auto loader = std::make_shared<FakeLoader>();
  loader->fill = [](types::Universe* u) {
    u->Type({"p", "Zed", ""});
    u->Type({"q", "Alpha", ""});
    u->Function({"p", "Mid", ""});
  };
  loader->inputs = {"p", "q"};
  auto c = NewContext(loader, {{"public", std::make_shared<ByName>()}}, "public");
  ASSERT_TRUE(c.ok());
  std::vector<std::string> names;
  for (auto* t : (*c)->Order) names.push_back(t->Name.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Mid", "Zed"}));
  EXPECT_EQ((*c)->Inputs, loader->inputs);
  EXPECT_EQ((*c)->FileTypes.size(), 1u);
  EXPECT_TRUE((*c)->FileTypes.count("golang"));
  EXPECT_FALSE((*c)->Verify);

  // The canonical name is compared exactly, so "Public" matches nothing. That is no error: the
  // name system is still registered and only the Order is empty.
  auto none = NewContext(loader, {{"public", std::make_shared<ByName>()}}, "Public");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE((*none)->Order.empty());
  EXPECT_EQ((*none)->Namers.size(), 1u);

  // A loader failure ends NewContext and its message is passed on unchanged.
  loader->findErr = errors::Error("unable to load p");
  auto failed = NewContext(loader, {}, "public");
  EXPECT_EQ(failed.error().Message(), "unable to load p");
}

// A file of package p with the header "// H\n".
File GoFile(const std::set<std::string>& imports, const std::string& body) {
  // Name and FileType stay empty, as the Go layout reads neither.
  File f;
  f.Header = "// H\n";
  f.PackageName = "p";
  f.Imports = imports;
  f.Body.Write(body);
  return f;
}

TEST(GeneratorAssemble, GoLayout) {
  struct Case {
    std::set<std::string> imports;
    std::string vars, consts, want;
  };
  const Case cases[] = {
      {{}, "", "", "// H\npackage p\n\nfunc F() {}\n"},
      {{"a \"x/a\"", "x/b", "we\"ird\\"}, "", "",
       "// H\npackage p\n\nimport (\n\ta \"x/a\"\n\twe\"ird\\\n\t\"x/b\"\n)\n\nfunc F() {}\n"},
      {{"x/\\q"}, "// v\nV = 1\n", "C = 2\n",
       "// H\npackage p\n\nimport (\n\t\"x/\\\\q\"\n)\n\nvar (\n// v\nV = 1\n)\n\n"
       "const (\nC = 2\n)\n\nfunc F() {}\n"},
  };
  for (const auto& c : cases) {
    File f = GoFile(c.imports, "func F() {}\n");
    // An empty text leaves its buffer empty, and the layout then omits the whole var or const
    // block.
    f.Vars.Write(c.vars);
    f.Consts.Write(c.consts);
    Buffer b;
    assembleGolangFile(&b, f);
    EXPECT_EQ(b.str(), c.want);
  }
}

// Runs goimports over src; nullopt when the tool is not installed.
std::optional<std::string> Goimports(const std::string& src) {
  std::string dir = testing::TempDir("goimports");
  std::ofstream(dir + "/in.go", std::ios::binary) << src;
  std::string cmd = "goimports " + dir + "/in.go 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output has been read to its end by now, so the tool cannot be stuck on a full pipe. The
  // shell exits with a nonzero status when the command is missing, and the tool does so when it
  // rejects the source; both end as nullopt.
  int rc = pclose(p);
  if (rc != 0) return std::nullopt;
  return out;
}

// The Go file type's formatter: unused imports go, used ones (named or not)
// stay, the block is sorted and grouped, and the layout is gofmt's. Each
// case is checked against goimports too, when it is installed.
TEST(GeneratorGolangFile, ImportFixing) {
  struct Case {
    std::set<std::string> imports;
    std::string body, want;
  };
  // In the first case the name unused has no use and goes, while the blank import stays without
  // one. Both names for fmt are used, so both lines stay, and the standard library group comes
  // before example.com/ex.
  const Case cases[] = {
      {{"unused \"strings\"", "fmt", "f2 \"fmt\"", "ex \"example.com/ex\"", "os", "_ \"embed\""},
       "func F() { fmt.Println(f2.Sprint(ex.X, os.Args)) }\n",
       "// H\npackage p\n\nimport (\n\t_ \"embed\"\n\t\"fmt\"\n\tf2 \"fmt\"\n\t\"os\"\n\n"
       "\tex \"example.com/ex\"\n)\n\nfunc F() { fmt.Println(f2.Sprint(ex.X, os.Args)) }\n"},
      // A field named like an import is no use of it.
      {{"strings", "bytes"}, "type T struct{ strings int }\n\nfunc F(t T) int { return t.strings }\n",
       "// H\npackage p\n\ntype T struct{ strings int }\n\nfunc F(t T) int { return t.strings }\n"},
      {{}, "func (in *T) DeepCopy() *T {\nif in == nil { return nil }\nout := new(T)\nreturn out\n}\n",
       "// H\npackage p\n\nfunc (in *T) DeepCopy() *T {\n\tif in == nil {\n\t\treturn nil\n\t}\n"
       "\tout := new(T)\n\treturn out\n}\n"},
  };
  auto ft = NewGolangFile();
  // One probe with a minimal source decides whether the tool is there. Without it the literal
  // expectations stand alone.
  const bool haveTool = Goimports("package p\n").has_value();
  for (const auto& c : cases) {
    File f = GoFile(c.imports, c.body);
    Buffer b;
    ft->Assemble(&b, f);
    auto got = ft->Format(b.str());
    ASSERT_TRUE(got.ok()) << got.error().Message();
    EXPECT_EQ(*got, c.want);
    // Once the probe has passed, a tool failure on this input becomes a mismatch instead of being
    // skipped.
    if (haveTool) EXPECT_EQ(*got, Goimports(b.str()).value_or("<goimports failed>"));
  }
  EXPECT_FALSE(ft->Format("package p\n\nfunc {\n").ok());
}

// Two generators naming the same file share its header, package clause and blocks. Each adds its
// own commented part to the var and const blocks, in generator order, and an import given by both
// appears once because imports are kept in a set.
TEST(GeneratorExecute, SharedFileLayout) {
  Fixture fx("shared");
  auto g1 = std::make_shared<RecordingGen>("gen1", "// init1\n");
  g1->filename = "out.go";
  g1->vars = {"V1 = 1"};
  g1->imports = {"a \"x/a\"", "b \"x/b\""};
  auto g2 = std::make_shared<RecordingGen>("gen2");
  g2->filename = "out.go";
  g2->vars = {"V2 = 2", "V3 = 3"};
  g2->consts = {"C = 1"};
  g2->imports = {"b \"x/b\""};
  // Only the second generator is narrowed to B, so the body has no "gen2 A" line, and the first
  // must still see both types.
  g2->filter = [](Context* c, const types::Type* t) { return t->Name.Name == "B"; };
  // An Error converts to true when it holds a failure, so ASSERT_FALSE demands success here and
  // below.
  ASSERT_FALSE(fx.ctx->ExecutePackages(fx.out, {Pkg("x/p", {g1, g2})}));
  EXPECT_EQ(fx.File("x/p/out.go"),
            "// header of x/p\npackage p\n\n"
            "import (\n\ta \"x/a\"\n\tb \"x/b\"\n)\n\n"
            "var (\n// Package-wide variables from generator \"gen1\".\nV1 = 1\n\n"
            "// Package-wide variables from generator \"gen2\".\nV2 = 2\nV3 = 3\n)\n\n"
            "const (\n// Package-wide consts from generator \"gen2\".\nC = 1\n)\n\n"
            "// init1\n// gen1 A\n// gen1 B\n// gen2 B\n");
  EXPECT_EQ(g1->seen, (std::vector<std::string>{"A", "B"}));
}

// The engine adds a generator's name systems to a copy of the context, so the root's map must not
// gain the key raw.
TEST(GeneratorExecute, NamersReachOnlyTheirGenerator) {
  Fixture fx("namers");
  auto g = std::make_shared<RecordingGen>("g");
  g->namers = namer::NameSystems{{"raw", std::make_shared<ByName>()}};
  ASSERT_FALSE(fx.ctx->ExecutePackage(fx.out, *Pkg("p", {g})));
  // Shows that the generator ran at all. The pointer is only compared with null, since the
  // contexts given to generators are local to the engine's run and gone by now.
  ASSERT_NE(g->lastContext, nullptr);
  EXPECT_EQ(fx.ctx->Namers.count("raw"), 0u);
}

// A package keeping the types of one path gets the same Order, in the same
// order, whether the engine reads it from its index or asks a filter.
TEST(GeneratorExecute, TypesOfPackageMatchesFilter) {
  auto loader = std::make_shared<FakeLoader>();
  loader->fill = [](types::Universe* u) {
    // The names are out of order, so the result shows the sorting of the Order. The paths x/a,
    // x/ab and x/a/b share a prefix, so a selection by prefix instead of by equality would let
    // extra types in.
    for (const char* n : {"Z", "B", "M", "A"}) {
      u->Type({"x/a", n, ""});
      u->Type({"x/ab", n, ""});
      u->Type({"x/a/b", n, ""});
    }
    u->Function({"x/a", "F", ""});
  };
  auto c = NewContext(loader, {{"public", std::make_shared<ByName>()}}, "public");
  ASSERT_TRUE(c.ok());
  Context& root = **c;
  auto ft = std::make_shared<DefaultFileType>();
  ft->Format = FakeFormat;
  ft->Assemble = assembleGolangFile;
  root.FileTypes["golang"] = ft;
  const std::string out = testing::TempDir("typesof");

  struct Case {
    std::string path;
    bool indexed;  // TypesOf, else an equivalent FilterFunc
  };
  // Besides paths with types, x/none has no entry in the index, and "" is a TypesOf that is set
  // but empty, which must not be taken for an unset one.
  const Case cases[] = {{"x/a", true}, {"x/a", false}, {"x/a/b", true}, {"x/none", true},
                        {"x/ab", false}, {"", true}};
  Packages pkgs;
  std::vector<std::shared_ptr<RecordingGen>> gens;
  int filterCalls = 0;
  for (const Case& k : cases) {
    auto g = std::make_shared<RecordingGen>("g");
    auto p = std::make_shared<DefaultPackage>();
    p->PackageName = "p";
    // Gives each package a directory of its own, o0, o1 and so on; the generators all write a file
    // of the same name.
    p->PackagePath = "o" + std::to_string(gens.size());
    p->GeneratorList = {g};
    if (k.indexed) {
      p->TypesOf = k.path;
    } else {
      p->FilterFunc = [&filterCalls, path = k.path](Context*, const types::Type* t) {
        filterCalls++;
        return t->Name.Package == path;
      };
    }
    gens.push_back(g);
    pkgs.push_back(p);
  }
  ASSERT_FALSE(root.ExecutePackages(out, pkgs));
  // Two cases use FilterFunc, and each asks once for each type of the Order. A higher count would
  // mean that the engine filtered the same types again.
  EXPECT_EQ(filterCalls, 2 * int(root.Order.size()));
  // Each package's types as the filter would keep them, from the root Order.
  for (size_t i = 0; i < std::size(cases); i++) {
    std::vector<std::string> want;
    for (types::Type* t : root.Order)
      if (t->Name.Package == cases[i].path) want.push_back(t->Name.Name);
    EXPECT_EQ(gens[i]->seen, want) << cases[i].path;
  }
  // The function F is sorted in among the types, so the index has to cover functions as well.
  EXPECT_EQ(gens[0]->seen, (std::vector<std::string>{"A", "B", "F", "M", "Z"}));
  // A path missing from the index must give an empty Order, not the unfiltered one.
  EXPECT_TRUE(gens[3]->seen.empty());

  // ExecutePackage alone has no index and asks Filter.
  auto g = std::make_shared<RecordingGen>("g");
  auto p = std::make_shared<DefaultPackage>();
  p->PackageName = "p";
  p->PackagePath = "alone";
  p->GeneratorList = {g};
  // With no index in place, DefaultPackage's own Filter compares each type's package with this
  // path.
  p->TypesOf = "x/a/b";
  ASSERT_FALSE(root.ExecutePackage(out, *p));
  EXPECT_EQ(g->seen, (std::vector<std::string>{"A", "B", "M", "Z"}));
}

// The directory is made before the package is asked for its generators, and files come only from
// generators, so an empty list leaves an empty directory.
TEST(GeneratorExecute, NoGeneratorsMakesDirectoryOnly) {
  Fixture fx("nogen");
  ASSERT_FALSE(fx.ctx->ExecutePackage(fx.out, *Pkg("a/b", {})));
  EXPECT_TRUE(fs::is_directory(fx.out + "/a/b"));
  EXPECT_TRUE(fs::is_empty(fx.out + "/a/b"));
}

TEST(GeneratorExecute, PackageStoppingErrors) {
  struct Case {
    std::function<void(RecordingGen*, RecordingGen*)> setup;
    std::string want;
  };
  // The cases fail at different stages. An empty or conflicting file type is caught while
  // generators are gathered into files. With proto both agree, so that check passes and the lookup
  // in the context's FileTypes fails later. In the last case the second generator fails after the
  // first has filled its body.
  const Case cases[] = {
      {[](RecordingGen* a, RecordingGen*) { a->fileType = ""; },
       "generator \"one\" must specify a file type"},
      {[](RecordingGen*, RecordingGen* b) { b->fileType = "other"; },
       "file \"f.go\" already has type \"golang\", but generator \"two\" wants to use type \"other\""},
      {[](RecordingGen* a, RecordingGen* b) {
         a->fileType = b->fileType = "proto";
       },
       "the file type \"proto\" registered for file \"f.go\" does not exist in the context"},
      {[](RecordingGen*, RecordingGen* b) {
         b->failOn = errors::Error("type B is bad");
         b->failType = "A";
       },
       "type B is bad"},
  };
  for (const auto& c : cases) {
    Fixture fx("stop");
    auto a = std::make_shared<RecordingGen>("one");
    auto b = std::make_shared<RecordingGen>("two");
    // Sharing one file is what lets the second case conflict over its type.
    a->filename = b->filename = "f.go";
    c.setup(a.get(), b.get());
    errors::Error err = fx.ctx->ExecutePackage(fx.out, *Pkg("p", {a, b}));
    EXPECT_EQ(err.Message(), c.want);
    // Bodies are gathered in memory until the package's last generator is done, so an error before
    // then leaves nothing on disk, not even the first generator's finished part.
    EXPECT_FALSE(fs::exists(fx.out + "/p/f.go")) << c.want;
  }
}

TEST(GeneratorExecute, GeneratorErrorStopsLaterTypes) {
  Fixture fx("stoptypes", {"A", "B", "C"});
  auto g = std::make_shared<RecordingGen>("g");
  g->failOn = errors::Error("boom");
  g->failType = "B";
  EXPECT_EQ(fx.ctx->ExecutePackage(fx.out, *Pkg("p", {g})).Message(), "boom");
  // B was offered to the generator and failed there; the engine returned at once, so C was never
  // offered.
  EXPECT_EQ(g->seen, (std::vector<std::string>{"A", "B"}));
}

TEST(GeneratorExecute, FailingPackagesAreCollected) {
  Fixture fx("collect");
  auto bad1 = std::make_shared<RecordingGen>("bad1");
  bad1->failOn = errors::Error("first failure");
  bad1->failType = "A";
  auto good = std::make_shared<RecordingGen>("good");
  // This package fails only when its file is formatted, unlike the first one, which fails inside
  // its generator.
  auto bad2 = std::make_shared<RecordingGen>("bad2", "!!");  // unformattable
  errors::Error err = fx.ctx->ExecutePackages(
      fx.out, {Pkg("one", {bad1}), Pkg("two", {good}), Pkg("three", {bad2})});
  const std::string path3 = fx.out + "/three/bad2.go";
  // Failures are listed in package order. A generator's error stands alone, while a file's error
  // comes under a line naming its package. The text ends in two newlines: one closes that
  // package's message, the other the list.
  EXPECT_EQ(err.Message(),
            "some packages had errors:\nfirst failure\nerrors in package \"three\":\n"
            "unable to format file \"" + path3 + "\" (1:1: expected declaration).\n\n");
  // The first package stopped before writing its file, yet the packages after it still ran.
  EXPECT_FALSE(fs::exists(fx.out + "/one/bad1.go"));
  EXPECT_EQ(fx.File("two/good.go"), "// header of two\npackage two\n\n// good A\n// good B\n");
  // The unformatted text stays on disk.
  EXPECT_EQ(fx.File("three/bad2.go"), "// header of three\npackage three\n\n!!// bad2 A\n// bad2 B\n");
}

TEST(GeneratorExecute, FormatFailureDoesNotStopOtherFiles) {
  Fixture fx("fmtfail");
  // The failing file comes first, so the good one is written only if the engine carries on. A
  // format failure belongs to its file, unlike a generator error, which ends the package.
  auto bad = std::make_shared<RecordingGen>("bad", "!!");
  auto good = std::make_shared<RecordingGen>("good");
  errors::Error err = fx.ctx->ExecutePackage(fx.out, *Pkg("p", {bad, good}));
  EXPECT_NE(err.Message().find("errors in package \"p\":\nunable to format file"), std::string::npos)
      << err.Message();
  EXPECT_EQ(fx.File("p/good.go"), "// header of p\npackage p\n\n// good A\n// good B\n");
}

TEST(GeneratorExecute, OutputStaysInsideOutputBase) {
  struct Case {
    std::string pkgPath, filename, want;
  };
  // Paths are cleaned before they are judged. From base/p, "../../x.go" lands beside the base and
  // is refused, and ".." gives the base itself, which is no place for a file. "a/../b" becomes b,
  // and "../b/f.go" from there is base/b/f.go, so climbing that ends inside is accepted.
  const Case cases[] = {
      {"../evil", "f.go", "package path \"../evil\" leads outside the output base \"%s\""},
      {"a/../../evil", "f.go", "package path \"a/../../evil\" leads outside the output base \"%s\""},
      {"p", "../../x.go", "file \"../../x.go\" of generator \"g\" leads outside the output base \"%s\""},
      {"p", "..", "file \"..\" of generator \"g\" leads outside the output base \"%s\""},
      {"/abs/p", "f.go", ""},  // joined below the base
      {"a/../b", "../b/f.go", ""},
  };
  for (const auto& c : cases) {
    Fixture fx("contain");
    // The base lies one level below the temporary directory, so a file that escaped would land
    // where the checks at the end of the loop can find it.
    std::string base = fx.out + "/base";
    auto g = std::make_shared<RecordingGen>("g");
    g->filename = c.filename;
    errors::Error err = fx.ctx->ExecutePackage(base, *Pkg(c.pkgPath, {g}));
    std::string want = c.want.empty() ? "" : fmt::Sprintf(c.want, base);
    EXPECT_EQ(err ? err.Message() : "", want) << c.pkgPath << " " << c.filename;
    EXPECT_FALSE(fs::exists(fx.out + "/evil"));
    EXPECT_FALSE(fs::exists(fx.out + "/x.go"));
  }
  // Relative bases: nothing may climb above ".".
  Fixture fx("contain-rel");
  // The joined path cleans to "../up" and the base to ".", a pair that needs its own rule because
  // "." is no textual prefix of the paths below it. The refusal comes before any directory is
  // made.
  auto g = std::make_shared<RecordingGen>("g");
  EXPECT_EQ(fx.ctx->ExecutePackage("./", *Pkg("../up", {g})).Message(),
            "package path \"../up\" leads outside the output base \"./\"");
}

// Progress traces come from execute.cc, so --vmodule=execute=2 selects them.
TEST(GeneratorExecute, TracesSelectedByVmodule) {
  jotter::InitFlags();
  // The setting holds for the whole process, so it is undone below.
  ASSERT_FALSE(flag::CommandLine().Set("vmodule", "execute=2"));
  Fixture fx("trace");
  auto g = std::make_shared<RecordingGen>("g");
  ::testing::internal::CaptureStderr();
  errors::Error err = fx.ctx->ExecutePackage(fx.out, *Pkg("p", {g}));
  // The second run checks the file that the first one wrote, which is why it can succeed.
  fx.ctx->Verify = true;
  errors::Error verr = fx.ctx->ExecutePackage(fx.out, *Pkg("p", {g}));
  std::string log = ::testing::internal::GetCapturedStderr();
  // Reset before the assertions, since a failing ASSERT leaves the test at once and would keep
  // tracing on for later tests.
  flag::CommandLine().Set("vmodule", "");
  ASSERT_FALSE(err);
  ASSERT_FALSE(verr);
  const std::string dir = fx.out + "/p";
  for (const std::string& want :
       {"] Processing package \"p\", disk location \"" + dir + "\"\n",
        "] Assembling file \"" + dir + "/g.go\"\n", "] Verifying file \"" + dir + "/g.go\"\n"}) {
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  }
  EXPECT_NE(log.find("execute.cc:"), std::string::npos);
}

// Compares a file placed on disk with what one generator yields for the fixture's types A and B. A
// test calls Put to set the existing text, or leaves the file missing, then runs Verify.
class VerifyTest : public ::testing::Test {
 protected:
  Fixture fx{"verify"};
  std::shared_ptr<RecordingGen> gen = std::make_shared<RecordingGen>("g");
  std::string expected = "// header of p\npackage p\n\n// g A\n// g B\n";

  // Verify mode stays on in the fixture's context after the call.
  errors::Error Verify() {
    fx.ctx->Verify = true;
    return fx.ctx->ExecutePackage(fx.out, *Pkg("p", {gen}));
  }
  // Makes the directory itself, as it runs before the engine has had a chance to.
  void Put(const std::string& text) {
    fs::create_directories(fx.out + "/p");
    std::ofstream(fx.out + "/p/g.go", std::ios::binary) << text;
  }
  // The message names the file by package name and file name, not by its place on disk, and both
  // pieces are quoted, so newlines in them show as escapes.
  static std::string Diff(const std::string& have, const std::string& want) {
    return "errors in package \"p\":\noutput for \"p/g.go\" differs; first existing/expected diff: \n  " +
           fmt::Quote(have) + "\n  " + fmt::Quote(want) + "\n";
  }
};

TEST_F(VerifyTest, Matches) {
  Put(expected);
  EXPECT_FALSE(Verify());
  EXPECT_EQ(fx.File("p/g.go"), expected);  // untouched
}

TEST_F(VerifyTest, Missing) {
  errors::Error err = Verify();
  // Both names appear: the short one from the verification and the full path from the failed open.
  EXPECT_EQ(err.Message(), "errors in package \"p\":\nunable to read file \"p/g.go\" for comparison: open " +
                               fx.out + "/p/g.go: no such file or directory\n");
  EXPECT_TRUE(fs::is_directory(fx.out + "/p"));  // made in verify mode too
  EXPECT_FALSE(fs::exists(fx.out + "/p/g.go"));
}

TEST_F(VerifyTest, Differences) {
  // Longer than the 100 bytes shown. In the last case the texts part right after the expected
  // text, at x against z, so the pieces are x with 99 z's and 100 z's.
  const std::string longTail(150, 'z');
  struct Case {
    std::string existing, bodyExtra, have, want;
  };
  const Case cases[] = {
      // A strict prefix of the expected text: the existing piece is empty.
      {expected.substr(0, 20), "", "", expected.substr(20)},
      // Expected is a prefix of the existing text.
      {expected + "tail", "", "tail", ""},
      // One changed byte; both pieces run to the end.
      {"// header of p\npackage q\n\n// g A\n// g B\n", "", "q\n\n// g A\n// g B\n",
       "p\n\n// g A\n// g B\n"},
      // Pieces are cut to 100 bytes.
      {expected + "x" + longTail, longTail, "x" + longTail.substr(0, 99), longTail.substr(0, 100)},
  };
  for (const auto& c : cases) {
    Put(c.existing);
    gen->OptionalBody = "";
    if (!c.bodyExtra.empty()) {
      // Appending to the body: the generator's Finalize is DefaultGen's, so
      // put the extra text after the types via a second generator.
      auto tail = std::make_shared<RecordingGen>("g", "");
      // Rejecting each type leaves this generator with its opening text alone. It bears the same
      // name as gen and so shares the file g.go, where its text follows gen's type lines.
      tail->filter = [](Context*, const types::Type*) { return false; };
      tail->OptionalBody = c.bodyExtra;
      fx.ctx->Verify = true;
      errors::Error err = fx.ctx->ExecutePackage(fx.out, *Pkg("p", {gen, tail}));
      EXPECT_EQ(err.Message(), Diff(c.have, c.want));
      continue;
    }
    EXPECT_EQ(Verify().Message(), Diff(c.have, c.want));
  }
}

// The file on disk holds good text, but the new text cannot be formatted, so the failure is
// reported and no comparison is made.
TEST_F(VerifyTest, FormatFailure) {
  Put(expected);
  gen->OptionalBody = "!!";
  EXPECT_EQ(Verify().Message(),
            "errors in package \"p\":\nunable to format the output for \"p/g.go\": 1:1: expected declaration\n");
}

TEST(GeneratorFileIO, AtomicWrite) {
  std::string dir = testing::TempDir("atomic");
  std::string p = dir + "/f.go";
  // The umask can be read only by setting it, so the old value is put back at once.
  mode_t old = umask(022);
  umask(old);
  ASSERT_FALSE(WriteFileAtomic(p, "first"));
  ASSERT_FALSE(WriteFileAtomic(p, "second, longer"));
  EXPECT_EQ(Slurp(p), "second, longer");
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  // With a umask of 022 this is 0644. The temporary file must end up with the mode an ordinary new
  // file would have, not a private one.
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~old);
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(dir)) entries += e.exists();
  EXPECT_EQ(entries, 1u);  // no temporary file left

  // An existing file is replaced whole; a missing directory is reported.
  EXPECT_EQ(WriteFileAtomic(dir + "/no/f.go", "x").Message(),
            "open " + dir + "/no/f.go: no such file or directory");
  // Through a link the linked file is replaced and the link stays.
  fs::create_directories(dir + "/real");
  std::ofstream(dir + "/real/t.go") << "old";
  // Renaming onto the link's own path would turn the link into a plain file and leave the old
  // target unchanged, so the write has to follow the link first.
  fs::create_symlink(dir + "/real/t.go", dir + "/link.go");
  ASSERT_FALSE(WriteFileAtomic(dir + "/link.go", "new"));
  EXPECT_TRUE(fs::is_symlink(dir + "/link.go"));
  EXPECT_EQ(Slurp(dir + "/real/t.go"), "new");
  fs::remove(dir + "/link.go");
  fs::remove_all(dir + "/real");
  // A read-only file is refused, as opening it for writing would be (root
  // may write anything).
  if (geteuid() != 0) {
    // A rename needs write permission on the directory only, so without a check of the file itself
    // this one would be replaced.
    std::ofstream(dir + "/ro.go") << "keep";
    fs::permissions(dir + "/ro.go", fs::perms::owner_read);
    EXPECT_EQ(WriteFileAtomic(dir + "/ro.go", "x").Message(),
              "open " + dir + "/ro.go: permission denied");
    EXPECT_EQ(Slurp(dir + "/ro.go"), "keep");
    fs::remove(dir + "/ro.go");
  }
  // A directory in the way: the rename fails and the temporary file goes.
  fs::create_directories(dir + "/d/sub");
  EXPECT_TRUE(WriteFileAtomic(dir + "/d/sub", "x"));
  // The one entry is the directory sub; a second would be a leftover temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/d"), fs::directory_iterator()), 1);
}

// A short write (here cut by a file size limit) is reported, and the
// target keeps its old content.
TEST(GeneratorFileIO, ShortWriteReported) {
  std::string dir = testing::TempDir("short");
  std::string p = dir + "/f.go";
  ASSERT_FALSE(WriteFileAtomic(p, "old"));
  // The size limit cannot be raised again by an ordinary process, so it is set in a child and the
  // test process keeps its own.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal kills the process; when it is ignored, the write fails with an error
    // that can be reported.
    signal(SIGXFSZ, SIG_IGN);
    // Ten bytes against the hundred written below, so the write fails partway.
    struct rlimit lim = {10, 10};
    setrlimit(RLIMIT_FSIZE, &lim);
    errors::Error err = WriteFileAtomic(p, std::string(100, 'x'));
    // Leaves without running the exit handlers or flushing the buffers copied from the parent. The
    // exit status carries the result of the comparison back.
    _exit(err.Message() == "write " + p + ": file too large" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit status to trust, so a normal exit is required first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Slurp(p), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(GeneratorFileIO, MkdirAll) {
  std::string dir = testing::TempDir("mkdir");
  EXPECT_FALSE(MkdirAll(dir + "/a/b/c"));
  EXPECT_TRUE(fs::is_directory(dir + "/a/b/c"));
  // Existing directories count as success, which lets packages share parents and runs be repeated.
  EXPECT_FALSE(MkdirAll(dir + "/a/b/c"));
  std::ofstream(dir + "/file") << "x";
  // The error names the path element that is in the way, not the full path asked for.
  EXPECT_EQ(MkdirAll(dir + "/file/x").Message(), "mkdir " + dir + "/file: not a directory");
}

// A NUL byte would cut the name short at the system call: refused.
TEST(GeneratorFileIO, NULInPath) {
  std::string dir = testing::TempDir("nul");
  // The NUL is added as a counted string, because a plain literal would end at it. The messages
  // below must carry the whole name, including the part after the NUL.
  const std::string bad = dir + "/a.go" + std::string(1, '\0') + "b";
  EXPECT_EQ(WriteFileAtomic(bad, "x").Message(), "open " + bad + ": invalid argument");
  EXPECT_EQ(ReadFile(bad).error().Message(), "open " + bad + ": invalid argument");
  EXPECT_EQ(MkdirAll(bad).Message(), "mkdir " + bad + ": invalid argument");
  // A name cut short would have left a file or directory called a.go here.
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace generator
