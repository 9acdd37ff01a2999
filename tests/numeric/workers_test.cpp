// The worker threads of the resampling tests: every task of a batch runs
// exactly once whatever the thread count, the calling thread can work while
// a batch runs, batches follow each other, and a task's exception reaches
// the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "numeric/workers.h"

namespace {

TEST(WorkerPool, EveryTaskOnceForEveryThreadCount) {
  for (int threads : {1, 2, 7, 16}) {
    qvl::WorkerPool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    for (int count : {0, 1, 5, 1000}) {
      std::vector<int> runs(static_cast<std::size_t>(count), 0);
      std::vector<int> worker(static_cast<std::size_t>(count), -1);
      pool.Start(count, [&](int task, int w) {
        ++runs[static_cast<std::size_t>(task)];
        worker[static_cast<std::size_t>(task)] = w;
      });
      // Work of the calling thread while the batch runs.
      long sum = 0;
      for (int i = 0; i < 10000; ++i) sum += i;
      EXPECT_EQ(sum, 49995000L);
      pool.Finish();
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(runs[static_cast<std::size_t>(i)], 1) << threads << " threads, task " << i;
        EXPECT_GE(worker[static_cast<std::size_t>(i)], 0);
        EXPECT_LT(worker[static_cast<std::size_t>(i)], threads);
      }
    }
  }
}

TEST(WorkerPool, ExceptionOfATaskReachesFinish) {
  qvl::WorkerPool pool(4);
  std::atomic<int> done{0};
  pool.Start(50, [&](int task, int) {
    if (task == 17) throw std::runtime_error("task 17");
    ++done;
  });
  EXPECT_THROW(pool.Finish(), std::runtime_error);
  EXPECT_EQ(done.load(), 49);  // the other tasks still ran
  // The pool goes on working after the failed batch.
  pool.Start(10, [&](int, int) { ++done; });
  pool.Finish();
  EXPECT_EQ(done.load(), 59);
}

TEST(WorkerPool, AvailableCoresAtLeastOne) {
  EXPECT_GE(qvl::AvailableCores(), 1);
  EXPECT_EQ(qvl::ThreadCount(3), 3);
  EXPECT_EQ(qvl::ThreadCount(0), qvl::AvailableCores());
}

// A system that gives only `limit` background threads: the pool works on
// the threads it got, every task still runs once, and each pool that fell
// short says so in one line on standard error.
TEST(WorkerPool, ThreadsThatCannotStartLeaveThePoolWorking) {
  testing::internal::CaptureStderr();
  for (int limit : {0, 1, 3}) {
    int started = 0;
    const qvl::ThreadStarter scarce = [&](std::function<void()> body) {
      if (started == limit) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      ++started;
      return std::thread(std::move(body));
    };
    qvl::WorkerPool pool(8, scarce);
    EXPECT_EQ(pool.threads(), limit + 1);
    std::vector<int> runs(200, 0);
    pool.Start(200, [&](int task, int w) {
      EXPECT_LT(w, limit + 1);
      ++runs[static_cast<std::size_t>(task)];
    });
    pool.Finish();
    for (int r : runs) EXPECT_EQ(r, 1) << limit << " threads started";
  }
  const qvl::ThreadStarter noMemory = [](std::function<void()>) -> std::thread { throw std::bad_alloc(); };
  qvl::WorkerPool none(4, noMemory);
  EXPECT_EQ(none.threads(), 1);
  int sum = 0;
  none.Start(10, [&](int task, int) { sum += task; });
  none.Finish();
  EXPECT_EQ(sum, 45);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings,
            "Warning: only 1 of 8 threads could be started (Resource temporarily unavailable); the work goes on "
            "with 1, which gives the same results\n"
            "Warning: only 2 of 8 threads could be started (Resource temporarily unavailable); the work goes on "
            "with 2, which gives the same results\n"
            "Warning: only 4 of 8 threads could be started (Resource temporarily unavailable); the work goes on "
            "with 4, which gives the same results\n"
            "Warning: only 1 of 4 threads could be started (out of memory); the work goes on with 1, which gives "
            "the same results\n");
}

}  // namespace
