#include "app/entry.h"

// Placeholder until the front ends exist: the entry does nothing yet.
int QvlMain(int, char**) { return 0; }
