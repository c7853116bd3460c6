#include "platform/go/packages/packages.h"

#include <optional>
#include <utility>

#include "platform/path/path.h"

namespace packages {

// One Import call, by its arguments.
struct Prefetcher::Located {
  enum State { kQueued, kRunning, kDone };
  std::string path, srcDir;
  build::ImportMode mode;
  State state = kQueued;
  std::optional<errors::Result<build::Package>> result;  // set once done
};

// One file of a batch.
struct Prefetcher::Slot {
  Batch* batch = nullptr;
  std::string name;
  bool done = false;   // r holds the load
  bool taken = false;  // r was handed over
  FileResult r;
};

// The files of one package, loaded one after another in their order by
// whichever thread holds the batch (busy).
struct Prefetcher::Batch {
  std::vector<Slot> slots;  // never resized once filled
  size_t next = 0;          // the first slot not loaded
  bool busy = false;        // a thread is loading slots
  bool queued = false;      // a worker task for the batch waits in the pool
};

Prefetcher::Prefetcher(Config cfg) : cfg_(std::move(cfg)) {}

Prefetcher::~Prefetcher() {
  std::unique_lock<std::mutex> lock(mu_);
  stopping_ = true;
  changed_.wait(lock, [this] { return pending_ == 0; });
}

void Prefetcher::submit(std::function<void()> task) {
  ++pending_;
  cfg_.pool->Submit([this, task = std::move(task)] {
    task();
    std::lock_guard<std::mutex> lock(mu_);
    --pending_;
    changed_.notify_all();
  });
}

Prefetcher::Located* Prefetcher::entry(std::string_view path, std::string_view srcDir,
                                       build::ImportMode mode, bool* fresh) {
  std::string key;
  key.reserve(path.size() + srcDir.size() + 16);
  key.append(path).push_back('\0');
  key.append(srcDir).push_back('\0');
  key += std::to_string(mode);
  auto [it, added] = located_.try_emplace(std::move(key));
  *fresh = added;
  if (added) {
    it->second = std::make_unique<Located>();
    it->second->path = std::string(path);
    it->second->srcDir = std::string(srcDir);
    it->second->mode = mode;
  }
  return it->second.get();
}

void Prefetcher::Hint(std::string_view path, std::string_view srcDir) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!cfg_.pool || stopping_) return;
  queueLocate(path, srcDir);
}

void Prefetcher::queueLocate(std::string_view path, std::string_view srcDir) {
  bool fresh;
  Located* e = entry(path, srcDir, cfg_.mode, &fresh);
  if (!fresh) return;
  submit([this, e] {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_ || e->state != Located::kQueued) return;
      e->state = Located::kRunning;
    }
    locate(e);
  });
}

// Runs the Import of e, which the caller has marked running.
void Prefetcher::locate(Located* e) {
  auto r = cfg_.context->Import(e->path, e->srcDir, e->mode);
  {
    std::lock_guard<std::mutex> lock(mu_);
    e->result.emplace(std::move(r));
    e->state = Located::kDone;
    changed_.notify_all();
  }
  // Done, e->result no longer changes.
  if (e->mode == cfg_.mode && e->result->ok()) expand(e->result->value());
}

// Schedules the files of p and the walk to its imports.
void Prefetcher::expand(const build::Package& p) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!cfg_.pool || stopping_) return;
  auto [it, added] = batches_.try_emplace(p.Dir);
  if (!added) return;
  it->second = std::make_unique<Batch>();
  Batch* b = it->second.get();
  size_t n = p.GoFiles.size() + (cfg_.tests ? p.TestGoFiles.size() : 0);
  b->slots.reserve(n);
  auto add = [&](const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      std::string file = path::Join(p.Dir, name);
      if (files_.count(file)) continue;
      b->slots.emplace_back();
      b->slots.back().batch = b;
      b->slots.back().name = std::move(file);
      files_.emplace(b->slots.back().name, &b->slots.back());
    }
  };
  add(p.GoFiles);
  if (cfg_.tests) add(p.TestGoFiles);
  if (!b->slots.empty()) {
    b->queued = true;
    submit([this, b] { runBatch(b); });
  }
  const std::string& from = cfg_.importDir.empty() ? p.Dir : cfg_.importDir;
  auto follow = [&](const std::vector<std::string>& imports) {
    for (const std::string& imp : imports) {
      // The checker knows "unsafe" itself, and "C" names no package.
      if (imp == "unsafe" || imp == "C") continue;
      queueLocate(imp, from);
    }
  };
  follow(p.Imports);
  if (cfg_.tests) follow(p.TestImports);
}

// A worker's turn at b: loads its slots in order unless another thread
// holds it.
void Prefetcher::runBatch(Batch* b) {
  std::unique_lock<std::mutex> lock(mu_);
  b->queued = false;
  if (stopping_ || b->busy) return;
  b->busy = true;
  while (b->next < b->slots.size() && !stopping_) {
    Slot& s = b->slots[b->next];
    lock.unlock();
    FileResult r = cfg_.load(cfg_.fset, s.name);
    lock.lock();
    s.r = std::move(r);
    s.done = true;
    b->next++;
    changed_.notify_all();
  }
  b->busy = false;
  changed_.notify_all();
}

const errors::Result<build::Package>& Prefetcher::Import(std::string_view path,
                                                         std::string_view srcDir,
                                                         build::ImportMode mode) {
  std::unique_lock<std::mutex> lock(mu_);
  bool fresh;
  Located* e = entry(path, srcDir, mode, &fresh);
  changed_.wait(lock, [e] { return e->state != Located::kRunning; });
  if (e->state == Located::kDone) return *e->result;
  e->state = Located::kRunning;  // not started by a worker: run it here
  lock.unlock();
  locate(e);
  return *e->result;
}

FileResult Prefetcher::Take(const std::string& filename) {
  std::unique_lock<std::mutex> lock(mu_);
  auto it = files_.find(filename);
  if (it == files_.end() || it->second->taken) {
    lock.unlock();
    return cfg_.load(cfg_.fset, filename);
  }
  Slot* s = it->second;
  Batch* b = s->batch;
  while (!s->done) {
    if (b->busy) {
      changed_.wait(lock);
      continue;
    }
    // No worker holds the batch: load up to s here, in order.
    b->busy = true;
    while (!s->done) {
      Slot& next = b->slots[b->next];
      lock.unlock();
      FileResult r = cfg_.load(cfg_.fset, next.name);
      lock.lock();
      next.r = std::move(r);
      next.done = true;
      b->next++;
    }
    b->busy = false;
    changed_.notify_all();
    if (b->next < b->slots.size() && !b->queued && cfg_.pool && !stopping_) {
      b->queued = true;
      submit([this, b] { runBatch(b); });
    }
  }
  s->taken = true;
  return std::move(s->r);
}

}  // namespace packages
