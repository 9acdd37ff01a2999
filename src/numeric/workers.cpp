/*
 * Runs batches of indexed tasks on background threads together with the calling thread. Start
 * publishes a batch under the mutex and wakes the workers, which then claim indices from a shared
 * atomic counter. Finish makes the caller claim indices too, waits until the workers have left the
 * batch, and rethrows the first stored exception. Each Start needs its Finish before the next
 * Start.
 */
#include "numeric/workers.h"

#include <sched.h>

#include <cstdio>
#include <new>
#include <string>
#include <system_error>

namespace qvl {

int AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? static_cast<int>(hw) : 1;
}

std::thread StartThread(std::function<void()> body) { return std::thread(std::move(body)); }

namespace {

// One line for the pool that could not start every thread it was asked for.
void WarnShortfall(int started, int wanted, const char* reason) {
  std::fprintf(stderr,
               "Warning: only %d of %d threads could be started (%s); the work goes on with %d, which gives the "
               "same results\n",
               started, wanted, reason, started);
  std::fflush(stderr);
}

}  // namespace

WorkerPool::WorkerPool(int threads, const ThreadStarter& start) {
  const char* reason = nullptr;
  std::string why;
  for (int w = 1; w < threads; ++w) {
    try {
      // Reserving first keeps push_back from reallocating, and so from throwing, once a thread
      // runs; destroying a joinable thread would terminate the process.
      workers_.reserve(static_cast<std::size_t>(w));
      workers_.push_back(start([this, w]() { WorkerLoop(w); }));
    } catch (const std::system_error& e) {
      why = e.code().message();
      reason = why.c_str();
    } catch (const std::bad_alloc&) {
      reason = "out of memory";
    }
    if (reason != nullptr) {
      WarnShortfall(static_cast<int>(workers_.size()) + 1, threads, reason);
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::Start(int count, std::function<void(int, int)> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    count_ = count > 0 ? count : 0;
    finished_ = 0;
    next_.store(0);
    open_ = true;
    // The new number tells a waiting worker that this is a batch it has not seen, which also
    // filters out spurious wake-ups.
    ++batch_;
  }
  wake_.notify_all();
}

void WorkerPool::RunTasks(int worker) {
  int done = 0;
  for (;;) {
    const int index = next_.fetch_add(1);
    // count_ and task_ are read without the lock: they stay fixed while a thread is inside the
    // batch.
    if (index >= count_) break;
    try {
      task_(index, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
    // A task that threw counts as done too, otherwise Finish would wait forever.
    ++done;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ += done;
  // Worker 0 enters through Finish and was not added to active_.
  if (worker != 0) --active_;
  if (finished_ >= count_ && active_ == 0) done_.notify_all();
}

void WorkerPool::WorkerLoop(int worker) {
  long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&]() { return stop_ || batch_ != seen; });
      if (stop_) return;
      seen = batch_;
      // A batch that has already been finished is not joined late.
      if (!open_) continue;
      ++active_;
    }
    RunTasks(worker);
  }
}

void WorkerPool::Finish() {
  RunTasks(0);
  std::unique_lock<std::mutex> lock(mutex_);
  // Every background thread that joined the batch has left it, so the next
  // Start cannot meet a thread still reading this batch.
  done_.wait(lock, [&]() { return finished_ >= count_ && active_ == 0; });
  open_ = false;
  task_ = nullptr;
  if (error_) {
    std::exception_ptr e = error_;
    // Cleared before rethrowing, so that the next batch does not report this error again.
    error_ = nullptr;
    std::rethrow_exception(e);
  }
}

}  // namespace qvl
