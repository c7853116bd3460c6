// Loading with threads ahead gives what loading in turn gives: the same
// universe, the same traces in the same order, the same messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "parser/fixture_test.h"
#include "parser/parse.h"
#include "platform/fmt/fmt.h"

namespace parser {
namespace {

void Lines(std::string* out, const char* what, const std::vector<std::string>& lines) {
  for (const auto& l : lines) *out += fmt::Sprintf("  %s %q\n", what, l);
}

void DumpType(std::string* out, const types::Type* t) {
  *out += fmt::Sprintf(" %s %s\n", t->Kind, t->String());
  Lines(out, "comment", t->CommentLines);
  Lines(out, "second", t->SecondClosestCommentLines);
  for (const types::Member& m : t->Members) {
    *out += fmt::Sprintf("  member %s %t %q\n", m.String(), m.Embedded, m.Tags);
    Lines(out, " comment", m.CommentLines);
  }
  for (const auto& [name, mt] : t->Methods) {
    *out += fmt::Sprintf("  method %s %s\n", name, mt->String());
    if (mt->Signature) Lines(out, " comment", mt->Signature->CommentLines);
  }
}

// Everything a universe holds, as text.
std::string Dump(const types::Universe& u) {
  std::string out;
  for (const auto& [path, p] : u.Packages()) {
    out += fmt::Sprintf("package %s %s %s\n", path, p->Name, p->SourcePath);
    Lines(&out, "doc", p->DocComments);
    Lines(&out, "comments", p->Comments);
    for (const auto& [name, imp] : p->Imports) out += "  import " + name + "\n";
    for (const auto& m : {&p->Types, &p->Functions, &p->Variables})
      for (const auto& [name, t] : *m) DumpType(&out, t);
  }
  return out;
}

struct Outcome {
  std::string errors;  // the loads' results, one line each
  std::string log;     // every trace, in order
  std::string universe;
  std::vector<std::string> requested;
};

class ParallelTest : public GopathFixture {
 protected:
  // Loads each path (a path ending in "/..." recursively) with the given
  // workers, tracing everything; with batch, all of them inside one
  // BeginLoads/EndLoads.
  Outcome Load(int workers, const std::vector<std::string>& paths, bool tests = false,
               bool batch = false) {
    Outcome r;
    auto b = New();
    b->Workers = workers;
    b->IncludeTestFiles = tests;
    SetVerbosity("6");
    testing::internal::CaptureStderr();
    if (batch) b->BeginLoads(paths);
    for (const std::string& p : paths) {
      errors::Error err = p.ends_with("/...") ? b->AddDirRecursive(p.substr(0, p.size() - 4))
                                              : b->AddDir(p);
      r.errors += p + ": " + (err ? err.Message() : "ok") + "\n";
    }
    if (batch) b->EndLoads();
    auto u = b->FindTypes();
    // The time and the thread of each trace differ from run to run.
    static const std::regex header(R"(^([IWEF])\d{4} [0-9:.]+ +\d+ )", std::regex::multiline);
    r.log = std::regex_replace(testing::internal::GetCapturedStderr(), header, "$1 ");
    SetVerbosity("0");
    if (u.ok()) r.universe = Dump(*u);
    else r.errors += "FindTypes: " + u.error().Message() + "\n";
    r.requested = b->FindPackages();
    return r;
  }

  void ExpectSameAsInTurn(const std::vector<std::string>& paths, bool tests = false) {
    Outcome want = Load(0, paths, tests);
    for (auto [workers, batch] : {std::pair{1, false}, {8, false}, {-1, false}, {0, true},
                                  {8, true}, {-1, true}}) {
      SCOPED_TRACE(testing::Message() << workers << (batch ? " workers, in one batch" : " workers"));
      Outcome got = Load(workers, paths, tests, batch);
      EXPECT_EQ(got.errors, want.errors);
      ExpectSameText("universes", got.universe, want.universe);
      EXPECT_EQ(got.requested, want.requested);
      ExpectSameText("traces", got.log, want.log);
    }
  }

  // Compared as a whole but reported by the first difference: a diff of
  // two large texts would take too long.
  static void ExpectSameText(const char* what, const std::string& got, const std::string& want) {
    if (got == want) return;
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
    size_t from = want.rfind('\n', i);
    from = from == std::string::npos ? 0 : from + 1;
    ADD_FAILURE() << what << " differ from:\n  in turn: " << want.substr(from, 200)
                  << "\n  ahead:   " << got.substr(from, 200);
  }
};

// Packages converted behind the loader, as they are checked, give the
// universe that converting them in turn gives. Traces are off: with them
// on, the conversion is done in turn.
class BehindTest : public ParallelTest {
 protected:
  struct Converted {
    std::string errors;
    std::string universe;
    bool behind = false;  // converted behind the loader
  };

