// ExecutePackages with files formatted and written on workers: the same
// files, messages and traces for every worker count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "generator/default_package.h"
#include "generator/execute.h"
#include "generator/file_io.h"
#include "generator/testing_test.h"
#include "jotter/jotter.h"
#include "platform/flag/flag.h"
#include "platform/path/path.h"

namespace generator {
namespace {

namespace fs = std::filesystem;
using testing::FakeLoader;
using testing::Pkg;
using testing::RecordingGen;


std::unique_ptr<Context> NewTestContext(std::shared_ptr<FakeLoader> loader = nullptr) {
  return testing::ContextOver(std::move(loader));
}

// A generator that logs each type it is given.
class LoggingGen : public RecordingGen {
 public:
  using RecordingGen::RecordingGen;
  // Logged before the base class runs, so the trace shows when each type is generated relative to
  // the engine's messages about files.
  errors::Error GenerateType(Context* c, types::Type* t, Writer* w) override {
    jotter::Infof("%s sees %s", Name(), t->Name.Name);
    return RecordingGen::GenerateType(c, t, w);
  }
};

// Every package i: two generators sharing a file and one of its own; some
// fail to format, some fail to generate, one has a file of an unknown type
// after a file that is written. With concurrent, all but every fourth
// package may be generated on workers.
Packages ManyPackages(bool concurrent = false) {
  Packages pkgs;
  // The cases by number: own fails to format in 1, 6, 11, 16 and 21; b fails at type B in 3, 10
  // and 17; the unknown file type is in 12. With concurrent, packages 2, 6, 10, 14, 18 and 22 stay
  // off the workers, so package 10 both fails and runs in turn.
  for (int i = 0; i < 24; i++) {
    const std::string n = std::to_string(i);
    auto a = std::make_shared<LoggingGen>("a" + n);
    a->filename = "shared.go";
    // The variable below uses fmt and x but not strings, so the written import block is expected
    // to hold just those two.
    a->imports = {"fmt", "strings", "x \"os\""};
    a->vars = {"V" + n + " = fmt.Sprint(x.Args, " + n + ")"};
    auto b = std::make_shared<RecordingGen>("b" + n);
    b->filename = "shared.go";
    b->consts = {"C" + n + " = " + n};
    auto own = std::make_shared<RecordingGen>("own" + n);
    if (i % 5 == 1) own->vars = {"!! not Go"};
    if (i % 7 == 3) {
      b->failOn = errors::Error("generator b" + n + " failed");
      b->failType = "B";
    }
    if (i == 12) own->fileType = "nosuchtype";
    auto p = Pkg("out/p" + n, {a, b, own});
    if (concurrent && i % 4 != 2) p->ConcurrentFunc = [] { return true; };
    pkgs.push_back(p);
  }
  // A null entry ends the list, so each run must also get past one.
  pkgs.push_back(nullptr);
  return pkgs;
}

// What a run shows: its error, its traces (without their time and place
// prefixes) and every file below out, with out replaced by "OUT".
struct Outcome {
  std::string err, log;
  std::map<std::string, std::string> files;
};

// Run on error text, traces and file names alike, so that runs in different directories can be
// compared: with base "/t/a", "open /t/a/p0" becomes "open OUT/p0". base must not be empty, since
// an empty string is found at every position and the loop would not end.
std::string Unbased(std::string s, const std::string& base) {
  for (size_t i = 0; (i = s.find(base, i)) != std::string::npos;) s.replace(i, base.size(), "OUT");
  return s;
}

Outcome Execute(int workers, bool verify, const std::string& out, bool concurrent = false) {
  auto ctx = NewTestContext();
  ctx->Workers = workers;
  ctx->Verify = verify;
  jotter::InitFlags();
  // Raises the trace level for execute just for this run; it is cleared again after the capture,
  // so that later tests are not affected.
  EXPECT_FALSE(flag::CommandLine().Set("vmodule", "execute=2"));
  ::testing::internal::CaptureStderr();
  errors::Error err = ctx->ExecutePackages(out, ManyPackages(concurrent));
  std::string log = ::testing::internal::GetCapturedStderr();
  flag::CommandLine().Set("vmodule", "");
  Outcome r;
  r.err = Unbased(err.Message(), out);
  for (size_t i = 0; i < log.size();) {
    size_t end = log.find('\n', i);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(i, end - i);
    // The prefix up to the first "] " differs from run to run and is cut off; a line without one
    // is kept whole.
    size_t cut = line.find("] ");
    r.log += Unbased(cut == std::string::npos ? line : line.substr(cut + 2), out) + "\n";
    i = end + 1;
  }
  // Every regular file is collected, whatever its name, so a temporary file left behind would
  // change the count that ExpectSame compares.
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.is_regular_file()) {
      r.files[Unbased(e.path().string(), out)] = *ReadFile(e.path().string());
    }
  }
  return r;
}

