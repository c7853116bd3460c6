/*
 * Checks that a loader asking the Prefetcher for packages and files gets what it would have
 * computed itself, whether or not workers ran ahead. A typical test hints a package, imports it to
 * learn its files and takes them, setting the answers against a direct Context::Import or Load
 * through text summaries. Reference loads go into a separate FileSet, so the shared one holds only
 * what the Prefetcher put there. The Prefetcher is a local of the test body and so dies before the
 * fixture's pool, context and FileSet, which its tasks use until its destructor has waited for
 * them.
 */
#include "platform/go/packages/packages.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/fmt/fmt.h"

namespace packages {
namespace {

// With SkipFuncBodies the parser passes over bodies by matching braces but still collects the
// comments inside, so comment counts cover whole files.
constexpr unsigned kMode = parser::ParseComments | parser::DeclarationErrors | parser::SkipFuncBodies;

build::Context TestContext() {
  build::Context c = build::Default();
  c.GOROOT = TF_GOROOT;
  c.CgoEnabled = false;
  c.AllowGoList = false;
  return c;
}

std::string ErrnoText(int e) {
  char buf[256];
  // This relies on the GNU strerror_r, which returns a char pointer that need not be buf; the
  // conversion to std::string copies the text before buf goes away.
  return strerror_r(e, buf, sizeof buf);
}

// A consumer's own read: one read of the whole file, Go-worded errors.
FileResult Load(token::FileSet* fset, const std::string& name) {
  FileResult r;
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    r.readError = errors::New(fmt::Sprintf("open %s: %s", name, ErrnoText(errno)));
    return r;
  }
  std::string src;
  char buf[1 << 16];
  for (;;) {
    // A directory opens read-only without error and fails only here, which is how d.go in the
    // fixture test gets a "read" error and not an "open" one.
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      src.append(buf, size_t(n));
      continue;
    }
    if (n < 0) r.readError = errors::New(fmt::Sprintf("read %s: %s", name, ErrnoText(errno)));
    break;
  }
  close(fd);
  // After a read error nothing is added to fset and the tree stays null; loadAtPlace counts such a
  // result as fitting its place because it holds no position.
  if (!r.readError) r.parse = parser::ParseFile(fset, name, std::move(src), kMode);
  return r;
}

std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "/";
}

// A summary of an Import result, for comparing two of them.
std::string Describe(const errors::Result<build::Package>& r) {
  std::string s = r.ok() ? "ok" : "error: " + r.error().Message();
  // An error does not rule out a package, so the fields are compared whenever there is a value.
  if (!r.has_value()) return s;
  const build::Package& p = r.value();
  s += "\n" + p.Dir + "\n" + p.Name + "\n" + p.ImportPath + "\n" + p.Root + "\n";
  for (const auto& f : p.GoFiles) s += f + " ";
  s += "\n";
  for (const auto& f : p.TestGoFiles) s += f + " ";
  s += "\n";
  for (const auto& i : p.Imports) s += i + " ";
  return s;
}

// Leaves out bases and positions, which differ between the shared FileSet and a reference one; a
// parse error and a partial tree can both appear in the text.
std::string DescribeFile(const FileResult& r) {
  if (r.readError) return "read error: " + r.readError.Message();
  std::string s = r.parse.Err() ? "parse error: " + r.parse.Err().Message() : "parsed";
  if (r.parse.file) {
    s += " " + r.parse.file->TokFile->Name() + " size " + std::to_string(r.parse.file->TokFile->Size());
    s += " decls " + std::to_string(r.parse.file->Decls.size());
    s += " comments " + std::to_string(r.parse.file->Comments.size());
  }
  return s;
}

// The closure of root as a consumer walks it: each import located from the
// importing package's directory, each package once by directory.
struct Walked {
  std::string path, srcDir;
  std::string dir;
  // Full names in GoFiles order, which is the order their positions must increase in.
  std::vector<std::string> files;
};

