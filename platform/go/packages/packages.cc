#include "platform/go/packages/packages.h"

#include <sys/stat.h>

#include <climits>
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
  enum State { kWaiting, kRunning, kDone };
  Batch* batch = nullptr;
  size_t index = 0;
  std::string name;
  // Parallel phase: the file's place in the shared FileSet, reserved in
  // the batch's order, and the load made there.
  token::File* place = nullptr;
  int size = 0;
  State state = kWaiting;
  bool fit = false;  // the load landed on its place
  // Either phase.
  bool done = false;   // r holds the load to hand over
  bool taken = false;  // r was handed over
  FileResult r;
};

// The files of one package. Their places in the shared FileSet are
// reserved in order and each file is parsed on its own, at its place, in a
// FileSet of its own whose next base is that place; its line table is then
// copied to the place. A file whose load does not fit its place (its size
// changed, or line directives, whose table cannot be copied) turns the
// batch sequential from that file on: the rest are loaded one after
// another into the shared FileSet, in order, by whichever thread holds the
// batch (busy).
struct Prefetcher::Batch {
  enum Phase { kUnreserved, kReserving, kParallel, kSequential };
  std::vector<Slot> slots;  // never resized once filled
  Phase phase = kUnreserved;
  size_t next = 0;      // sequential: the first slot not loaded
  bool busy = false;    // sequential: a thread is loading slots
  bool queued = false;  // sequential: a worker task for the batch waits in the pool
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
    // A task that throws leaves its work to the consumer (each says how);
    // it must not leave the count behind.
    try {
      task();
    } catch (...) {
    }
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
    try {
      locate(e);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mu_);
      if (e->state == Located::kRunning) e->state = Located::kQueued;  // the consumer's to do
      changed_.notify_all();
    }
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
      b->slots.back().index = b->slots.size() - 1;
      b->slots.back().name = std::move(file);
      files_.emplace(b->slots.back().name, &b->slots.back());
    }
  };
  add(p.GoFiles);
  if (cfg_.tests) add(p.TestGoFiles);
  if (!b->slots.empty()) {
    submit([this, b] {
      std::unique_lock<std::mutex> lock(mu_);
      if (!stopping_ && b->phase == Batch::kUnreserved) reserve(b, lock);
    });
  }
  const std::string& from = cfg_.importDir.empty() ? p.Dir : cfg_.importDir;
  auto follow = [&](const std::vector<std::string>& imports) {
    for (const std::string& imp : imports) {
      // The checker knows "unsafe" itself, and "C" names no package.
      if (imp == "unsafe" || imp == "C") continue;
      if (cfg_.known && cfg_.known(imp)) continue;
      queueLocate(imp, from);
    }
  };
  follow(p.Imports);
  if (cfg_.tests) follow(p.TestImports);
}

// Reserves the places of b's files, in order, and queues their loads; b
// goes sequential when a file cannot be measured. Called with lock held on
// an unreserved batch; the lock is let go while the files are measured.
void Prefetcher::reserve(Batch* b, std::unique_lock<std::mutex>& lock) {
  b->phase = Batch::kReserving;
  lock.unlock();
  std::vector<int> sizes;
  sizes.reserve(b->slots.size());
  for (const Slot& s : b->slots) {
    struct stat st;
    if (::stat(s.name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX) break;
    sizes.push_back(int(st.st_size));
  }
  lock.lock();
  changed_.notify_all();
  if (sizes.size() < b->slots.size() || stopping_) {
    toSequential(b, 0);
    return;
  }
  for (Slot& s : b->slots) {
    s.size = sizes[s.index];
    s.place = cfg_.fset->AddFile(s.name, -1, s.size);
    if (!s.place || s.place->Base() - 2 > INT_MAX) {
      toSequential(b, 0);
      return;
    }
  }
  b->phase = Batch::kParallel;
  if (!cfg_.pool) return;
  for (Slot& s : b->slots) {
    Slot* sp = &s;
    submit([this, sp] {
      std::unique_lock<std::mutex> lock(mu_);
      if (!stopping_ && sp->batch->phase == Batch::kParallel && sp->state == Slot::kWaiting)
        loadAtPlace(sp, lock);
    });
  }
}

// Loads a waiting slot of a parallel batch at its place. Called with lock
// held; the lock is let go during the load.
void Prefetcher::loadAtPlace(Slot* s, std::unique_lock<std::mutex>& lock) {
  s->state = Slot::kRunning;
  lock.unlock();
  token::FileSet own;
  const token::Pos base = s->place->Base();
  if (base > 1) own.AddFile("", 1, int(base - 2));  // own.Base() is now base
  FileResult r;
  try {
    r = cfg_.load(&own, s->name);
  } catch (...) {
    lock.lock();
    s->state = Slot::kDone;  // unfit: the consumer loads it in turn
    changed_.notify_all();
    throw;
  }
  ast::File* f = r.parse.file.get();
  bool fit = bool(r.readError);  // a read error holds no position
  if (!fit && f && f->TokFile && f->TokFile->Base() == base && f->TokFile->Size() == s->size &&
      f->source.find("//line ") == std::string::npos &&
      f->source.find("/*line ") == std::string::npos) {
    std::vector<int> lines;
    int n = f->TokFile->LineCount();
    lines.reserve(size_t(n));
    for (int i = 1; i <= n; i++) lines.push_back(f->TokFile->LineStart(i));
    fit = s->place->SetLines(std::move(lines));
    if (fit) f->TokFile = s->place;
  }
  lock.lock();
  s->state = Slot::kDone;
  s->fit = fit;
  if (fit && s->batch->phase == Batch::kParallel) {
    s->r = std::move(r);
    s->done = true;
  }
  changed_.notify_all();
}

// Turns b sequential from slot i on: what was loaded at places from i on
// is dropped, and a worker loads the rest in order.
void Prefetcher::toSequential(Batch* b, size_t i) {
  b->phase = Batch::kSequential;
  b->next = i;
  for (size_t j = i; j < b->slots.size(); j++) {
    b->slots[j].done = false;
    b->slots[j].r = FileResult();
  }
  changed_.notify_all();
  if (b->next < b->slots.size() && !b->queued && cfg_.pool && !stopping_) {
    b->queued = true;
    submit([this, b] { runBatch(b); });
  }
}

// A worker's turn at a sequential batch: loads its slots in order unless
// another thread holds it.
void Prefetcher::runBatch(Batch* b) {
  std::unique_lock<std::mutex> lock(mu_);
  b->queued = false;
  if (stopping_ || b->busy) return;
  b->busy = true;
  while (b->next < b->slots.size() && !stopping_) {
    Slot& s = b->slots[b->next];
    lock.unlock();
    FileResult r;
    try {
      r = cfg_.load(cfg_.fset, s.name);
    } catch (...) {
      lock.lock();
      b->busy = false;  // the consumer loads the rest
      changed_.notify_all();
      throw;
    }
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
    switch (b->phase) {
      case Batch::kUnreserved:
        reserve(b, lock);
        continue;
      case Batch::kReserving:
        changed_.wait(lock);
        continue;
      case Batch::kParallel:
        if (s->state == Slot::kWaiting) {
          loadAtPlace(s, lock);
        } else if (s->state == Slot::kRunning) {
          changed_.wait(lock);
        } else if (!s->fit) {
          toSequential(b, s->index);
        }
        continue;
      case Batch::kSequential:
        break;
    }
    if (s->index < b->next) {
      // Passed over while taken out of order: loaded here, out of turn.
      s->taken = true;
      lock.unlock();
      return cfg_.load(cfg_.fset, filename);
    }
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
