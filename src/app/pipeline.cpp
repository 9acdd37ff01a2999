// The analysis pipeline of one run.
#include "app/analysedataobj.h"

int AnalyseDataObj::WriteOutput(long bootstraps, long permutations) {
  (void)bootstraps;
  CountAllels();
  if ((Settings.Switches & SW_FSTAT) && Settings.FstFlags != 0) CalcDistancesSpecial(permutations);
  return 0;
}