  Converted Convert(int workers, const std::vector<std::string>& paths) {
    Converted r;
    auto b = New();
    b->Workers = workers;
    for (const std::string& p : paths) {
      errors::Error err = b->AddDir(p);
      r.errors += p + ": " + (err ? err.Message() : "ok") + "\n";
    }
    auto u = b->FindTypes();
    if (u.ok()) r.universe = Dump(*u);
    else r.errors += "FindTypes: " + u.error().Message() + "\n";
    r.behind = BuilderPeer::convertedBehind(*b);
    return r;
  }

  // Converted in turn and with workers: the same, and converted behind
  // the loader when behind is set, in turn otherwise.
  void ExpectSame(const std::vector<std::string>& paths, bool behind) {
    SCOPED_TRACE(paths.back());
    Converted want = Convert(0, paths);
    EXPECT_FALSE(want.behind);
    for (int workers : {1, 8, -1}) {
      SCOPED_TRACE(testing::Message() << workers << " workers");
      Converted got = Convert(workers, paths);
      EXPECT_EQ(got.errors, want.errors);
      ExpectSameText("universes", got.universe, want.universe);
      EXPECT_EQ(got.behind, behind);
    }
  }
};

// Named types over named types, interfaces embedding others (also of
// another package, and the predeclared error), methods, functions, aliases,
// arrays, channels and function types; packages requested in the order
// they import each other, and in the other order, where a package is
// requested only after it was checked as an import.
TEST_F(BehindTest, DeclaredTypesOfSeveralPackages) {
  WriteSrc({
      {"base/doc.go", "// Package base is the base.\n// +tag=x\npackage base\n\n// another group\n"},
      {"base/b.go", "package base\n\n// Iface doc.\ntype Iface interface {\n\tM() error\n\tOther\n}\n\n"
                    "type Other interface{ N() int }\n\ntype A B\ntype B C\n\n"
                    "// C doc.\ntype C struct {\n\t// X doc.\n\tX int `json:\"x\"`\n\tE error\n\tI Iface\n"
                    "\tF Fn\n\tR Arr\n\tH Ch\n}\n\ntype Fn func(int, ...string) (string, error)\n"
                    "type Arr [3]*C\ntype Ch chan<- map[string][]C\ntype Alias = C\n\n"
                    "func (C) String() string { return \"\" }\nfunc (*A) Set(v int) error { return nil }\n\n"
                    "// F doc.\nfunc F(c *C) Alias { return *c }\n\nvar V, W = 1, \"w\"\n"},
      {"mid/m.go", "package mid\n\nimport (\n\t\"base\"\n\t\"fmt\"\n\t\"net/url\"\n\t\"time\"\n)\n\n"
                   "type M struct {\n\tbase.C\n\tT time.Time\n\tU url.Values\n\tP *base.A\n"
                   "\tL []base.Iface\n\tS MI\n}\n\ntype MI interface {\n\tbase.Iface\n\tfmt.Stringer\n}\n"},
      {"top/t.go", "package top\n\nimport (\n\t\"base\"\n\t\"mid\"\n)\n\n"
                   "type T struct {\n\tM mid.M\n\tMs map[base.Alias]*mid.M\n\tNext *T\n}\n"},
  });
  ExpectSame({"base", "mid", "top"}, true);
  ExpectSame({"top", "mid", "base"}, true);
}

// Enough packages, in a chain, that the converter's heap is prepared.
TEST_F(BehindTest, LongChainOfPackages) {
  std::map<std::string, std::string> files;
  for (int p = 0; p < 40; p++) {
    std::string src = "package p" + std::to_string(p) + "\n\n";
    if (p > 0) src += "import prev \"p" + std::to_string(p - 1) + "\"\n\n";
    for (int t = 0; t < 20; t++) {
      src += "type T" + std::to_string(t) + " struct {\n\tA []*T" + std::to_string(t) + "\n";
      if (p > 0) src += "\tB map[string]prev.T" + std::to_string(t) + "\n";
      src += "}\n\n";
    }
    files["p" + std::to_string(p) + "/p.go"] = src;
  }
  WriteSrc(files);
  std::vector<std::string> paths;
  for (int p = 39; p >= 0; p--) paths.push_back("p" + std::to_string(p));
  ExpectSame(paths, true);
}

// Where converting behind the loader could differ from converting in
// turn, it is given up for the conversion in turn: generic types and their
// instances. Type errors (interfaces that embed each other, an undefined
// name) and a package not found leave what was checked to convert.
TEST_F(BehindTest, GivenUpWhereTheResultCouldDiffer) {
  WriteSrc({
      {"gen/g.go", "package gen\n\ntype List[T any] struct{ Items []T }\n\nvar L List[int]\n"},
      {"inst/i.go", "package inst\n\nimport \"gen\"\n\ntype I struct{ L gen.List[string] }\n"},
      {"cyc/c.go", "package cyc\n\ntype I interface{ J }\ntype J interface{ I }\n"},
      {"bad/b.go", "package bad\n\ntype B struct{ X undefined }\n"},
      {"plain/p.go", "package plain\n\ntype P struct{ X int }\n"},
  });
  ExpectSame({"plain", "gen"}, false);
  ExpectSame({"plain", "inst"}, false);
  ExpectSame({"plain", "cyc"}, true);
  ExpectSame({"plain", "bad"}, true);
  ExpectSame({"plain", "no/such/pkg"}, true);
}

// Traces turned on after the packages were handed over are written: the
// conversion is then done in turn.
TEST_F(BehindTest, TracesTurnedOnBeforeFindTypes) {
  WriteSrc({{"plain/p.go", "package plain\n\ntype P struct{ X int }\n"}});
  auto b = New();
  b->Workers = 8;
  ASSERT_FALSE(b->AddDir("plain"));
  SetVerbosity("5");
  testing::internal::CaptureStderr();
  auto u = b->FindTypes();
  std::string log = testing::internal::GetCapturedStderr();
  SetVerbosity("0");
  ASSERT_TRUE(u.ok());
  EXPECT_NE(log.find("findTypesIn plain"), std::string::npos) << log;
  EXPECT_FALSE(BuilderPeer::convertedBehind(*b));
  EXPECT_EQ(u->Package("plain")->Types.count("P"), 1u);
}

TEST_F(ParallelTest, FixtureWithErrorsAndCycles) {
  WriteSrc({
      {"app/a.go", "package app\n\nimport (\n\t\"lib\"\n\t\"lib/deep\"\n)\n\n"
                   "// Root is a root.\ntype Root struct {\n\t// L doc.\n\tL lib.T `json:\"l\"`\n"
                   "\tD deep.D\n}\n"},
      {"app/b.go", "package app\n\n// M is in the second file.\nfunc (Root) M() {}\n"},
      {"app/c.go", "package app\n\nfunc (*Root) N() int { return 0 }\n"},
      // Comments said to be in another file, on lines of its own comments.
      {"app/d.go", "package app\n\n//line a.go:7\n// Line says a.go.\ntype Moved int\n\n"
                   "/*line a.go:2:1*/// Q doc.\ntype Q struct{ F int }\n"},
      {"app/app_test.go", "package app\n\nimport \"testdep\"\n\nvar _ testdep.X\n"},
      {"testdep/x.go", "package testdep\n\ntype X int\n"},
      {"lib/t.go", "package lib\n\nimport \"fmt\"\n\n// T doc.\ntype T int\n\n"
                   "func (T) String() string { return fmt.Sprint(1) }\n"},
      {"lib/deep/d.go", "package deep\n\nimport \"strings\"\n\ntype D struct{ B strings.Builder }\n"},
      {"cyc/a/a.go", "package a\n\nimport \"cyc/b\"\n\ntype A struct{ B *b.B }\n"},
      {"cyc/b/b.go", "package b\n\nimport \"cyc/a\"\n\ntype B struct{ A *a.A }\n"},
      {"bad/parse/p.go", "package parse\n\nfunc F( {\n"},
      {"bad/types/t.go", "package types\n\nvar V undefined\n"},
      {"bad/imp/i.go", "package imp\n\nimport \"no/such/pkg\"\n\nvar _ = pkg.X\n"},
  });
  std::filesystem::create_directories(gopath_ + "/src/bad/unreadable/x.go");  // a directory
  ExpectSameAsInTurn({"app", "cyc/a", "bad/parse", "bad/types", "bad/imp", "no/such/dir",
                      "./gopath/src/lib", "bad/..."});
  ExpectSameAsInTurn({"app", "lib/..."}, true);
}

// Enough types and members that their comment lines are read in many
// shares: each share must find what reading them in turn finds.
TEST_F(ParallelTest, CommentLinesOfManyTypes) {
  std::map<std::string, std::string> files;
  for (int f = 0; f < 4; f++) {
    std::string src = "package many\n\n";
    for (int t = 0; t < 1500; t++) {
      std::string n = std::to_string(f) + "_" + std::to_string(t);
      if (t % 3 == 0) src += "// +tag=" + n + "\n\n";  // the second closest
      if (t % 2 == 0) src += "// T" + n + " doc,\n// two lines.\n";
      src += "type T" + n + " struct {\n";
      src += "\t// A of " + n + ".\n\tA int\n\tB string // after\n";
      if (t % 5 == 0) src += "\t/* C of " + n + " */\n";
      src += "\tC []T" + n + "\n}\n\n";
      if (t % 7 == 0) src += "// F" + n + " doc.\nfunc F" + n + "() {}\n\n";
    }
    files["many/f" + std::to_string(f) + ".go"] = src;
  }
  WriteSrc(files);
  ExpectSameAsInTurn({"many"});
}

// The closure of net/http, with one vendored import path and a recursive
// load, as users run it.
TEST_F(ParallelTest, NetHttpClosure) { ExpectSameAsInTurn({"net/http", "encoding/..."}); }

}  // namespace
}  // namespace parser
