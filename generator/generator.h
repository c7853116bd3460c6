// Package generator: the contract between the generation engine and the
// generators that run on it, the generation context, and the engine that
// runs packages of generators and writes (or verifies) their Go files.
#ifndef TWINFORGE_GENERATOR_GENERATOR_H_
#define TWINFORGE_GENERATOR_GENERATOR_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "namer/namer.h"
#include "platform/errors/errors.h"
#include "types/types.h"

namespace generator {

class Context;
struct File;

// Where generated text goes. A write either takes all of p or fails.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual errors::Error Write(std::string_view p) = 0;
};

// A growable in-memory text buffer.
class Buffer : public Writer {
 public:
  errors::Error Write(std::string_view p) override {
    data_.append(p);
    return {};
  }
  const std::string& str() const { return data_; }
  bool empty() const { return data_.empty(); }
  size_t size() const { return data_.size(); }
  // Room for n bytes in all, made at once.
  void Reserve(size_t n) { data_.reserve(n); }
  // The text, leaving the buffer empty.
  std::string Take() {
    std::string s = std::move(data_);
    data_.clear();
    return s;
  }

 private:
  std::string data_;
};

// Produces the content of one output file (or of a share of one) for one
// output package. Concrete generators usually derive from DefaultGen.
class Generator {
 public:
  virtual ~Generator() = default;
  // The key of the file's handler in the context's FileTypes; not empty.
  virtual std::string FileType() = 0;
  // The file name inside the package's directory; generators of one
  // package that give the same name share one file.
  virtual std::string Filename() = 0;
  // Whether t stays in this generator's Order.
  virtual bool Filter(Context* c, const types::Type* t) = 0;
  // Called once after the last GenerateType.
  virtual errors::Error Finalize(Context* c, Writer* w) = 0;
  // Called once per type of the generator's Order, in order.
  virtual errors::Error GenerateType(Context* c, types::Type* t, Writer* w) = 0;
  // Import lines for the file.
  virtual std::vector<std::string> Imports(Context* c) = 0;
  // Called once before the first GenerateType.
  virtual errors::Error Init(Context* c, Writer* w) = 0;
  // The generator's name in messages and block comments.
  virtual std::string Name() = 0;
  // Extra name systems laid over the context's; none (not an empty map)
  // leaves the context as it is.
  virtual std::optional<namer::NameSystems> Namers(Context* c) = 0;
  // Lines of the file's const and var blocks.
  virtual std::vector<std::string> PackageConsts(Context* c) = 0;
  virtual std::vector<std::string> PackageVars(Context* c) = 0;
};

// One output package and the generators that fill it.
class Package {
 public:
  virtual ~Package() = default;
  // Whether t belongs to this output package's work.
  virtual bool Filter(Context* c, const types::Type* t) = 0;
  // The generators of the package, run in list order.
  virtual std::vector<std::shared_ptr<Generator>> Generators(Context* c) = 0;
  // Bytes written verbatim at the top of the named file.
  virtual std::string Header(std::string_view filename) = 0;
  // The name in the package clause.
  virtual std::string Name() = 0;
  // The output package path, below the output base.
  virtual std::string Path() = 0;
  // An import path when Filter keeps exactly the types declared in that
  // package and has no other effect: ExecutePackages then takes them from
  // an index of the root Order built once per run instead of calling Filter
  // for every type. None (the default): Filter is called for every type.
  virtual std::optional<std::string> TypesOfPackage() { return std::nullopt; }
  // Whether Generators and the generators it gives may run on a worker
  // thread beside those of other packages. They must then load no package
  // and change nothing the packages share: they get name systems of their
  // own, and what they log is written in package order, as when the
  // packages run one after another. The output is the same either way.
  // Asked once per run, when the package is next to start.
  virtual bool Concurrent() { return false; }
};

// The output packages, in execution order.
using Packages = std::vector<std::shared_ptr<Package>>;

// Assembles or verifies files of one kind.
class FileType {
 public:
  virtual ~FileType() = default;
  virtual errors::Error AssembleFile(File* f, std::string_view pathname) = 0;
  virtual errors::Error VerifyFile(File* f, std::string_view pathname) = 0;
};

// What a context needs of the source loader that built its universe.
class Loader {
 public:
  virtual ~Loader() = default;
  // Every user-requested package converted into a fresh universe.
  virtual errors::Result<types::Universe> FindTypes() = 0;
  // The import paths of the user-requested packages, sorted.
  virtual std::vector<std::string> FindPackages() = 0;
  // Loads dir as a user-requested package and converts it into u.
  virtual errors::Error AddDirTo(std::string_view dir, types::Universe* u) = 0;
  virtual errors::Result<types::Package*> AddDirectoryTo(std::string_view dir,
                                                        types::Universe* u) = 0;
};

