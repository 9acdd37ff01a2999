// The analysis pipeline: the settings block of the run log, then every
// analysis in a fixed order. Each analysis checks its own switches, enters
// its own sub-folder, appends its line to the run log and returns to the
// result folder; their status codes are not acted on here.
#include <cstdio>
#include <new>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"

namespace {

// Runs one analysis. Memory that cannot be had beyond what the analyses
// check themselves ends only that analysis (its storage and files are
// released on the way out), with the message, and the run goes on; the run
// then counts as incomplete.
template <typename Step>
void Guarded(AnalyseDataObj& obj, Step step) {
  try {
    step();
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    obj.WriteFailed = true;
    obj.ReturnToResultFolder();
  }
}

}  // namespace

int AnalyseDataObj::WriteOutput(long bootstraps, long permutations) {
  // 1. The run log: normally opened by InitPath; otherwise appended to (or
  //    created) in the working folder.
  if (!RunLog) {
    RunLog = FileHandle::Open("QVL.log", "ab");
    if (!RunLog) RunLog = OpenResult("QVL.log", "wb");
  }
  if (RunLog) WriteDataLog(bootstraps, permutations);
  if (ReportEnabled) StartReport();

  // 2. Always called, each once, in this order; each consults its own
  //    switches: allele counts and frequencies, overview sheet (with random
  //    discarding and Gst), error report, tabular summary, group results,
  //    Genepop and reduced data files, msvar/Migrate/Arlequin, IM files.
  Guarded(*this, [this] { CountAllels(); });
  Guarded(*this, [this] { Uebersicht(); });
  Guarded(*this, [this] { GenErrorReport(); });
  Guarded(*this, [this] { TABAusgabe(); });
  Guarded(*this, [this] { GruppenAusgabe(); });
  Guarded(*this, [this] { MakeGenePop(); });
  Guarded(*this, [this] { MakeNextFormates(); });
  Guarded(*this, [this] { MakeIMFormat(); });

  // 3. No bootstraps at all switches off population and individual distances.
  if (bootstraps == 0) Settings.PopDistFlags = 0;

  // 4. Population distances.
  if ((Settings.Switches & SW_POP_DIST) && Settings.PopDistFlags != 0) {
    Guarded(*this, [&] { CalcDistancesPop(bootstraps); });
  }
  // 5. Individual distances (they use the measure bits of PopDistFlags).
  if ((Settings.Switches & SW_IND_DIST) && Settings.IndDistFlags != 0) {
    Guarded(*this, [&] { CalcDistancesInd(bootstraps); });
  }
  // 6. F-statistics.
  if ((Settings.Switches & SW_FSTAT) && Settings.FstFlags != 0) {
    Guarded(*this, [&] { CalcDistancesSpecial(permutations); });
  }
  // 7. Heterozygosity range.
  if (Settings.Switches & SW_HETRANGE) {
    Guarded(*this, [this] { CalcHetRange(); });
  }
  // 8. The report of what ran.
  if (Report) Guarded(*this, [this] { FinishReport(); });
  Report.reset();
  return 0;
}
