#include "output/interrupt.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace qvl {

namespace {

// A library build (the R package) runs inside a host process that it must
// never end: there every guard only records, as an embedded one does, and
// the code that ends the process from the handler is not built.
#ifdef QVL_LIBRARY_BUILD
constexpr bool kLibraryBuild = true;
#else
constexpr bool kLibraryBuild = false;
#endif

// Seconds a run has, after the signal, to reach its next checkpoint before
// it is ended from the signal handler.
constexpr unsigned kGraceSeconds = 2;

// The only state the signal handlers share with the program, so the only
// mutable globals: the recorded signal (0 for none), the descriptor of
// the open run log (-1 for none) and the text that goes before its end line.
struct SignalState {
  volatile std::sig_atomic_t signal = 0;
  volatile std::sig_atomic_t logFd = -1;
  const char* volatile before = nullptr;
  volatile std::size_t beforeLength = 0;
  volatile std::sig_atomic_t embedded = 0;  // only record: the host ends nothing
};
SignalState g_state;

#ifndef QVL_LIBRARY_BUILD
// Writes a whole string literal to a descriptor, ignoring failures (the
// handler has nobody to tell).
template <std::size_t N>
void WriteLiteral(int fd, const char (&text)[N]) {
  ssize_t ignored = write(fd, text, N - 1);
  (void)ignored;
}

// Ends the process from a handler: the end line straight into the run log
// (every write to it is flushed, so its descriptor stands at its end), then
// SIGINT by its default action, anything else with status 255. Only
// async-signal-safe calls.
void EndNow() {
  const int signal = g_state.signal;
  const int fd = g_state.logFd;
  if (fd >= 0) {
    const char* before = g_state.before;
    if (before != nullptr) {
      ssize_t ignoredBefore = write(fd, before, g_state.beforeLength);
      (void)ignoredBefore;
    }
    // The end line in pieces, as no formatting is safe in a handler (the
    // name of SIGINT and SIGTERM, the only signals caught, is a literal).
    WriteLiteral(fd, kInterruptedBy);
    char buffer[32];
    const char* name = SignalName(signal, buffer);
    ssize_t ignored = write(fd, name, std::strlen(name));
    (void)ignored;
    WriteLiteral(fd, kResultsIncomplete);
    WriteLiteral(fd, "\n");
  }
  if (signal == SIGINT) {
    std::signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    raise(SIGINT);
    // Blocked while its own handler runs: delivered, and fatal, from here.
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
  }
  _exit(255);
}

#endif  // QVL_LIBRARY_BUILD

extern "C" void RecordSignal(int signal) {
  if (kLibraryBuild || g_state.embedded != 0) {
    if (g_state.signal == 0) g_state.signal = signal;
    return;
  }
#ifndef QVL_LIBRARY_BUILD
  if (g_state.signal != 0) EndNow();  // a second signal: end now
  g_state.signal = signal;
  alarm(kGraceSeconds);
#endif
}

#ifndef QVL_LIBRARY_BUILD
// The grace time is over without a checkpoint (a long loop that prints nothing).
extern "C" void GraceOver(int) {
  if (g_state.signal != 0) EndNow();
}
#endif

// Calls `handler` on `signal` from now on, unless it is ignored (when
// `keepIgnored`); `previous` receives its disposition.
void Catch(int signal, void (*handler)(int), bool keepIgnored, struct sigaction& previous) {
  if (sigaction(signal, nullptr, &previous) != 0 || (keepIgnored && previous.sa_handler == SIG_IGN)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read ends, so that a waiting menu notices.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

InterruptGuard::InterruptGuard(Caller caller) : embedded_(kLibraryBuild || caller == Caller::Embedded) {
  g_state.signal = 0;
  g_state.embedded = embedded_ ? 1 : 0;
  Catch(SIGINT, RecordSignal, true, previousInt_);
  Catch(SIGTERM, RecordSignal, true, previousTerm_);
#ifndef QVL_LIBRARY_BUILD
  if (!embedded_) Catch(SIGALRM, GraceOver, false, previousAlarm_);
#endif
}

InterruptGuard::~InterruptGuard() {
  if (!embedded_) {
    alarm(0);
    sigaction(SIGALRM, &previousAlarm_, nullptr);
  }
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  const int pending = g_state.signal;
  g_state.signal = 0;
  g_state.embedded = 0;
  if (pending != 0 && !embedded_) std::raise(pending);
}

RunLogForInterrupts::RunLogForInterrupts(std::FILE* log, const std::string* before) {
  g_state.before = nullptr;
  g_state.beforeLength = before != nullptr ? before->size() : 0;
  g_state.before = before != nullptr ? before->c_str() : nullptr;
  g_state.logFd = log != nullptr ? fileno(log) : -1;
}

RunLogForInterrupts::~RunLogForInterrupts() {
  g_state.logFd = -1;
  g_state.before = nullptr;
}

void CheckInterrupt() {
  if (g_state.signal == 0) return;
  if (g_state.embedded == 0) alarm(0);  // the run unwinds by itself now
  throw Interrupted{static_cast<int>(g_state.signal)};
}

int PendingInterrupt() { return static_cast<int>(g_state.signal); }

int EndAfterInterrupt(int signal) {
  g_state.signal = 0;  // seen: the guard does not raise it again
  alarm(0);
  std::fflush(nullptr);
  if (signal == SIGINT) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
  }
  return -1;
}

const char* SignalName(int signal, char (&buffer)[32]) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  std::snprintf(buffer, sizeof buffer, "signal %d", signal);
  return buffer;
}

}  // namespace qvl
