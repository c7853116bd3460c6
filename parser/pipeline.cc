// The conversion behind the loader.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "parser/convert.h"
#include "parser/internal.h"

namespace parser {

// The memo starts at the size of a large load: it would otherwise grow,
// and be copied, again and again while the packages come.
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
  return !failed_;
}

namespace {

// A thread allocates from a heap of its own, which starts small; each page
// it grows by costs the conversion a fault on first touch, and the faults
// made it take twice as long as on the loader's thread, whose heap is
// mapped ahead. Once a load looks large, the heap is grown by what a large
// conversion takes (parts below the allocator's own mapping threshold),
// given back at once, and mapped by another thread while the conversion
// goes on; the allocator keeps what was given back.
constexpr size_t kLargeAfter = 16;  // packages converted
constexpr size_t kHeapPart = size_t(16) << 20;
constexpr int kHeapParts = 2;

void prepareHeap() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  void* parts[kHeapParts] = {};
  for (void*& part : parts) part = std::malloc(kHeapPart);
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;
  for (void* part : parts) {
    if (!part) continue;
    const uintptr_t page = 4096;
    uintptr_t from = (reinterpret_cast<uintptr_t>(part) + page - 1) & ~(page - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(part) + kHeapPart) & ~(page - 1);
    spans.push_back({from, to});
  }
  for (void* part : parts) std::free(part);
  try {
    std::thread([spans] {
      // In steps, since a step holds the address space's lock.
      constexpr uintptr_t kStep = uintptr_t(256) << 10;
      for (auto [from, to] : spans)
        for (uintptr_t at = from; at < to; at += kStep)
          (void)madvise(reinterpret_cast<void*>(at), std::min(kStep, to - at), MADV_POPULATE_WRITE);
    }).detach();
  } catch (const std::system_error&) {
  }
#endif
}

}  // namespace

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
    if (converted_.size() == kLargeAfter) prepareHeap();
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