// Equal counts, together with every wanted name being found, rule out extra files in got. The
// ASSERT ends only this helper, at the first missing name; the calling test goes on.
void ExpectSame(const Outcome& got, const Outcome& want, const std::string& what) {
  EXPECT_EQ(got.err, want.err) << what;
  EXPECT_EQ(got.log, want.log) << what;
  EXPECT_EQ(got.files.size(), want.files.size()) << what;
  for (const auto& [name, text] : want.files) {
    auto it = got.files.find(name);
    ASSERT_NE(it, got.files.end()) << what << ": " << name;
    EXPECT_EQ(it->second, text) << what << ": " << name;
  }
}

// The run with one worker is checked in detail first and then serves as the reference: the other
// runs need only equal it in error text, trace and files.
TEST(GeneratorParallel, SameFilesMessagesAndTracesForAnyWorkerCount) {
  const std::string out1 = testing::TempDir("par-one");
  const Outcome one = Execute(1, false, out1);
  // The single-worker run itself: package errors in package order, the
  // unformatted text written, the unknown file type ending its package.
  EXPECT_NE(one.err.find("some packages had errors:\n"), std::string::npos);
  // Compares positions in the joined message: p1 must come before p3, and p3 before p12. If the
  // left-hand text is missing, find gives npos, the largest size_t, and the check fails.
  EXPECT_LT(one.err.find("errors in package \"out/p1\":\nunable to format file "
                         "\"OUT/out/p1/own1.go\""),
            one.err.find("generator b3 failed"));
  EXPECT_LT(one.err.find("generator b3 failed"),
            one.err.find("the file type \"nosuchtype\" registered for file \"own12.go\""));
  EXPECT_NE(one.files.at("OUT/out/p1/own1.go").find("!! not Go"), std::string::npos);
  EXPECT_NE(one.files.at("OUT/out/p0/shared.go").find("import (\n\t\"fmt\"\n\tx \"os\"\n)"),
            std::string::npos);
  // A generator error leaves all files of its package unwritten, even shared.go, to which the
  // other generator had already contributed. In p12 the error comes later, at the file type, so
  // shared.go is there and only own12.go is missing.
  EXPECT_FALSE(one.files.count("OUT/out/p3/shared.go"));
  EXPECT_TRUE(one.files.count("OUT/out/p12/shared.go"));
  EXPECT_FALSE(one.files.count("OUT/out/p12/own12.go"));
  // These four checks pin the interleaving: the types of p0 are generated, its files assembled,
  // and only then does p1 start. Runs that generate several packages at once must still log in
  // this order.
  EXPECT_LT(one.log.find("Processing package \"p0\""), one.log.find("Assembling file \"OUT/out/p0/"));
  EXPECT_LT(one.log.find("Assembling file \"OUT/out/p0/own0.go\""),
            one.log.find("Processing package \"p1\""));

  EXPECT_LT(one.log.find("a0 sees C"), one.log.find("Assembling file \"OUT/out/p0/"));
  EXPECT_LT(one.log.find("Assembling file \"OUT/out/p0/own0.go\""), one.log.find("a1 sees A"));

  for (int workers : {4, 15}) {
    // The second pass adds generation on workers to formatting and writing there, against the same
    // reference.
    for (bool concurrent : {false, true}) {
      const std::string what =
          "workers " + std::to_string(workers) + (concurrent ? ", generated at once" : "");
      const std::string out = testing::TempDir("par-" + std::to_string(workers));
      ExpectSame(Execute(workers, false, out, concurrent), one, what);
    }
  }

  // Verification of the same tree, after edits, removals and nothing.
  std::ofstream(out1 + "/out/p0/shared.go", std::ios::app) << "// edited\n";
  fs::remove(out1 + "/out/p2/own2.go");
  // Verify jobs only read, so all three verifying runs can use the same altered tree. It gives
  // each kind of verify error once or more: a changed file in p0, a removed one in p2, and text
  // that cannot be formatted in p1.
  const Outcome verifyOne = Execute(1, true, out1);
  EXPECT_NE(verifyOne.err.find("output for \"p0/shared.go\" differs"), std::string::npos);
  EXPECT_NE(verifyOne.err.find("unable to read file \"p2/own2.go\" for comparison"),
            std::string::npos);
  EXPECT_NE(verifyOne.err.find("unable to format the output for \"p1/own1.go\""),
            std::string::npos);
  // The last package is still verified after the errors in earlier ones.
  EXPECT_NE(verifyOne.log.find("Verifying file \"OUT/out/p23/own23.go\""), std::string::npos);
  ExpectSame(Execute(8, true, out1), verifyOne, "verify, 8 workers");
  ExpectSame(Execute(8, true, out1, true), verifyOne, "verify, 8 workers, generated at once");
}