using TypeFilter = std::function<bool(Context*, const types::Type*)>;

// What every generator sees. Copies are shallow: they share the universe,
// the file types and the loader.
class Context {
 public:
  namer::NameSystems Namers;
  std::shared_ptr<types::Universe> Universe;
  std::vector<std::string> Inputs;  // user-requested import paths, sorted
  std::vector<types::Type*> Order;  // the types to visit, in order
  std::map<std::string, std::shared_ptr<generator::FileType>, std::less<>> FileTypes;
  bool Verify = false;  // compare with the files on disk instead of writing
  // Threads that format and write (or verify) the files of ExecutePackages
  // while the packages after them are generated; 0: one per core. The
  // output is the same for every count.
  int Workers = 0;

  // Loads the package at path into the shared universe; Inputs and Order
  // stay as they are. The loader's error comes back unchanged. Not for the
  // generators of a Concurrent package: there it ends the run (FATAL).
  errors::Error AddDir(std::string_view path);
  errors::Result<types::Package*> AddDirectory(std::string_view path);

  // Runs every package in order; the others still run after one fails.
  errors::Error ExecutePackages(std::string_view outDir, const Packages& packages);
  errors::Error ExecutePackage(std::string_view outDir, Package& p);

  // A copy whose Order keeps the types for which f holds; f is given this
  // context.
  Context filteredBy(const TypeFilter& f);
  // This context with namers laid over its systems: none gives this very
  // context; otherwise *copy receives a copy with its own Namers map and is
  // returned.
  Context* addNameSystems(const std::optional<namer::NameSystems>& namers,
                          std::unique_ptr<Context>* copy);

 private:
  friend errors::Result<std::unique_ptr<Context>> NewContext(
      std::shared_ptr<Loader> b, const namer::NameSystems& nameSystems,
      std::string_view canonicalOrderName);
  errors::Error executeBody(Writer* w, Generator& g);
  // The files of a run still being formatted and written.
  class FileJobs;
  // ExecutePackage with the package's files handed to jobs; its outcome
  // is composed there once its files are done.
  void executePackage(std::string_view outDir, Package& p, FileJobs* jobs);
  // What the generators of one package made, before it is handed on.
  struct Generated;
  // Generation that stops at its first error; the files made before it
  // are in jobs.
  errors::Error generatePackage(std::string_view outDir, const std::string& pkgPath, Package& p,
                                FileJobs* jobs);
  // The first half of generatePackage: runs p's generators into *out,
  // touching neither the disk nor the jobs; gives their first error.
  errors::Error generateFiles(std::string_view outDir, const std::string& pkgPath, Package& p,
                              Generated* out);
  // The second half: makes the package's directory and hands its files
  // to jobs, or gives the error of the generation.
  errors::Error commitFiles(Generated& g, FileJobs* jobs);
  // Whether the packages may be generated on workers: there is more than
  // one and every name system forks. Gives the worker count, else 0.
  int concurrentWorkers(const Packages& packages) const;
  // ExecutePackages' loop with the Concurrent packages generated ahead on
  // workers and handed to jobs in order; the others run here in turn.
  void executeConcurrently(std::string_view outDir, const Packages& packages, int workers,
                           FileJobs* jobs);
  // A copy for a worker to run p on: its own forks of the name systems,
  // and loading barred.
  Context forWorker(Package& p) const;
  // Waits until the files handed to jobs_ are written.
  void awaitFiles();
  // The root context filtered by p's Filter, or by its index bucket.
  Context PackageContext(Package& p);
  // A copy of every field but Order, which is given.
  Context withOrder(std::vector<types::Type*> order) const;

  std::shared_ptr<Loader> builder_;
  // The file jobs of the running ExecutePackages, waited for before the
  // loader reads a directory; shared by the contexts handed to generators.
  std::shared_ptr<FileJobs> jobs_;
  // The root Order bucketed by package path, kept in order; set only while
  // ExecutePackages runs.
  const std::unordered_map<std::string_view, std::vector<types::Type*>>* byPackage_ = nullptr;
  // Set in the contexts of packages generated on workers.
  bool concurrent_ = false;
};

// The root context of a run: the loader's universe and inputs, the name
// systems, the "golang" file type, and Order sorted by the canonical name
// system (empty when no system bears that name).
errors::Result<std::unique_ptr<Context>> NewContext(std::shared_ptr<Loader> b,
                                                    const namer::NameSystems& nameSystems,
                                                    std::string_view canonicalOrderName);

}  // namespace generator

#endif  // TWINFORGE_GENERATOR_GENERATOR_H_
