// Packages generated at once on workers: what can go wrong only then.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "generator/default_package.h"
#include "generator/execute.h"
#include "generator/file_io.h"
#include "generator/testing_test.h"
#include "jotter/jotter.h"

namespace generator {
namespace {

namespace fs = std::filesystem;
using testing::FakeLoader;
using testing::Pkg;
using testing::RecordingGen;

// Four workers; files as assembled, without a formatter.
std::unique_ptr<Context> NewTestContext(std::shared_ptr<FakeLoader> loader = nullptr) {
  auto c = testing::ContextOver(std::move(loader));
  c->Workers = 4;
  auto ft = std::make_shared<DefaultFileType>();
  ft->Assemble = assembleGolangFile;
  ft->ConcurrentFormat = true;
  c->FileTypes["golang"] = ft;
  return c;
}

// A generator that logs each type and, for the type named in act, does
// what act says on its way.
class ActingGen : public RecordingGen {
 public:
  using RecordingGen::RecordingGen;
  std::function<void(Context*)> act;
  std::string actOn = "B";
  errors::Error GenerateType(Context* c, types::Type* t, Writer* w) override {
    jotter::Infof("%s sees %s", Name(), t->Name.Name);
    if (act && t->Name.Name == actOn) act(c);
    return RecordingGen::GenerateType(c, t, w);
  }
};

// Packages p0..p(n-1), each of one ActingGen "g<i>", all concurrent.
Packages Concurrent(int n, std::vector<std::shared_ptr<ActingGen>>* gens) {
  Packages pkgs;
  for (int i = 0; i < n; i++) {
    auto g = std::make_shared<ActingGen>("g" + std::to_string(i));
    if (gens) gens->push_back(g);
    auto p = Pkg("p" + std::to_string(i), {g});
    p->ConcurrentFunc = [] { return true; };
    pkgs.push_back(p);
  }
  return pkgs;
}

// Runs f in a child process whose stderr goes to a file; gives what it
// wrote there, and expects it to end with status 255.
std::string StderrOfFatal(const std::string& dir, const std::function<void()>& f) {
  const std::string log = dir + "/stderr";
  EXPECT_EXIT(
      {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        f();
        _exit(0);
      },
      ::testing::ExitedWithCode(255), "");
  auto text = ReadFile(log);
  return text.ok() ? *text : "";
}

TEST(GeneratorConcurrent, FatalEndsTheRunAtItsPackagesTurn) {
  const std::string out = testing::TempDir("conc-fatal");
  const std::string log = StderrOfFatal(out, [&] {
    auto ctx = NewTestContext();
    std::vector<std::shared_ptr<ActingGen>> gens;
    Packages pkgs = Concurrent(16, &gens);
    gens[6]->act = [](Context*) { jotter::Fatalf("boom in p6"); };
    (void)ctx->ExecutePackages(out, pkgs);
  });
  // Everything the packages before it logged, in order; nothing after.
  const size_t last = log.find("g5 sees C");
  const size_t fatal = log.find("boom in p6");
  ASSERT_NE(last, std::string::npos) << log;
  ASSERT_NE(fatal, std::string::npos) << log;
  EXPECT_LT(log.find("g0 sees A"), last);
  EXPECT_LT(log.find("g6 sees B"), fatal);
  EXPECT_LT(last, fatal);
  EXPECT_EQ(log.find("g6 sees C"), std::string::npos) << log;
  EXPECT_EQ(log.find("g7 sees"), std::string::npos) << log;
}

TEST(GeneratorConcurrent, LoadingFromAConcurrentPackageIsFatal) {
  const std::string out = testing::TempDir("conc-load");
  const std::string log = StderrOfFatal(out, [&] {
    auto ctx = NewTestContext();
    std::vector<std::shared_ptr<ActingGen>> gens;
    Packages pkgs = Concurrent(4, &gens);
    gens[2]->act = [](Context* c) { (void)c->AddDir("extra/pkg"); };
    (void)ctx->ExecutePackages(out, pkgs);
  });
  EXPECT_NE(log.find("Cannot load package \"extra/pkg\" while packages are generated at once"),
            std::string::npos)
      << log;
  EXPECT_LT(log.find("g1 sees C"), log.find("Cannot load package"));
}

// A package that is not concurrent runs in its turn with no other at work:
// it may load packages, and what it loads is there for the packages after.
TEST(GeneratorConcurrent, OthersRunInTurnAndMayLoad) {
  auto loader = std::make_shared<FakeLoader>();
  auto ctx = NewTestContext(loader);
  std::vector<std::shared_ptr<ActingGen>> gens;
  Packages pkgs = Concurrent(12, &gens);
  auto loading = std::static_pointer_cast<DefaultPackage>(pkgs[5]);
  loading->ConcurrentFunc = nullptr;
  std::thread::id loadedOn;
  gens[5]->act = [&](Context* c) {
    loadedOn = std::this_thread::get_id();
    EXPECT_FALSE(c->AddDir("extra/pkg"));
  };
  bool seenLater = false;
  gens[9]->act = [&](Context* c) {
    const auto& pkgs = c->Universe->Packages();
    seenLater = pkgs.count("extra/pkg") && pkgs.at("extra/pkg")->Types.count("T");
  };
  const std::string out = testing::TempDir("conc-turn");
  ASSERT_FALSE(ctx->ExecutePackages(out, pkgs));
  EXPECT_EQ(loadedOn, std::this_thread::get_id());
  EXPECT_TRUE(seenLater);
  for (int i = 0; i < 12; i++) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(*ReadFile(out + "/p" + n + "/g" + n + ".go"),
              "// header of p" + n + "\npackage p" + n + "\n\n// g" + n + " A\n// g" + n +
                  " B\n// g" + n + " C\n");
  }
}

TEST(GeneratorConcurrent, ThrowingGeneratorReachesTheCaller) {
  auto ctx = NewTestContext();
  std::vector<std::shared_ptr<ActingGen>> gens;
  Packages pkgs = Concurrent(20, &gens);
  gens[3]->act = [](Context*) { throw std::runtime_error("generator broke"); };
  const std::string out = testing::TempDir("conc-throw");
  EXPECT_THROW(ctx->ExecutePackages(out, pkgs), std::runtime_error);
  EXPECT_TRUE(fs::exists(out + "/p2/g2.go"));
  // The context runs again afterwards.
  gens[3]->act = nullptr;
  EXPECT_FALSE(ctx->ExecutePackages(out, Concurrent(20, nullptr)));
  EXPECT_TRUE(fs::exists(out + "/p19/g19.go"));
}

// Each package's generators get name systems of their own.
TEST(GeneratorConcurrent, NameSystemsAreForkedPerPackage) {
  auto ctx = NewTestContext();
  std::vector<std::shared_ptr<ActingGen>> gens;
  Packages pkgs = Concurrent(8, &gens);
  std::vector<const namer::Namer*> seen(8);
  for (int i = 0; i < 8; i++) {
    gens[i]->act = [&seen, i](Context* c) { seen[i] = c->Namers.at("public").get(); };
  }
  const std::string out = testing::TempDir("conc-fork");
  ASSERT_FALSE(ctx->ExecutePackages(out, pkgs));
  const namer::Namer* root = ctx->Namers.at("public").get();
  for (int i = 0; i < 8; i++) EXPECT_NE(seen[i], root) << i;
}

}  // namespace
}  // namespace generator
