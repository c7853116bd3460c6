// Test doubles for the engine: a loader over a hand-made universe and a
// generator that records its calls and writes a fixed body.
#ifndef TWINFORGE_GENERATOR_TESTING_TEST_H_
#define TWINFORGE_GENERATOR_TESTING_TEST_H_

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generator/default_generator.h"
#include "generator/default_package.h"
#include "generator/generator.h"
#include "platform/path/path.h"

namespace generator {
namespace testing {

// Names a type by its name, as a canonical system would.
class ByName : public namer::Namer {
 public:
  std::string Name(const types::Type* t) override { return t->Name.Name; }
  std::shared_ptr<namer::Namer> Fork() const override { return std::make_shared<ByName>(); }
};

// A loader whose universe is built by fill; AddDirTo adds a package of one
// struct type "T" to the universe, or fails for paths that begin with "bad".
class FakeLoader : public Loader {
 public:
  std::function<void(types::Universe*)> fill;
  std::vector<std::string> inputs;
  errors::Error findErr;

  errors::Result<types::Universe> FindTypes() override {
    if (findErr) return findErr;
    types::Universe u;
    if (fill) fill(&u);
    return u;
  }
  std::vector<std::string> FindPackages() override { return inputs; }
  errors::Error AddDirTo(std::string_view dir, types::Universe* u) override {
    if (dir.starts_with("bad")) return errors::Error("cannot find package " + std::string(dir));
    u->Type({std::string(dir), "T", ""})->Kind = types::Struct;
    return {};
  }
  errors::Result<types::Package*> AddDirectoryTo(std::string_view dir,
                                                types::Universe* u) override {
    if (errors::Error err = AddDirTo(dir, u)) return err;
    return u->Package(dir);
  }
};

// A generator of a configurable file that writes one line per type and
// fails where told.
class RecordingGen : public DefaultGen {
 public:
  using DefaultGen::DefaultGen;
  std::string fileType = "golang";
  std::string filename;  // empty: DefaultGen's
  std::vector<std::string> vars, consts, imports;
  std::function<bool(Context*, const types::Type*)> filter;
  std::optional<namer::NameSystems> namers;
  errors::Error failOn;  // returned by GenerateType for the type named failType
  std::string failType;
  std::vector<std::string> seen;  // names of the types given to GenerateType
  Context* lastContext = nullptr;

  std::string FileType() override { return fileType; }
  std::string Filename() override { return filename.empty() ? DefaultGen::Filename() : filename; }
  bool Filter(Context* c, const types::Type* t) override { return filter ? filter(c, t) : true; }
  std::optional<namer::NameSystems> Namers(Context*) override { return namers; }
  std::vector<std::string> PackageVars(Context*) override { return vars; }
  std::vector<std::string> PackageConsts(Context*) override { return consts; }
  std::vector<std::string> Imports(Context*) override { return imports; }
  errors::Error GenerateType(Context* c, types::Type* t, Writer* w) override {
    lastContext = c;
    seen.push_back(t->Name.Name);
    if (failOn && t->Name.Name == failType) return failOn;
    return w->Write("// " + OptionalName + " " + t->Name.Name + "\n");
  }
};

// The root context over loader (a FakeLoader by default) whose universe
// holds the struct types p.A, p.B and p.C unless the loader fills its own,
// ordered by ByName.
inline std::unique_ptr<Context> ContextOver(std::shared_ptr<FakeLoader> loader = nullptr) {
  if (!loader) loader = std::make_shared<FakeLoader>();
  if (!loader->fill) {
    loader->fill = [](types::Universe* u) {
      for (const char* n : {"A", "B", "C"}) u->Type({"p", n, ""})->Kind = types::Struct;
    };
  }
  auto c = NewContext(loader, {{"public", std::make_shared<ByName>()}}, "public");
  return std::move(*c);
}

// A fresh empty directory below the test temp directory.
inline std::string TempDir(const std::string& name) {
  const char* base = std::getenv("TEST_TMPDIR");
  std::filesystem::path p = std::filesystem::path(base ? base : ::testing::TempDir()) /
                            ("w2gen-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

// A package at path whose header names it, running gens.
inline std::shared_ptr<DefaultPackage> Pkg(const std::string& path,
                                           std::vector<std::shared_ptr<Generator>> gens) {
  auto p = std::make_shared<DefaultPackage>();
  p->PackageName = path::Base(path);
  p->PackagePath = path;
  p->HeaderText = "// header of " + path + "\n";
  p->GeneratorList = std::move(gens);
  return p;
}

}  // namespace testing
}  // namespace generator

#endif  // TWINFORGE_GENERATOR_TESTING_TEST_H_
