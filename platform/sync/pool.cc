#include "platform/sync/pool.h"

#include <system_error>

namespace gosync {

int Cores() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(n);
}

Pool::Pool(int threads) {
  if (threads <= 0) threads = Cores();
  workers_.reserve(size_t(threads));
  // A thread the system refuses is one worker fewer; with none at all,
  // tasks run on the thread that submits them.
  for (int i = 0; i < threads; i++) {
    try {
      workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

Pool::~Pool() {
  {
    std::lock_guard<std::mutex> l(mu_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void Pool::Enqueue(std::function<void()> task) {
  if (workers_.empty()) {
    task();
    return;
  }
  {
    std::lock_guard<std::mutex> l(mu_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void Pool::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> l(mu_);
      ready_.wait(l, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing is left to run
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace gosync
