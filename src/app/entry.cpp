#include "app/entry.h"

#include "app/cczqvl.h"
#include "app/cmenu.h"
#include "output/interrupt.h"

namespace {

// Without arguments the interactive menu (status 0 on its quit key); with
// arguments the command line (1 after a run, -1 = exit status 255 after an
// error, 0 for help and version).
int RunFrontEnd(int argc, char** argv) {
  if (argc < 2) {
    CMenuAllg menu;
    return menu.Run(0);
  }
  CCommandZeileQVL commandLine;
  return commandLine.Analyse(argc, argv);
}

}  // namespace

// SIGINT and SIGTERM end a run at its next checkpoint: the front end and its
// data are destroyed on the way out (every open file closed, the run log
// ending with the interrupt), then EndAfterInterrupt ends the program.
int QvlMain(int argc, char** argv) {
  qvl::InterruptGuard interrupts;
  int signal = 0;
  int status = 0;
  try {
    status = RunFrontEnd(argc, argv);
  } catch (const qvl::Interrupted& stop) {
    signal = stop.signal;
  }
  if (signal == 0) signal = qvl::PendingInterrupt();
  if (signal != 0) return qvl::EndAfterInterrupt(signal);
  return status;
}
