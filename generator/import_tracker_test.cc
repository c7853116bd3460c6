/*
 * Checks which local name the import tracker gives each package path, and how those names reach
 * the import lines and the raw namer. The tests make types in a universe, pass them to a tracker
 * with AddType or through a raw namer, then read names, paths or lines back. Order matters, since
 * names are given out as packages arrive: an earlier path keeps the short name and a later rival
 * has to take a longer one. Where TF_GOROOT is defined, a last test has the Go compiler build a
 * package that uses the chosen names.
 */
#include "generator/import_tracker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "namer/namer.h"

namespace generator {
namespace {

// Types are handed out as raw pointers into this universe, so a Graph has to stay alive while a
// tracker or namer may still read them.
struct Graph {
  types::Universe u;
  types::Type* T(const std::string& pkg) {
    types::Type* t = u.Type({pkg, "T", ""});
    t->Kind = types::Struct;
    return t;
  }
};

// Adds the packages in order; returns the local name of each.
std::vector<std::string> NamesOf(const std::vector<std::string>& paths) {
  Graph g;
  auto tracker = NewImportTracker();
  std::vector<std::string> names;
  for (const auto& p : paths) {
    tracker->AddType(g.T(p));
    // Read straight after its own package is added, so each result depends on the earlier paths
    // alone.
    names.push_back(tracker->LocalNameOf(p));
  }
  return names;
}

TEST(GeneratorImportTracker, LocalNames) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> want;
  };
  // A name starts from the last path element and grows leftwards while it is taken or reserved. In
  // the second row x/core/api takes api, y/apps/api finds that taken and becomes appsapi, and
  // z/apps/api finds both taken and becomes zappsapi. Dots, dashes and underscores are dropped, so
  // y/d.e/f gives def.
  const Case cases[] = {
      {{"a/b_c", "a/x.y", "a/b-c/d.e/f", "v/api"}, {"bc", "xy", "f", "api"}},
      {{"x/core/api", "y/apps/api", "z/apps/api"}, {"api", "appsapi", "zappsapi"}},
      {{"a/b-c/d.e/f", "x/f", "y/d.e/f", "z/bc/de/f", "q/bc/de/f", "abcdef"},
       {"f", "xf", "def", "bcdef", "qbcdef", "abcdef"}},
      // Keywords, predeclared names and the names copy code declares are
      // passed over for a longer name.
      {{"a/go", "b/out", "c/in", "d/int", "e/clone", "f/outVal", "g/x", "h/init", "k/nil"},
       {"ago", "bout", "cin", "dint", "eclone", "foutVal", "gx", "hinit", "knil"}},
      {{"a/error", "b/len", "c/any", "d/key", "e/val", "f/i", "g/c", "h/type"},
       {"aerror", "blen", "cany", "dkey", "eval", "fi", "gc", "htype"}},
      // Not identifiers: lengthened, or made one when no run of elements is.
      {{"k/1x", "a/b+c", "m/", "/n", "a/\"q", "z/b\\c"}, {"k1x", "abc", "m", "n", "aq", "zbc"}},
      {{"go", "out", "1", "+", "go/go", "a/go"}, {"gopkg", "outpkg", "pkg1", "pkg", "gogo", "ago"}},
      {{"x/go", "go", "gopkg", "x/gopkg", "y/go"}, {"xgo", "gopkg", "gopkgpkg", "xgopkg", "ygo"}},
      {{"a.b/d", "a_b/d", "ab/d", "q/c"}, {"d", "abd", "abdpkg", "qc"}},
      // Letters beyond ASCII stay; other bytes (a symbol, invalid UTF-8)
      // are not identifier parts.
      {{"é/ü", "a/€", "b/x€y", "d/\xff"}, {"ü", "a", "bxy", "d"}},
  };
  // When the whole path is used up, pkg helps out: ab/d finds d and abd taken and becomes abdpkg,
  // the keyword go becomes gopkg, and 1 becomes pkg1 because an identifier can't begin with a
  // digit.
  for (const auto& c : cases) {
    EXPECT_EQ(NamesOf(c.paths), c.want) << ::testing::PrintToString(c.paths);
  }
}

