/*
 * Runs batches of indexed tasks on threads that sleep between batches. Start publishes a batch
 * under the mutex and wakes them; each thread then takes the next index from an atomic counter,
 * and Finish has the calling thread do the same before it waits for the rest. A batch needs its
 * Finish before the next Start, which resets the counters the threads are using.
 */
#include "numeric/workers.h"

#include <sched.h>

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

WorkerPool::WorkerPool(int threads) {
  for (int w = 1; w < threads; ++w) workers_.emplace_back([this, w]() { WorkerLoop(w); });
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
    ++batch_;
  }
  wake_.notify_all();
}

void WorkerPool::RunTasks(int worker) {
  int done = 0;
  for (;;) {
    const int index = next_.fetch_add(1);
    if (index >= count_) break;
    try {
      task_(index, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
    // Counted even after an exception, since Finish waits for finished_ to reach count_ and would
    // otherwise never return.
    ++done;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ += done;
  // The calling thread never entered active_ in WorkerLoop, so only background threads subtract
  // themselves.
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
    // Cleared before the throw so that the next batch does not report this exception again.
    error_ = nullptr;
    std::rethrow_exception(e);
  }
}

}  // namespace qvl