std::vector<Walked> WalkClosure(Prefetcher& pf, const build::Context& ctxt, const std::string& root,
                                const std::string& cwd, bool compare) {
  std::vector<Walked> out;
  std::set<std::string> seen, dirs;
  std::deque<std::pair<std::string, std::string>> queue{{root, cwd}};
  while (!queue.empty()) {
    // Copies the pair, since pop_front destroys the element it came from.
    auto [path, src] = queue.front();
    queue.pop_front();
    // The source directory is part of the key because the same path may resolve differently from
    // another directory.
    if (!seen.insert(path + "\n" + src).second) continue;
    // Path, importing directory and mode match those the walk uses when importDir is empty, so
    // this finds the walk's own record; another mode would make a separate entry.
    const auto& got = pf.Import(path, src, build::ImportComment);
    if (compare) EXPECT_EQ(Describe(got), Describe(ctxt.Import(path, src, build::ImportComment))) << path;
    if (!got.ok() || !dirs.insert(got->Dir).second) continue;
    Walked w{path, src, got->Dir, {}};
    // Take looks a file up by its exact name, so this must spell it as expand's path::Join does; a
    // different spelling would miss the parsed file and load it anew.
    for (const auto& f : got->GoFiles) w.files.push_back(got->Dir + "/" + f);
    out.push_back(w);
    for (const auto& imp : got->Imports) queue.emplace_back(imp, got->Dir);
  }
  return out;
}

// The parameter is the number of workers. With 0 the pool is null, expand schedules nothing, and
// Take goes straight to Load.
class PrefetcherTest : public ::testing::TestWithParam<int> {
 protected:
  // The pool of the parameter's size; none for 0.
  std::unique_ptr<gosync::Pool> pool =
      GetParam() > 0 ? std::make_unique<gosync::Pool>(GetParam()) : nullptr;
  build::Context ctxt = TestContext();
  token::FileSet fset;

  Config MakeConfig() {
    Config c;
    c.context = &ctxt;
    c.fset = &fset;
    c.load = Load;
    c.pool = pool.get();
    c.mode = build::ImportComment;
    return c;
  }
};

TEST_P(PrefetcherTest, ImportsAnswerAsTheContext) {
  Prefetcher pf(MakeConfig());
  const std::string cwd = Cwd();
  pf.Hint("net/http", cwd);
  auto walked = WalkClosure(pf, ctxt, "net/http", cwd, true);
  EXPECT_GT(walked.size(), 30u);
  struct Case {
    std::string path, srcDir;
    build::ImportMode mode;
  } cases[] = {
      {"no/such/package", cwd, build::ImportComment},
      {"fmt", cwd, build::FindOnly},
      {"fmt", cwd, 0},
      {"", cwd, build::ImportComment},
      {"a/../b", cwd, build::ImportComment},
      {"./no-such-dir", "/tmp", build::ImportComment},
      {std::string(TF_GOROOT) + "/src/unicode/utf8", "/", build::ImportComment},
      {"internal/cpu", std::string(TF_GOROOT) + "/src/os", build::ImportComment},
  };
  // Hint queues under the configured ImportComment mode, so the "fmt" cases with other modes get
  // entries of their own, computed on this thread and not expanded.
  for (const Case& c : cases) {
    pf.Hint(c.path, c.srcDir);
    const auto& first = pf.Import(c.path, c.srcDir, c.mode);
    EXPECT_EQ(Describe(first), Describe(ctxt.Import(c.path, c.srcDir, c.mode))) << c.path;
    // Memoised: the same record again.
    EXPECT_EQ(&first, &pf.Import(c.path, c.srcDir, c.mode)) << c.path;
  }
}

// Every file of the closure comes back as the consumer's own load gives it,
// and the files of a package take increasing positions in their order.
TEST_P(PrefetcherTest, TakeGivesTheLoadInPackageOrder) {
  Prefetcher pf(MakeConfig());
  const std::string cwd = Cwd();
  pf.Hint("net/http", cwd);
  auto walked = WalkClosure(pf, ctxt, "net/http", cwd, false);
  token::FileSet ref;
  size_t files = 0;
  for (const Walked& w : walked) {
    // Starts again for each package, because only files within one package have a fixed order;
    // packages interleave as the scheduling has it.
    token::Pos last = 0;
    for (const std::string& f : w.files) {
      FileResult got = pf.Take(f);
      ASSERT_TRUE(got.parse.file) << f;
      EXPECT_EQ(DescribeFile(got), DescribeFile(Load(&ref, f)));
      EXPECT_GT(got.parse.file->TokFile->Base(), last) << f;
      last = got.parse.file->TokFile->Base();
      files++;
    }
  }
  EXPECT_GT(files, 300u);
}

