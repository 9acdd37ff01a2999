// The analysis pipeline of one run.
#include "app/analysedataobj.h"

int AnalyseDataObj::WriteOutput(long bootstraps, long permutations) {
  (void)bootstraps;
  (void)permutations;
  CountAllels();
  return 0;
}
