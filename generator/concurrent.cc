// Packages generated at once: the Concurrent packages of a run are
// generated ahead on workers, each into its own hand-over, while this
// thread takes the hand-overs in package order, writes out what each
// logged and hands its files to the jobs. The disk, the jobs and the log
// see the packages in the order they would see them one after another.
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/file_jobs.h"
#include "generator/generated.h"
#include "jotter/capture.h"
#include "platform/sync/pool.h"

namespace generator {

int Context::concurrentWorkers(const Packages& packages) const {
  const int workers = Workers > 0 ? Workers : gosync::Cores();
  if (workers < 2) return 0;
  size_t n = 0;
  for (const auto& p : packages) n += p ? 1 : 0;
  if (n < 2) return 0;
  for (const auto& [name, nm] : Namers) {
    if (nm && !nm->Fork()) return 0;
  }
  return workers;
}

Context Context::forWorker(Package& p) const {
  // A package taken from the index needs no copy of the whole order.
  const bool indexed = byPackage_ && p.TypesOfPackage();
  Context c = withOrder(indexed ? std::vector<types::Type*>{} : Order);
  for (auto& [name, n] : c.Namers) {
    if (n) n = n->Fork();
  }
  c.byPackage_ = byPackage_;
  c.jobs_ = nullptr;
  c.concurrent_ = true;
  return c;
}

void Context::executeConcurrently(std::string_view outDir, const Packages& packages,
                                  int workers, FileJobs* jobs) {
  // One package generated on a worker; shared with its task.
  struct Ahead {
    std::string pkgPath;
    jotter::Capture log;         // what its generators logged, not yet written
    std::promise<void> settled;  // set when done, or when a FATAL record is kept
    std::future<void> ready = settled.get_future();
    Generated out;
    std::exception_ptr thrown;  // thrown on this thread at the package's turn
  };
  std::vector<std::shared_ptr<Ahead>> aheads(packages.size());
  // However the loop ends, the packages started are waited for before the
  // workers are left to the jobs. A worker whose package logged FATAL never
  // returns: the process ends when this thread writes that record. Should
  // the loop end before (a formatter threw), the workers are left to the
  // process's end.
  struct End {
    FileJobs* jobs;
    std::vector<std::shared_ptr<Ahead>>* aheads;
    ~End() {
      bool stuck = false;
      for (const auto& a : *aheads) {
        if (!a) continue;
        a->ready.wait();
        stuck = stuck || a->log.Fatal();
      }
      if (stuck) jobs->Abandon();
    }
  } end{jobs, &aheads};

  // The packages are generated on the workers that format the files.
  gosync::Pool* pool = jobs->Workers();
  auto start = [&](size_t i) {
    Package& p = *packages[i];
    auto a = std::make_shared<Ahead>();
    a->pkgPath = p.Path();
    a->log.OnFatal = [raw = a.get()] { raw->settled.set_value(); };
    aheads[i] = a;
    pool->Submit([this, a, &p, outDir] {
      try {
        Context worker = forWorker(p);
        jotter::Capture::Hold hold(&a->log);
        a->out.err = worker.generateFiles(outDir, a->pkgPath, p, &a->out);
      } catch (...) {
        a->thrown = std::current_exception();
      }
      a->settled.set_value();
    });
  };
  const size_t window = 2 * size_t(workers);
  size_t next = 0;  // the next package to start on a worker
  // Whether the package at next may start: asked once, when it is next.
  std::optional<bool> nextConcurrent;
  for (size_t i = 0; i < packages.size(); i++) {
    for (; pool && next < packages.size() && next < i + window; next++, nextConcurrent.reset()) {
      if (!packages[next]) continue;
      if (!nextConcurrent) nextConcurrent = packages[next]->Concurrent();
      if (!*nextConcurrent) break;
      start(next);
    }
    if (!packages[i]) continue;
    std::shared_ptr<Ahead> a = std::move(aheads[i]);
    if (!a) {  // not concurrent: its turn comes with no other at work
      executePackage(outDir, *packages[i], jobs);
      next = i + 1;
      nextConcurrent.reset();
      continue;
    }
    a->ready.wait();
    a->log.Replay();  // ends the process at a FATAL record
    if (a->thrown) std::rethrow_exception(a->thrown);
    jobs->Open(a->pkgPath);
    if (errors::Error err = commitFiles(a->out, jobs)) jobs->Fail(std::move(err));
  }
}

}  // namespace generator
