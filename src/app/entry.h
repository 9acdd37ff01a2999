// Chooses the front end by the argument count and returns the exit status.
#pragma once

int QvlMain(int argc, char** argv);
