// The conversion behind the loader.
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "parser/convert.h"
#include "parser/internal.h"

namespace parser {

// A thread allocates from a heap of its own, which starts small; each page
// it grows by costs the conversion a fault on first touch, and the faults
// made it take twice as long as on the loader's thread, whose heap is
// mapped ahead. Once a load looks large, the converter grows its heap a
// step ahead of what it uses and gives the step back at once (the
// allocator keeps it); another thread has the kernel map those pages
// while the conversion goes on.
constexpr size_t kLargeAfter = 8;  // packages converted, then every kMapEvery
constexpr size_t kMapEvery = 8;
constexpr size_t kMapStep = size_t(4) << 20;  // twice what kMapEvery packages of 50 types take

struct Builder::pipeline::mapper {
  std::mutex mu;
  std::condition_variable ready;
  std::deque<std::pair<uintptr_t, uintptr_t>> spans;
  bool closing = false;
  std::thread thread;

  void run() {
    for (;;) {
      std::pair<uintptr_t, uintptr_t> span;
      {
        std::unique_lock<std::mutex> lock(mu);
        ready.wait(lock, [this] { return closing || !spans.empty(); });
        if (spans.empty()) return;
        span = spans.front();
        spans.pop_front();
      }
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
      // Where the kernel cannot, the pages fault as they would have.
      (void)madvise(reinterpret_cast<void*>(span.first), span.second - span.first,
                    MADV_POPULATE_WRITE);
#endif
    }
  }
  void close() {
    {
      std::lock_guard<std::mutex> lock(mu);
      closing = true;
      ready.notify_one();
    }
    if (thread.joinable()) thread.join();
  }
};

// On the converter's thread: the next step of its heap, for the mapper.
void Builder::pipeline::mapAhead() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  if (!mapper_) {
    mapper_ = std::make_unique<mapper>();
    try {
      mapper_->thread = std::thread([m = mapper_.get()] { m->run(); });
    } catch (const std::system_error&) {
      return;  // no thread: the pages fault as they would have
    }
  }
  void* step = std::malloc(kMapStep);
  if (!step) return;
  const uintptr_t page = 4096;
  uintptr_t from = (reinterpret_cast<uintptr_t>(step) + page - 1) & ~(page - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(step) + kMapStep) & ~(page - 1);
  std::free(step);
  std::lock_guard<std::mutex> lock(mapper_->mu);
  mapper_->spans.push_back({from, to});
  mapper_->ready.notify_one();
#endif
}

// The memo starts larger than a conversion in turn that is given no
// estimate: the number of packages to come is not known, and a small table
// would grow, and be copied, again and again while they come.
constexpr size_t kBehindKeys = size_t(1) << 14;

Builder::pipeline::pipeline(Builder* b) : conv_(b, &u_, kBehindKeys, true) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    failed_ = true;  // no thread: nothing is converted here
  }
}

Builder::pipeline::~pipeline() { (void)Finish(); }

void Builder::pipeline::Hand(checkedPackage p) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closing_ || failed_) return;
  queue_.push_back(std::move(p));
  ready_.notify_one();
}

bool Builder::pipeline::Finish() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closing_ = true;
    ready_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
  if (mapper_) mapper_->close();
  return !failed_;
}

// Converts what is handed over until told to finish, or until a package
// cannot be converted here as it would be in turn.
void Builder::pipeline::run() {
  for (;;) {
    checkedPackage p;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      p = std::move(queue_.front());
      queue_.pop_front();
    }
    bool ok = false;
    try {
      ok = !conv_.convertChecked(p) && !conv_.gaveUp && converted_.insert(p.path).second;
    } catch (...) {
      // Converted in turn, it fails again, on the caller's thread.
    }
    if (!ok) {
      std::lock_guard<std::mutex> lock(mu_);
      failed_ = true;
      queue_.clear();
      return;
    }
    const size_t n = converted_.size();
    if (n >= kLargeAfter && (n - kLargeAfter) % kMapEvery == 0) mapAhead();
  }
}

// A package is handed over once it is checked and requested; not while
// traces are on, which come in the order of the conversion in turn.
void Builder::handOver(const importPathString& pkgPath, gotypes::Package* pkg) {
  if (!pool_ || behindTaken_ || conversionTraced() || !handed_.insert(pkgPath).second) return;
  if (!behind_) behind_ = std::make_unique<pipeline>(this);
  behind_->Hand(checkedFor(pkgPath, pkg));
}

}  // namespace parser
