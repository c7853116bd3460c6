/*
 * Checks that Pool hands results back through futures, finishes queued work on destruction and
 * survives a throwing task.
 */
#include "platform/sync/pool.h"

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

TEST(PoolTest, RunsEveryTaskAndReturnsItsResult) {
  gosync::Pool pool(4);
  std::vector<std::future<int>> results;
  for (int i = 0; i < 1000; i++) results.push_back(pool.Submit([i] { return i * i; }));
  for (int i = 0; i < 1000; i++) EXPECT_EQ(results[size_t(i)].get(), i * i);
}

TEST(PoolTest, DestructorRunsWhatIsStillQueued) {
  std::atomic<int> done{0};
  {
    gosync::Pool pool(2);
    // The futures are dropped at once without blocking, so it is the pool's destructor that makes
    // the count final.
    for (int i = 0; i < 500; i++) pool.Submit([&done] { done++; });
  }
  EXPECT_EQ(done.load(), 500);
}

TEST(PoolTest, ExceptionReachesTheCaller) {
  gosync::Pool pool(1);
  auto f = pool.Submit([]() -> int { throw std::runtime_error("boom"); });
  EXPECT_THROW(f.get(), std::runtime_error);
  EXPECT_EQ(pool.Submit([] { return 7; }).get(), 7);  // the worker survived
}

TEST(PoolTest, SizeDefaultsToTheCores) {
  gosync::Pool pool;
  // Holds only if the system grants a thread for each core, since Pool keeps fewer when one is
  // refused.
  EXPECT_EQ(pool.Size(), gosync::Cores());
  EXPECT_GE(pool.Size(), 1);
}

}  // namespace
