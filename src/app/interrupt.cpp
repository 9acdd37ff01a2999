#include "app/interrupt.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace qvl {

namespace {

// The signal recorded by the handler, 0 for none: the only state a signal
// handler shares with the program, so the one mutable global.
volatile std::sig_atomic_t g_signal = 0;

extern "C" void RecordSignal(int signal) {
  // Only async-signal-safe work here: a store, or _exit.
  if (g_signal != 0) _exit(255);  // the other signal after the first: end now
  g_signal = signal;
}

// Records `signal` from now on, unless it is ignored; `previous` receives its disposition.
void Catch(int signal, struct sigaction& previous) {
  if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  // No SA_RESTART: a blocking read ends, so that a waiting menu notices.
  // SA_RESETHAND: the same signal again takes its default action.
  action.sa_flags = SA_RESETHAND;
  sigaction(signal, &action, nullptr);
}

}  // namespace

InterruptGuard::InterruptGuard() {
  g_signal = 0;
  Catch(SIGINT, previousInt_);
  Catch(SIGTERM, previousTerm_);
}

InterruptGuard::~InterruptGuard() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  const int pending = g_signal;
  g_signal = 0;
  if (pending != 0) std::raise(pending);
}

void CheckInterrupt() {
  if (g_signal != 0) throw Interrupted{static_cast<int>(g_signal)};
}

int PendingInterrupt() { return static_cast<int>(g_signal); }

int EndAfterInterrupt(int signal) {
  g_signal = 0;  // seen: the guard does not raise it again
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
