// AnalyseDataObj: the central object of a run.
//
// Lifecycle: constructed (no data) -> loaded (CheckDataFile builds the empty
// data set; the load in app/ creates and enters the numbered result folder,
// opens the run log and fills the data set) -> run any number of times
// (every run after the first starts in a new result folder) -> destroyed
// (counters and data set freed, run log closed, working folder back to the
// data folder).
//
// Ownership: the object owns everything below: the data set and its shape
// (LoadedData), the counter tables, the folders and the run log
// (ResultFolders). It is never copied. Each analysis is one member
// function, defined in the source file of its own subsystem folder; an
// analysis writes into a sub-folder of its own (qvl::SubFolder) and hands
// that folder to the helpers that open its files. The helpers of each
// subsystem are free functions declared in its internal header
// (stats/statshelpers.h, distance/distancehelpers.h, fstat/fstathelpers.h,
// convert/converthelpers.h, hetrange/hetrangehelpers.h, linkage/linkagehelpers.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/settings.h"
#include "input/datafile.h"
#include "model/cmatrix.h"
#include "model/lociclass.h"
#include "numeric/cfactorial.h"
#include "numeric/randsci.h"
#include "output/resultfiles.h"
#include "output/resultfolder.h"
#include "report/results.h"

class AnalyseDataObj : public LoadedData, public ResultFolders {
 public:
  AnalyseDataObj();
  ~AnalyseDataObj();
  AnalyseDataObj(const AnalyseDataObj&) = delete;
  AnalyseDataObj& operator=(const AnalyseDataObj&) = delete;

  // ---- settings (written by the front ends before every run) ----
  RunSettings Settings;

  // Input files named for the run that could not be used (the IM locus
  // information file); the run log's end line names them.
  std::vector<std::string> UnusedInputs;

  // ---- parameters and constants ----
  int BootstrapCount = 1;
  int PermutationCount = 0;
  double InfiniteDistance = 10.0;
  double UndefinedValue = -32767.0;

  // ---- the session's numeric state ----
  // The drawing state every randomised analysis draws from and the
  // factorial table of the rarefaction: the object's own, or those of the
  // front end's session (UseSessionState), which outlive the object.
  qvl::DrawState& Draws() { return *draws_; }
  CFactorial& Factorials() { return *factorials_; }
  void UseSessionState(qvl::DrawState& draws, CFactorial& factorials) {
    draws_ = &draws;
    factorials_ = &factorials;
  }

  // ---- counters and data ----
  CounterTable PopCounts;  // row 0 pooled, row p population p; empty until CountAllels
  CounterTable IndCounts;  // one row per individual in population order
  // The individual distances free IndCounts once they have read them; a
  // later run counts them again without marks or a log line, as a run that
  // still held them would have shown nothing.
  bool IndCountsReleased = false;

  int GapStepFactor = 5;
  int GapMaxBp = 15;
  int MaxAlleleSize = 300;
  int MinAlleleSize = 35;

  // ---- the record of a run (app/runrecord.cpp) ----
  // How the run was asked for: the command line as typed, or empty for the
  // menu; the run log records it after its step lines.
  std::string CommandLine;
  // The headline results of the last run, one line each.
  std::vector<std::string> Headlines;
  // The seed the last run used, and whether it came from the clock.
  long SeedUsed = 0;
  bool SeedFromClock = false;
  // The lines after the step lines of the run log, before its end line:
  // program version, command line, seed, conversions, heterozygosity range
  // (and the number of data-file warnings).
  std::string RunRecordText() const;
  void LogRunRecord(const std::string& record);
  // The headline results from the collector of the run.
  void CollectHeadlines();
  // The end of a command-line run on the console: the result folder, the
  // number of files in it, the headline results and what was not done.
  void PrintRunSummary() const;

  // ---- report (app/report.cpp) ----
  // The numbers of the current run as the analyses write them; exists only
  // while a run is in progress (also without the report, Settings.Report:
  // the headline results come from it).
  std::unique_ptr<qvl::report::Results> Report;
  // Starts the collector of a run and records the data set.
  void StartReport();
  // Writes the report files into the result folder and ends the collector.
  void FinishReport();

  // ---- result folder and run ----
  // Creates and enters a new numbered result folder for the data file and
  // opens its run log; 0, or 1 when no folder was made and entered.
  int InitPath() { return ResultFolders::InitPath(DataFileName); }
  // The analysis pipeline (app/pipeline.cpp).
  int WriteOutput(long bootstraps, long permutations);
  // Writes the settings block of the run log (app/runlog.cpp).
  int WriteDataLog(long bootstraps, long permutations);
  // The last line of the run log: that the run completed, or what failed,
  // or the signal that interrupted it (`signal` 0: not interrupted).
  void LogEndOfRun(int signal);

  // ---- descriptive statistics (stats/) ----
  int CountAllels();
  // quietly: without the console marks and the run log line.
  int CountIAllels(bool quietly = false);
  int Uebersicht();
  int GenErrorReport();
  int TABAusgabe();
  int GruppenAusgabe();

  // ---- conversions (convert/) ----
  int MakeGenePop();
  int MakeNextFormates();
  int MakeIMFormat();
  // Formats&Data/Genepop_sizes.gen: the data in Genepop format with allele
  // sizes and the individuals' names (Settings.GenepopSizes).
  int MakeGenepopSizes();

  // ---- distances (distance/) ----
  int CalcDistancesPop(long bootstraps);
  int CalcDistancesInd(long bootstraps);

  // ---- F-statistics (fstat/) ----
  int CalcDistancesSpecial(long permutations);

  // ---- heterozygosity range (hetrange/) ----
  int CalcHetRange();

  // ---- linkage disequilibrium and private alleles (linkage/) ----
  int CalcLinkage();
  // ---- analysis of molecular variance (amova/) ----
  int CalcAmova();

  // ---- principal components of the individuals (pca/) ----
  int CalcPca();

  // ---- Hardy-Weinberg tests, Fis and null alleles (hwe/) ----
  int CalcHardyWeinberg();

  // ---- differentiation: Jost's D, Gst, G''st (diff/) ----
  int CalcDifferentiation();

  // ---- isolation by distance (ibd/) ----
  int CalcIsolationByDistance();

 private:
  qvl::DrawState ownDraws_;
  CFactorial ownFactorials_;
  qvl::DrawState* draws_ = &ownDraws_;
  CFactorial* factorials_ = &ownFactorials_;
};
