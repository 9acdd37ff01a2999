// Chooses the front end by the argument count and returns the exit status.
#pragma once

// The menu without arguments, the command line with them; SIGINT and SIGTERM
// interrupt either (see output/interrupt.h).
int QvlMain(int argc, char** argv);