TEST(GeneratorImportTracker, EveryNameIsUsableAndUnique) {
  // Many packages competing for a few trailing elements.
  Graph g;
  auto tracker = NewImportTracker();
  std::set<std::string> names;
  const char* tails[] = {"go", "out", "v1", "1", "x", "", "a.b", "a-b", "a_b"};
  for (int i = 0; i < 300; ++i) {
    // The first element follows from the second, so there are 81 distinct paths and the later
    // rounds add known ones again. For example, i = 13 gives out/x/out.
    std::string path = std::string(tails[i % 3]) + "/" + tails[i % 9] + "/" + tails[(i / 9) % 9];
    tracker->AddType(g.T(path));
    std::string name = tracker->LocalNameOf(path);
    EXPECT_TRUE(IsUsableLocalName(name)) << path << " -> " << name;
    EXPECT_EQ(tracker->PathOf(name), path);
    names.insert(name);
  }
  // Two paths sharing a name would make the set smaller than the list of lines, and a path renamed
  // when added again would make it larger.
  EXPECT_EQ(names.size(), tracker->ImportLines().size());
}

TEST(GeneratorImportTracker, ImportLines) {
  Graph g;
  auto tracker = NewImportTracker({g.T("b/x"), g.T("a/z")});
  tracker->AddType(g.T("B/y"));
  tracker->AddType(g.T("a/z"));
  tracker->AddType(g.u.Type({"", "int", ""}));
  // Like int above, the slice has an empty package. Neither gets an import line, although the
  // slice's name mentions b/x.
  types::Type* slice = g.u.Type({"", "[]b/x.T", ""});
  slice->Kind = types::Slice;
  tracker->AddType(slice);
  tracker->AddType(g.T("q/a\"b\\c\n"));
  // Lines are sorted by path in byte order, so B/y comes before a/z, and bx comes third although
  // its local name would sort first. Quotes, backslashes and line breaks are left out of the local
  // name but escaped in the path.
  EXPECT_EQ(tracker->ImportLines(),
            (std::vector<std::string>{"y \"B/y\"", "z \"a/z\"", "bx \"b/x\"",
                                      "qabc \"q/a\\\"b\\\\c\\n\""}));
  EXPECT_TRUE(NewImportTracker()->ImportLines().empty());
  // Looking up an unknown path gives an empty string, while an unknown name gives no value.
  EXPECT_EQ(tracker->LocalNameOf("c/d"), "");
  EXPECT_EQ(tracker->PathOf("w"), std::nullopt);
}

TEST(GeneratorImportTracker, BackslashIsWarnedAboutOnce) {
  Graph g;
  auto tracker = NewImportTracker();
  ::testing::internal::CaptureStderr();
  tracker->AddType(g.T("a/b\\c"));
  tracker->AddType(g.T("a/b\\c"));  // named once, so warned once
  tracker->AddType(g.T("a/plain"));
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(tracker->LocalNameOf("a/b\\c"), "abc");  // b\c is no identifier
  const std::string want =
      "] Warning: backslash used in import path 'a/b\\c', this is unsupported.\n";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  ASSERT_EQ(log.rfind('W', 0), 0u) << log;  // a WARNING record
  EXPECT_NE(log.find(" import_tracker.cc:"), std::string::npos) << log;
  EXPECT_NE(log.find(want), std::string::npos) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;  // one record, one line break
}

