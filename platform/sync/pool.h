// A fixed set of worker threads that run submitted tasks (namespace
// gosync: POSIX already has a sync()).
//
//   gosync::Pool pool;                       // one worker per core
//   std::future<int> f = pool.Submit([] { return 42; });
//   int v = f.get();
//
// Tasks run in the order they were submitted, each on some worker. A task
// must not wait on another task of the same pool: with every worker
// waiting, nothing would run. The destructor runs what is still queued and
// then joins the workers.
#ifndef PLATFORM_SYNC_POOL_H_
#define PLATFORM_SYNC_POOL_H_

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace gosync {

class Pool {
 public:
  // threads <= 0: one per core the machine reports, at least one.
  explicit Pool(int threads = 0);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  // The workers that run; 0 when the system gave no thread, and then
  // Submit runs each task before it returns.
  int Size() const { return int(workers_.size()); }

  // Queues f and returns the future of its result. An exception that f
  // throws reaches whoever calls get() on the future.
  template <class F>
  auto Submit(F&& f) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    using R = std::invoke_result_t<std::decay_t<F>>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
    std::future<R> result = task->get_future();
    Enqueue([task] { (*task)(); });
    return result;
  }

 private:
  void Enqueue(std::function<void()> task);
  void Work();

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The number of cores the machine reports, at least one.
int Cores();

}  // namespace gosync

#endif  // PLATFORM_SYNC_POOL_H_
