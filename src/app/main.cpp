// Program entry: the menu without arguments, the command line with them.
#include "app/entry.h"

int main(int argc, char** argv) { return QvlMain(argc, argv); }
