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