TEST_P(PrefetcherTest, FixtureFilesAndReadErrors) {
  // mkdtemp rewrites the X's in place, so this has to be a writable array.
  char tmpl[] = "/tmp/packages-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string dir = tmpl;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name) << text;
  };
  write("a.go", "package p\n\nimport \"fmt\"\n\n// A is a.\ntype A int\n\nvar _ = fmt.Sprint\n");
  write("b.go", "package p\n\nfunc B( {\n");
  write("c.go", "package p\n\ntype C struct{ X A }\n");
  ASSERT_EQ(mkdir((dir + "/d.go").c_str(), 0755), 0);  // a directory named like a file
  {
    Prefetcher pf(MakeConfig());
    pf.Hint(dir, "/");
    const auto& bp = pf.Import(dir, "/", build::ImportComment);
    ASSERT_TRUE(bp.ok()) << bp.error().Message();
    ASSERT_EQ(bp->GoFiles, (std::vector<std::string>{"a.go", "b.go", "c.go"}));
    token::FileSet ref;
    struct Case {
      std::string name;
      std::string want;  // a prefix of DescribeFile
    } cases[] = {
        {"a.go", "parsed"},
        {"b.go", "parse error: " + dir + "/b.go:3:9:"},
        {"c.go", "parsed"},
        {"a.go", "parsed"},  // taken again: loaded anew
        {"d.go", "read error: read " + dir + "/d.go: Is a directory"},
        {"e.go", "read error: open " + dir + "/e.go: No such file or directory"},
    };
    // Zero means a.go was not taken yet. The second Take loads it again at the end of the shared
    // FileSet, so its base must exceed the first.
    token::Pos firstA = 0;
    for (const Case& c : cases) {
      FileResult r = pf.Take(dir + "/" + c.name);
      std::string got = DescribeFile(r);
      EXPECT_EQ(got.substr(0, c.want.size()), c.want) << c.name;
      EXPECT_EQ(got, DescribeFile(Load(&ref, dir + "/" + c.name))) << c.name;
      if (c.name == "a.go" && r.parse.file) {
        if (firstA) {
          EXPECT_GT(r.parse.file->TokFile->Base(), firstA);
        } else {
          firstA = r.parse.file->TokFile->Base();
        }
      }
    }
  }
  std::string cmd = "rm -rf '" + dir + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
}

// Where each declaration and comment of a file is, through fset.
std::string Positions(const token::FileSet& fset, const FileResult& r) {
  // Resolved positions are file, line and column, so they compare across FileSets with different
  // bases and would expose a line table copied wrongly to a reserved place.
  std::string s;
  if (!r.parse.file) return s;
  for (const ast::Decl* d : r.parse.file->Decls) s += fset.PositionOf(d->Pos()).String() + " ";
  for (const ast::CommentGroup* g : r.parse.file->Comments)
    s += fset.PositionOf(g->End()).String() + " ";
  return s;
}

