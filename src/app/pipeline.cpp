// The analysis pipeline: the settings block of the run log, then every
// analysis in a fixed order, then the run log's end line. Each analysis
// checks its own switches, enters its own sub-folder, appends its line to
// the run log and returns to the result folder; their status codes are not
// acted on here. An interrupt ends the pipeline at the next checkpoint.
#include <fcntl.h>

#include <cstdio>
#include <new>

#include "core/analysedataobj.h"
#include "numeric/randsci.h"
#include "output/ausgabe.h"
#include "output/interrupt.h"

namespace {

// Runs one analysis. Memory that cannot be had beyond what the analyses
// check themselves ends only that analysis (its storage and files are
// released on the way out), with the message, and the run goes on; the run
// then counts as incomplete.
template <typename Step>
void Guarded(AnalyseDataObj& obj, const char* analysis, Step step) {
  qvl::CheckInterrupt();
  try {
    step();
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    obj.ReportUnfinished(analysis, "not enough memory");
    obj.ReturnToResultFolder();
  }
}

}  // namespace

int AnalyseDataObj::WriteOutput(long bootstraps, long permutations) {
  // One seed for the whole run, recorded in the run log.
  const qvl::RunSeed seed(Draws().seed);
  SeedUsed = seed.seed();
  SeedFromClock = seed.fromClock();
  Headlines.clear();
  std::string record;
  try {
    // 1. The run log: normally opened by InitPath; otherwise appended to (or
    //    created) in the working folder, when this run made it.
    if (!RunLog) {
      const qvl::Folder results = ResultFolder();
      RunLog = OpenResultFile(results.Base(), results.Reach("QVL.log").c_str(), "ab", Results.made);
      if (RunLog) RunLog.SetName("QVL.log");
      if (!RunLog) RunLog = OpenResult(results, "QVL.log");
    }
    if (RunLog) WriteDataLog(bootstraps, permutations);
    // The record of the run stands before the end line, also when the
    // signal handler writes that line.
    record = RunRecordText();
    const qvl::RunLogForInterrupts logForInterrupts(RunLog.get(), &record);
    // The collector also gives the headline results without the report.
    StartReport();

    // 2. Always called, each once, in this order; each consults its own
    //    switches: allele counts and frequencies, overview sheet (with random
    //    discarding and Gst), error report, tabular summary, group results,
    //    Genepop and reduced data files, msvar/Migrate/Arlequin, IM files.
    Guarded(*this, "The allele count", [this] { CountAllels(); });
    Guarded(*this, "The overview sheet", [this] { Uebersicht(); });
    Guarded(*this, "The error report", [this] { GenErrorReport(); });
    Guarded(*this, "The tabular summary", [this] { TABAusgabe(); });
    Guarded(*this, "The group results", [this] { GruppenAusgabe(); });
    Guarded(*this, "The Genepop files", [this] { MakeGenePop(); });
    Guarded(*this, "The msvar, Migrate and Arlequin files", [this] { MakeNextFormates(); });
    Guarded(*this, "The IM files", [this] { MakeIMFormat(); });
    if (Settings.GenepopSizes) Guarded(*this, "The Genepop file with sizes", [this] { MakeGenepopSizes(); });

    // 3. No bootstraps at all switches off population and individual distances.
    if (bootstraps == 0) Settings.PopDistFlags = 0;

    // 4. Population distances.
    if ((Settings.Switches & SW_POP_DIST) && Settings.PopDistFlags != 0) {
      Guarded(*this, "The population distances", [&] { CalcDistancesPop(bootstraps); });
    }
    // 5. Individual distances (they use the measure bits of PopDistFlags).
    if ((Settings.Switches & SW_IND_DIST) && Settings.IndDistFlags != 0) {
      Guarded(*this, "The individual distances", [&] { CalcDistancesInd(bootstraps); });
    }
    // 6. F-statistics.
    if ((Settings.Switches & SW_FSTAT) && Settings.FstFlags != 0) {
      Guarded(*this, "The F-statistics", [&] { CalcDistancesSpecial(permutations); });
    }
    // 7. Heterozygosity range.
    if (Settings.Switches & SW_HETRANGE) {
      Guarded(*this, "The heterozygosity range", [this] { CalcHetRange(); });
    }
    // Linkage disequilibrium and private alleles.
    if (Settings.LinkageTest || Settings.PrivateAlleles) {
      Guarded(*this, "The linkage disequilibrium and private alleles", [this] { CalcLinkage(); });
    }
    // The population-structure analyses, writing into Structure/.
    if (Settings.Amova) Guarded(*this, "The AMOVA", [this] { CalcAmova(); });
    if (Settings.Pca) Guarded(*this, "The principal components", [this] { CalcPca(); });
    // Hardy-Weinberg tests, Fis and null alleles.
    if (Settings.HardyWeinberg) {
      Guarded(*this, "The Hardy-Weinberg tests", [this] { CalcHardyWeinberg(); });
    }
    // 7b. Differentiation beyond Fst (Jost's D, Gst, G''st).
    if (Settings.DiffPairwise || Settings.DiffGlobal) {
      Guarded(*this, "The differentiation", [this] { CalcDifferentiation(); });
    }
    // 7c. Isolation by distance (the pairwise Fst against the geographic distance).
    if (!Settings.IbdCoordinates.empty()) {
      Guarded(*this, "The isolation by distance", [this] { CalcIsolationByDistance(); });
    }
    // 8. The report of what ran.
    CollectHeadlines();
    if (Settings.Report) Guarded(*this, "The report", [this] { FinishReport(); });
    Report.reset();
    qvl::CheckInterrupt();
  } catch (const qvl::Interrupted& stop) {
    // Every file of the interrupted analysis is closed by now.
    LogRunRecord(record);
    LogEndOfRun(stop.signal);
    CloseResult(RunLog);
    throw;
  }
  LogRunRecord(record);
  LogEndOfRun(0);
  return 0;
}
