// Interrupts of a run by SIGINT or SIGTERM. The signal handler only records
// the signal; the run notices it at its next checkpoint (every console
// message, every result file and sub-folder it opens, and between the
// analyses) and unwinds with qvl::Interrupted, which closes every open file
// on the way and lets the run log say that the run was interrupted.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

namespace qvl {

// Thrown at a checkpoint after SIGINT or SIGTERM; `signal` is the signal.
struct Interrupted {
  int signal;
};

// While it exists, SIGINT and SIGTERM are recorded instead of ending the
// process, and blocking reads return early (a menu waiting for a key sees
// the end of its input). A run that reaches no checkpoint within two
// seconds of the signal, and any second signal, end the process from the
// handler: the end line goes straight into the registered run log, then
// SIGINT takes its default action and SIGTERM gives status 255. A signal
// that was ignored when the guard was made (a background job) stays
// ignored. On destruction the previous dispositions come back, and a
// signal recorded but never seen by a checkpoint is raised again. One
// guard at a time; it owns SIGALRM while it exists.
//
// A guard for an embedded caller (a library call inside a host program
// such as an R session) only records the signal: no grace time and no
// SIGALRM, no end of the process on a second signal, and nothing raised
// again on destruction. The caller reads PendingInterrupt() before the
// guard goes and hands the signal to its host.
class InterruptGuard {
 public:
  enum class Caller { Program, Embedded };
  explicit InterruptGuard(Caller caller = Caller::Program);
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  struct sigaction previousAlarm_ {};
  bool embedded_ = false;
};

// While it exists, `log` (an open run log whose every write is flushed) is
// where the signal handler writes the end line when it ends the process,
// after the text `before` (when given; it must outlive the object).
class RunLogForInterrupts {
 public:
  explicit RunLogForInterrupts(std::FILE* log, const std::string* before = nullptr);
  ~RunLogForInterrupts();
  RunLogForInterrupts(const RunLogForInterrupts&) = delete;
  RunLogForInterrupts& operator=(const RunLogForInterrupts&) = delete;
};

// Checkpoint: throws Interrupted when a signal has been recorded.
void CheckInterrupt();

// The recorded signal, or 0.
int PendingInterrupt();

// The end of the program after an interrupt, once everything is closed:
// SIGINT is raised again with its default action, so that the calling shell
// sees an interrupted program (status 130, and a script stops); after any
// other signal the result is -1, exit status 255.
int EndAfterInterrupt(int signal);

// "SIGINT", "SIGTERM", or "signal N".
const char* SignalName(int signal, char (&buffer)[32]);

// The run log's end line after a signal is kInterruptedBy, the signal's
// name, optionally " in " and the analysis, then kResultsIncomplete.
inline constexpr char kInterruptedBy[] = "Run interrupted by ";
inline constexpr char kResultsIncomplete[] = ": the results are incomplete";

}  // namespace qvl
