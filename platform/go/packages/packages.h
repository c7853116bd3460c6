// Package packages: locating and parsing Go packages ahead of a sequential
// loader, on a worker pool, so that the loader finds its work done.
//
//   packages::Config cfg;
//   cfg.context = &ctxt;  cfg.fset = &fset;  cfg.pool = &pool;
//   cfg.load = [](token::FileSet* fs, const std::string& name) { ... };
//   packages::Prefetcher pf(std::move(cfg));
//   pf.Hint("net/http", cwd);                       // start the walk
//   auto& bp = pf.Import("net/http", cwd, mode);    // as ctxt.Import(...)
//   for (auto& f : bp->GoFiles) {
//     packages::FileResult r = pf.Take(bp->Dir + "/" + f);  // as cfg.load(...)
//     ...
//   }
//
// From each hinted package the walk follows the imports (and, with tests,
// the test imports) of every package it locates, "unsafe" and "C" aside,
// locating each speculatively and parsing its GoFiles (and TestGoFiles). Whatever the consumer asks for is
// the result it would have computed itself: Import answers as
// Context::Import and Take as the load function. Work the consumer asks
// for that no worker has started is done on the consumer's thread at once;
// work a worker is doing is waited for. A speculative failure is only kept
// for the consumer to ask about; a file parsed ahead and never taken is
// dropped with the Prefetcher.
//
// Positions: the files of one package take increasing positions in the
// shared FileSet, in the order the package lists them, as in a sequential
// run that parses them in that order; files of different packages
// interleave in an order that depends on the scheduling. Their places are
// reserved in that order (by the sizes the files have when measured) and
// each file is parsed on its own into a FileSet that starts at its place;
// the load function must therefore add the file to the FileSet it is given
// and nothing else. A file that does not fit its place (it changed size, or
// has line directives, whose table is not copied) makes the rest of its
// package be parsed one after another into the shared FileSet. Taken out of
// order, files still come back as the load gives them.
#ifndef TWINFORGE_PLATFORM_GO_PACKAGES_PACKAGES_H_
#define TWINFORGE_PLATFORM_GO_PACKAGES_PACKAGES_H_

#include <any>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/go/build/build.h"
#include "platform/go/parser/parser.h"
#include "platform/go/token/token.h"
#include "platform/sync/pool.h"

namespace packages {

// One file read and parsed: the read error (and no tree) when it could not
// be read, else the parser's result; extra holds what else the load
// function computed from the tree.
struct FileResult {
  errors::Error readError;
  parser::ParseResult parse;
  std::any extra;
};

// Reads and parses the named file into fset, as the consumer itself does;
// called on worker threads and on the consumer's.
using LoadFunc = std::function<FileResult(token::FileSet* fset, const std::string& filename)>;

struct Config {
  const build::Context* context = nullptr;  // left unchanged while the Prefetcher lives
  token::FileSet* fset = nullptr;
  LoadFunc load;
  // The pool the walk runs on; null: nothing runs ahead and every call is
  // answered on the caller's thread. The consumer must not call from a task
  // of this pool.
  gosync::Pool* pool = nullptr;
  build::ImportMode mode = 0;  // the mode of the walk's imports
  // The source directory of every import the walk follows; empty: the
  // directory of the importing package.
  std::string importDir;
  bool tests = false;  // parse in-package test files too, and follow their imports
  // Import paths the consumer has loaded already: the walk neither locates
  // nor follows them. Called on the workers, so it may only read what does
  // not change while the Prefetcher lives. Null: nothing is known.
  std::function<bool(std::string_view importPath)> known;
};

class Prefetcher {
 public:
  explicit Prefetcher(Config cfg);
  // Drops work not yet started and waits for the rest.
  ~Prefetcher();
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // Starts the walk at the package path names from srcDir.
  void Hint(std::string_view path, std::string_view srcDir);
  // context->Import(path, srcDir, mode), computed once per argument triple.
  // The reference stays valid while the Prefetcher lives.
  const errors::Result<build::Package>& Import(std::string_view path, std::string_view srcDir,
                                               build::ImportMode mode);
  // The load of filename. A file parsed ahead is handed over once; asked
  // again, or never scheduled, it is loaded on the caller's thread.
  FileResult Take(const std::string& filename);

 private:
  struct Located;
  struct Batch;
  struct Slot;

  Located* entry(std::string_view path, std::string_view srcDir, build::ImportMode mode,
                 bool* fresh);
  void locate(Located* e);
  void expand(const build::Package& p);
  void queueLocate(std::string_view path, std::string_view srcDir);  // mu_ held
  void runBatch(Batch* b);
  void reserve(Batch* b, std::unique_lock<std::mutex>& lock);
  void loadAtPlace(Slot* s, std::unique_lock<std::mutex>& lock);
  void toSequential(Batch* b, size_t i);  // mu_ held
  void submit(std::function<void()> task);  // mu_ held

  Config cfg_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool stopping_ = false;
  int pending_ = 0;  // tasks submitted and not finished
  std::unordered_map<std::string, std::unique_ptr<Located>> located_;
  std::unordered_map<std::string, std::unique_ptr<Batch>> batches_;  // by package directory
  std::unordered_map<std::string, Slot*> files_;                     // by file name
};

}  // namespace packages

#endif  // TWINFORGE_PLATFORM_GO_PACKAGES_PACKAGES_H_
