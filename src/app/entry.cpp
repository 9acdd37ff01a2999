#include "app/entry.h"

#include "app/cczqvl.h"
#include "app/cmenu.h"

// Without arguments the interactive menu (status 0 on its quit key); with
// arguments the command line (1 after a run, -1 = exit status 255 after an
// error, 0 for help and version).
int QvlMain(int argc, char** argv) {
  if (argc < 2) {
    CMenuAllg menu;
    return menu.Run(0);
  }
  CCommandZeileQVL commandLine;
  return commandLine.Analyse(argc, argv);
}