// A formatter records the threads it ran on.
struct ThreadLog {
  std::mutex mu;
  std::set<std::thread::id> ids;
  // The function holds a pointer to this log, so the log must outlive every job that formats with
  // it. The lock is needed because several workers may call it at once.
  DefaultFileType::FormatFunc Func() {
    return [this](std::string_view src) -> errors::Result<std::string> {
      std::lock_guard<std::mutex> l(mu);
      ids.insert(std::this_thread::get_id());
      return std::string(src);
    };
  }
};

// Tells the two cases apart by thread id: without ConcurrentFormat the calling thread must be the
// only one that formats, though writes may still go to workers; with it, the calling thread must
// not format at all.
TEST(GeneratorParallel, FormatLeavesTheCallingThreadOnlyWhenConcurrent) {
  for (bool concurrent : {false, true}) {
    ThreadLog threads;
    auto ctx = NewTestContext();
    ctx->Workers = 4;
    auto ft = std::make_shared<DefaultFileType>();
    ft->Format = threads.Func();
    ft->Assemble = assembleGolangFile;
    ft->ConcurrentFormat = concurrent;
    ctx->FileTypes["golang"] = ft;
    const std::string out = testing::TempDir("par-thread");
    Packages pkgs;
    for (int i = 0; i < 12; i++) {
      pkgs.push_back(Pkg("p" + std::to_string(i), {std::make_shared<RecordingGen>("g")}));
    }
    ASSERT_FALSE(ctx->ExecutePackages(out, pkgs));
    EXPECT_EQ(threads.ids.count(std::this_thread::get_id()), concurrent ? 0u : 1u) << concurrent;
    if (!concurrent) {
      EXPECT_EQ(threads.ids.size(), 1u);
    }
    // The formatter returns its input unchanged, so the file must hold the text exactly as
    // assembled.
    EXPECT_EQ(*ReadFile(out + "/p11/g.go"), "// header of p11\npackage p11\n\n// g A\n// g B\n// g C\n");
  }
}

// All 30 packages write p/g.go. FileJobs::Add waits for the queued write of a path before it
// submits the next one, so the file must end with the text of writer 29. Without that wait, two
// workers could rename their files into place in either order; the rounds repeat the race with
// other timing.
TEST(GeneratorParallel, LaterPackageWritingTheSamePathWins) {
  for (int round = 0; round < 3; round++) {
    auto ctx = NewTestContext();
    ctx->Workers = 6;
    const std::string out = testing::TempDir("par-same");
    Packages pkgs;
    for (int i = 0; i < 30; i++) {
      auto g = std::make_shared<RecordingGen>("g", "// writer " + std::to_string(i) + "\n");
      pkgs.push_back(Pkg("p", {g}));
    }
    ASSERT_FALSE(ctx->ExecutePackages(out, pkgs));
    EXPECT_EQ(*ReadFile(out + "/p/g.go"),
              "// header of p\npackage p\n\n// writer 29\n// g A\n// g B\n// g C\n");
    for (const auto& e : fs::directory_iterator(out + "/p")) {
      EXPECT_EQ(e.path().filename(), "g.go");  // no temporary file is left
    }
  }
}

// A loader that reads the file it is asked to add, as a source loader
// reads a package directory.
class ReadingLoader : public FakeLoader {
 public:
  std::string seen;
  // A failed read is kept as text in seen and not returned, so the load itself succeeds and the
  // test's comparison shows the message.
  errors::Error AddDirTo(std::string_view dir, types::Universe*) override {
    auto text = ReadFile(std::string(dir));
    seen = text.ok() ? *text : text.error().Message();
    return {};
  }
};

class AddDirGen : public RecordingGen {
 public:
  using RecordingGen::RecordingGen;
  std::string dir;
  // The load happens inside Init, while files of earlier packages may still be queued. With an
  // empty dir this is a plain RecordingGen.
  errors::Error Init(Context* c, Writer* w) override {
    if (!dir.empty()) {
      if (errors::Error err = c->AddDir(dir)) return err;
    }
    return RecordingGen::Init(c, w);
  }
};

