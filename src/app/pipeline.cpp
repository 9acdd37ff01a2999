// The analysis pipeline of one run.
#include "app/analysedataobj.h"

int AnalyseDataObj::WriteOutput(long bootstraps, long permutations) {
  (void)permutations;
  CountAllels();
  // Without replicates there are no distances, neither for populations nor
  // for individuals (both read the measure bits of PopDistFlags).
  if (bootstraps == 0) Settings.PopDistFlags = 0;
  if ((Settings.Switches & SW_POP_DIST) && Settings.PopDistFlags != 0) CalcDistancesPop(bootstraps);
  if ((Settings.Switches & SW_IND_DIST) && Settings.IndDistFlags != 0) CalcDistancesInd(bootstraps);
  return 0;
}
