// The analysis pipeline of one run.
#include "app/analysedataobj.h"

int AnalyseDataObj::WriteOutput(long bootstraps, long permutations) {
  (void)bootstraps;
  (void)permutations;
  CountAllels();
  MakeGenePop();
  MakeNextFormates();
  MakeIMFormat();
  if (Settings.Switches & SW_HETRANGE) CalcHetRange();
  return 0;
}