TEST(GeneratorParallel, LoadingDuringGenerationSeesEarlierFiles) {
  auto loader = std::make_shared<ReadingLoader>();
  // The universe holds the single type A, which is why the expected file has one "// g A" line and
  // none for B or C.
  loader->fill = [](types::Universe* u) { u->Type({"p", "A", ""})->Kind = types::Struct; };
  auto ctx = NewTestContext(loader);
  ctx->Workers = 4;
  const std::string out = testing::TempDir("par-adddir");
  Packages pkgs;
  for (int i = 0; i < 8; i++) {
    pkgs.push_back(Pkg("p" + std::to_string(i), {std::make_shared<AddDirGen>("g")}));
  }
  auto reader = std::make_shared<AddDirGen>("r");
  // p7 comes right before q, so its file is the one most likely to be still in progress.
  // Context::AddDir waits for the queued files before it calls the loader; without that, seen
  // could hold an open error.
  reader->dir = out + "/p7/g.go";
  pkgs.push_back(Pkg("q", {reader}));
  ASSERT_FALSE(ctx->ExecutePackages(out, pkgs));
  EXPECT_EQ(loader->seen, "// header of p7\npackage p7\n\n// g A\n");
}

// A file type of its own, which reads a file when asked to write one.
class ReadingFileType : public FileType {
 public:
  std::string path, seen;
  // Both arguments are ignored; what matters is the state of path at the moment of the call.
  // VerifyFile does the same.
  errors::Error AssembleFile(File*, std::string_view) override {
    auto text = ReadFile(path);
    seen = text.ok() ? *text : text.error().Message();
    return {};
  }
  errors::Error VerifyFile(File* f, std::string_view p) override { return AssembleFile(f, p); }
};

// A file type that is not a DefaultFileType may read what earlier packages wrote, so their jobs
// must be finished before it is called. As above, the file of the package just before is the one
// read.
TEST(GeneratorParallel, OtherFileTypesRunAfterEarlierFiles) {
  auto ctx = NewTestContext();
  ctx->Workers = 4;
  const std::string out = testing::TempDir("par-filetype");
  auto reading = std::make_shared<ReadingFileType>();
  reading->path = out + "/p7/g.go";
  ctx->FileTypes["reading"] = reading;
  Packages pkgs;
  for (int i = 0; i < 8; i++) {
    pkgs.push_back(Pkg("p" + std::to_string(i), {std::make_shared<RecordingGen>("g")}));
  }
  auto r = std::make_shared<RecordingGen>("r");
  r->fileType = "reading";
  pkgs.push_back(Pkg("q", {r}));
  ASSERT_FALSE(ctx->ExecutePackages(out, pkgs));
  EXPECT_EQ(reading->seen, "// header of p7\npackage p7\n\n// g A\n// g B\n// g C\n");
}

// The exception is thrown on a worker, carried by the job's future and thrown again where the
// outcome is read, so it must leave ExecutePackages on the calling thread. Only one of the
// packages p0 to p9 has "p5" in its header.
TEST(GeneratorParallel, ThrowingFormatterReachesTheCaller) {
  auto ctx = NewTestContext();
  ctx->Workers = 3;
  auto ft = std::make_shared<DefaultFileType>();
  ft->Format = [](std::string_view src) -> errors::Result<std::string> {
    if (src.find("p5") != std::string_view::npos) throw std::runtime_error("formatter broke");
    return std::string(src);
  };
  ft->Assemble = assembleGolangFile;
  ft->ConcurrentFormat = true;
  ctx->FileTypes["golang"] = ft;
  const std::string out = testing::TempDir("par-throw");
  Packages pkgs;
  for (int i = 0; i < 10; i++) {
    pkgs.push_back(Pkg("p" + std::to_string(i), {std::make_shared<RecordingGen>("g")}));
  }
  EXPECT_THROW(ctx->ExecutePackages(out, pkgs), std::runtime_error);
  // The context runs again afterwards.
  ft->Format = nullptr;
  // The context shares ft, so clearing Format reaches it: texts now pass unformatted, and the same
  // packages run to the end, p9 included.
  EXPECT_FALSE(ctx->ExecutePackages(out, pkgs));
  EXPECT_TRUE(fs::exists(out + "/p9/g.go"));
}

}  // namespace
}  // namespace generator