// Files that cannot be parsed at a reserved place (line directives) and
// files taken out of their order still come back as the load gives them,
// at the positions it gives them; taken in order, a package's files have
// increasing positions.
TEST_P(PrefetcherTest, LineDirectivesAndOrder) {
  char tmpl[] = "/tmp/packages-test-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  const std::string dir = tmpl;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name) << text;
  };
  write("a.go", "package p\n\n// A doc.\ntype A int\n");
  // The directives make b.go unfit for its place, so taking it turns the batch sequential from
  // index 1 on, while a.go at index 0 keeps its place.
  write("b.go", "package p\n\n//line gen.y:100\ntype B int\n\n/*line gen.y:7:3*/var V = 1\n");
  write("c.go", "package p\n\n// C doc.\n\ntype C int\n");
  write("d.go", "package p\n\nfunc (A) M() {}\n");
  // With workers, the second order takes d.go at its place before b.go turns the batch sequential,
  // then goes back to a.go; the third never takes b.go, so its batch stays parallel.
  const std::vector<std::vector<std::string>> orders = {
      {"a.go", "b.go", "c.go", "d.go"}, {"d.go", "b.go", "a.go", "c.go"}, {"c.go", "a.go"}};
  for (const auto& order : orders) {
    Prefetcher pf(MakeConfig());
    pf.Hint(dir, "/");
    ASSERT_TRUE(pf.Import(dir, "/", build::ImportComment).ok());
    token::FileSet ref;
    token::Pos last = 0;
    bool inOrder = order.front() == "a.go";
    for (const std::string& name : order) {
      FileResult got = pf.Take(dir + "/" + name);
      FileResult want = Load(&ref, dir + "/" + name);
      EXPECT_EQ(DescribeFile(got), DescribeFile(want)) << name;
      EXPECT_EQ(Positions(fset, got), Positions(ref, want)) << name;
      // The directive's relative name resolves against the file's directory. One without a column
      // yields a position without one, hence "gen.y:100" followed directly by the separating
      // space.
      if (name == "b.go") EXPECT_NE(Positions(fset, got).find("/gen.y:100 " + dir + "/gen.y:7:3"), std::string::npos) << Positions(fset, got);
      ASSERT_TRUE(got.parse.file && got.parse.file->TokFile) << name;
      // The tree must point at the shared FileSet's own file, not at the private one it was parsed
      // into; loadAtPlace swaps TokFile for this.
      EXPECT_EQ(fset.FileOf(got.parse.file->Package), got.parse.file->TokFile) << name;
      if (inOrder) EXPECT_GT(got.parse.file->TokFile->Base(), last) << name;
      last = got.parse.file->TokFile->Base();
    }
  }
  std::string cmd = "rm -rf '" + dir + "'";
  ASSERT_EQ(system(cmd.c_str()), 0);
}

// A load that throws on a worker is not lost: the consumer's own load of
// the file throws to it, as without workers, and nothing hangs.
TEST_P(PrefetcherTest, ThrowingLoadReachesTheConsumer) {
  Config cfg = MakeConfig();
  cfg.load = [](token::FileSet* fset, const std::string& name) {
    // On a worker this exception ends in the task's catch, so the throw the test expects has to
    // come from a load on the consumer's own thread.
    if (name.ends_with("/bufio/scan.go")) throw std::runtime_error("no");
    return Load(fset, name);
  };
  Prefetcher pf(std::move(cfg));
  const std::string cwd = Cwd();
  pf.Hint("bufio", cwd);
  const auto& bp = pf.Import("bufio", cwd, build::ImportComment);
  ASSERT_TRUE(bp.ok());
  ASSERT_EQ(bp->GoFiles, (std::vector<std::string>{"bufio.go", "scan.go"}));
  // The failure of scan.go, at index 1, must not cost the file listed before it.
  EXPECT_TRUE(pf.Take(bp->Dir + "/bufio.go").parse.file);
  EXPECT_THROW(pf.Take(bp->Dir + "/scan.go"), std::runtime_error);
}

// Work hinted and never asked for is dropped; the Prefetcher ends without
// waiting for a walk nobody needs.
TEST_P(PrefetcherTest, NeverTakenIsDropped) {
  const std::string cwd = Cwd();
  {
    Prefetcher pf(MakeConfig());
    pf.Hint("net/http", cwd);
  }
  {
    Prefetcher pf(MakeConfig());
    pf.Hint("net/http", cwd);
    const auto& bp = pf.Import("net/http", cwd, build::ImportComment);
    ASSERT_TRUE(bp.ok());
    // Taking the last file first must work without the earlier ones being loaded, since its place
    // is already reserved.
    FileResult r = pf.Take(bp->Dir + "/" + bp->GoFiles.back());
    EXPECT_TRUE(r.parse.file);
  }
}

// 0 answers on the calling thread alone, 1 sets the consumer against a single worker, and 8 adds
// contention among workers.
INSTANTIATE_TEST_SUITE_P(Workers, PrefetcherTest, ::testing::Values(0, 1, 8));

}  // namespace
}  // namespace packages
