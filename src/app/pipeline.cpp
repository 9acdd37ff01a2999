// The analysis pipeline. (Only the F-statistics step is wired here so far;
// the other steps join it in their fixed order.)
#include "app/analysedataobj.h"

int AnalyseDataObj::WriteOutput(long bootstraps, long permutations) {
  (void)bootstraps;
  if ((Settings.Switches & SW_FSTAT) && Settings.FstFlags != 0) CalcDistancesSpecial(permutations);
  return 0;
}