TEST(GeneratorImportTracker, RawNamerNamesInFirstMetOrder) {
  Graph g;
  auto tracker = NewImportTracker();
  // The namer's own package is written without a qualifier but still claims api in the tracker,
  // which is why repo/apps/api has to become appsapi.
  auto raw = namer::NewRawNamer("repo/core/api", tracker);
  EXPECT_EQ(raw->Name(g.T("repo/core/api")), "T");
  EXPECT_EQ(raw->Name(g.T("repo/apps/api")), "appsapi.T");
  EXPECT_EQ(raw->Name(g.T("x/out")), "xout.T");
  EXPECT_EQ(tracker->LocalNameOf("repo/core/api"), "api");

  // Within one type the packages are met as the text reads: a map's key
  // before its element.
  auto fresh = NewImportTracker();
  auto raw2 = namer::NewRawNamer("gen", fresh);
  types::Type* m = g.u.Type({"", "map[x/core/api.T]y/apps/api.T", ""});
  m->Kind = types::Map;
  // Were the element named first, it would take api and the key would become coreapi.
  m->Key = g.T("x/core/api");
  m->Elem = g.T("y/apps/api");
  EXPECT_EQ(raw2->Name(m), "map[api.T]appsapi.T");
}

#ifdef TF_GOROOT
// Writes a package importing the tracker's lines next to the declarations
// that copy code makes, and has the Go compiler check it.
TEST(GeneratorImportTracker, NamesCompileWithGo) {
  const std::vector<std::string> paths = {
      "x/go", "y/go", "goto", "out", "m/in", "a/b_c", "a/x.y", "k/1x", "t/int",
      "u/init", "w/clone", "e/b-c/d.e/f", "z/f", "p-q/v2", "r/v2", "o/outVal",
      "s/len", "h/type", "n/nil", "v/true",
  };
  namespace fs = std::filesystem;
  fs::path root = fs::path(TF_BINARY_DIR) / "generator_import_tracker_gopath";
  // Clears what an earlier run left, so stale packages can't affect the build.
  fs::remove_all(root);
  Graph g;
  auto tracker = NewImportTracker();
  std::string uses;
  for (const auto& p : paths) {
    fs::create_directories(root / "src" / p);
    // The package clause matches none of the paths, so the uses below compile only through the
    // local name written in the import line.
    std::ofstream(root / "src" / p / "t.go") << "package whatever\n\ntype T struct{ A int }\n";
    tracker->AddType(g.T(p));
    // Go rejects unused imports, so each package needs one use.
    uses += "\tvar _ = " + tracker->LocalNameOf(p) + ".T{}\n";
  }
  std::string src = "package gen\n\nimport (\n";
  for (const auto& line : tracker->ImportLines()) src += "\t" + line + "\n";
  // The parameters and variables take names that a package might otherwise get. If m/in were
  // imported as in, in.T{} would refer to the parameter and fail to compile. The return statement
  // reads the locals because Go rejects unused ones too.
  src += ")\n\nfunc DeepCopyGen(in, out *int, m map[int]int) (clone int) {\n"
         "\tvar outVal int\n\tx := 1\n\tc := 2\n\tfor i := range m { _ = i }\n"
         "\tfor key, val := range m { _, _ = key, val }\n" + uses +
         "\treturn outVal + x + c + len(m) + *in + *out\n}\n";
  fs::create_directories(root / "src" / "gen");
  std::ofstream(root / "src" / "gen" / "gen.go") << src;
  // With modules off, gen and its imports are found under root/src. The build cache lies outside
  // root, so clearing root keeps it for the next run.
  std::string cmd = "cd " + root.string() + " && env GOPATH=" + root.string() +
                    " GO111MODULE=off GOFLAGS= GOPROXY=off GOCACHE=" +
                    (fs::path(TF_BINARY_DIR) / "gocache").string() + " " TF_GOROOT
                    "/bin/go build gen > build.log 2>&1";
  int rc = std::system(cmd.c_str());
  std::ifstream log(root / "build.log");
  std::string out((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rc, 0) << out << "\n" << src;
}
#endif

}  // namespace
}  // namespace generator
