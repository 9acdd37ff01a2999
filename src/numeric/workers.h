// A fixed set of worker threads for the resampling engines. The calling
// thread starts a batch of independent tasks, may do other work meanwhile
// (the serial drawing of the next batch), and then takes part in the batch
// until every task is done. Tasks must not depend on which thread runs them
// or in which order: the callers give each task its own output cells and
// reduce them in a fixed order afterwards, so results do not depend on the
// thread count.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qvl {

// Cores this process may run on (its CPU affinity), at least 1.
int AvailableCores();
// Threads to use for a requested count: the request when above 0, else
// every available core.
inline int ThreadCount(int requested) { return requested > 0 ? requested : AvailableCores(); }

// Starts a background thread that runs `body`; throws (std::system_error,
// std::bad_alloc) when the system gives no further thread.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;
std::thread StartThread(std::function<void()> body);

class WorkerPool {
 public:
  // threads: the threads that work on a batch, the calling one included;
  // threads - 1 background threads are started (none for 1 or less) with
  // `start`. A thread that cannot be started ends the starting: the pool
  // works with the threads it has (only the calling one, when none could be
  // started), which gives the same results, and standard error gets one
  // warning line for the whole process.
  explicit WorkerPool(int threads, const ThreadStarter& start = StartThread);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Threads working on a batch (at least 1).
  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Starts task(index, worker) for every index in 0 ... count - 1 on the
  // background threads and returns at once. worker is 0 for the calling
  // thread and 1 ... threads() - 1 for the background threads, so that a
  // task can use per-worker scratch space. One batch runs at a time.
  void Start(int count, std::function<void(int, int)> task);
  // Runs the tasks not yet taken on the calling thread and waits until the
  // batch is done. An exception thrown by a task is rethrown here.
  void Finish();

 private:
  void WorkerLoop(int worker);
  // Takes and runs tasks of the current batch until none is left.
  void RunTasks(int worker);

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::function<void(int, int)> task_;
  std::atomic<int> next_{0};
  int count_ = 0;
  int finished_ = 0;   // tasks done in this batch (under mutex_)
  int active_ = 0;     // background threads inside the batch (under mutex_)
  bool open_ = false;  // a batch is started and not yet finished (under mutex_)
  long batch_ = 0;     // batch number, advanced by Start (under mutex_)
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace qvl
