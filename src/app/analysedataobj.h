// AnalyseDataObj: the central object of a run.
//
// Lifecycle: constructed (no data) -> loaded (CheckDataFile builds the empty
// data set, ReadDataFile creates and enters the numbered result folder, opens
// the run log and fills the data set) -> run any number of times
// (WriteOutput; every run after the first starts with LinkResultNew, which
// makes a new result folder) -> destroyed (counters and data set freed, run
// log closed, working folder back to the data folder).
//
// Ownership: the object owns everything below: the data set, the counter
// tables, the folder paths and the run log. It is never copied. Each
// analysis is one member function, defined in the source file of its own
// subsystem folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "input/datawarnings.h"
#include "input/resultfiles.h"
#include "model/cmatrix.h"
#include "model/lociclass.h"
#include "report/results.h"

// Working state of one heterozygosity-range run (hetrange/hetrangework.h).
struct HetRangeWork;
// Gene-copy lines of an IM conversion run (convert/imformat.cpp).
struct IMCopyTexts;

class AnalyseDataObj {
 public:
  AnalyseDataObj();
  ~AnalyseDataObj();
  AnalyseDataObj(const AnalyseDataObj&) = delete;
  AnalyseDataObj& operator=(const AnalyseDataObj&) = delete;

  // ---- settings (written by the front ends before every run) ----
  AnalyseSettings Settings;

  // ---- folders ----
  std::string DataFolderPath;    // absolute folder to return to; empty = unset
  std::string ResultFolderPath;  // absolute path of the current result folder; empty = unset
  std::string DataFileName = "testdata.dat";  // the data file name as entered
  std::string DataFileBaseName;  // the name without its folder part
  std::string DataFileAbsolute;  // absolute form of a name with "/", resolved at the first load

  // ---- parameters and constants ----
  int BootstrapCount = 1;
  int BootstrapLoci = -1;
  int PermutationCount = 0;
  double InfiniteDistance = 10.0;
  double UndefinedValue = -32767.0;
  int RichnessSampleSize = -1;
  FileHandle RunLog;  // the open run log, or none
  double ConfidenceAlpha = 0.05;
  double JackknifeFraction = 0.1;
  int HetRangeReplicas = 1000;
  int ReplicaLoci = -1;
  int ReplicaCount = 1000;

  // ---- counters and data ----
  CounterTable PopCounts;  // row 0 pooled, row p population p; empty until CountAllels
  CounterTable IndCounts;  // one row per individual in population order
  std::unique_ptr<Datensatz> DataSet;

  int GapStepFactor = 5;
  int GapMaxBp = 15;
  int MaxAlleleSize = 300;
  int MinAlleleSize = 35;
  int LociCount = 0;
  int PopulationCount = 0;
  int IndividualCount = 0;
  int LeadingColumns = 0;
  int HeaderLines = 0;
  int MaxChromosomes = 0;
  std::int8_t ColumnFormat = 0;

  // Set when a result file could not be written completely or an analysis
  // was skipped; the command line then ends with an error status.
  bool WriteFailed = false;
  // Likely mistakes the check found in the data file (shown and written
  // to "Warnings.txt" by the load).
  qvl::DataWarnings Warnings;
  // Input files named for the run that could not be used (the IM locus
  // information file); the run log's end line names them.
  std::vector<std::string> UnusedInputs;
  // The current result folder: its descriptor, what this program made in
  // it, the sub-folder worked in, and the names of what failed.
  ResultTree Results;

  // ---- the record of a run (app/runrecord.cpp) ----
  // How the run was asked for: the command line as typed, or empty for the
  // menu; the run log records it after its step lines.
  std::string CommandLine;
  // The folder that holds the numbered result folders (-o); empty: beside
  // the data file.
  std::string ResultParent;
  // What did not run or finish in the last run, each "what: why".
  std::vector<std::string> Skipped;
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
  // number of files in it, the headline results and what was skipped.
  void PrintRunSummary() const;

  // ---- report (app/report.cpp) ----
  // Whether a run writes "report.html", its figures and "results.tsv".
  bool ReportEnabled = true;
  // The numbers of the current run as the analyses write them; exists only
  // while a run is in progress (also without the report: the headline
  // results come from it).
  std::unique_ptr<qvl::report::Results> Report;
  // Starts the collector of a run and records the data set.
  void StartReport();
  // Writes the report files into the result folder and ends the collector.
  void FinishReport();

  // ---- load, run and re-run (app/analysedataobj.cpp, input/) ----
  // Checks the data file and builds the empty data set; 0 accepted (input/datafilecheck.cpp).
  int CheckDataFile(std::FILE* file);
  // Creates and enters the result folder, opens the run log, reads the data.
  // 0 when both worked; 1 no result folder (nothing read); -1 the data could
  // not be read (the new result folder is removed again).
  int ReadDataFile(std::FILE* file);
  // Fills the data set from the checked file (input/datafilereader.cpp).
  int GetDataFile(std::FILE* file);
  // Reads the IM locus information file into the loci (input/iminfo.cpp).
  int ReadIMInfo(std::FILE* file);
  // Creates and enters a new numbered result folder and opens its run log;
  // 0, or 1 when no folder was made and entered (input/initpath.cpp).
  int InitPath();
  // New result folder and run log for a second run on loaded data; 1 when
  // no data are loaded or no new folder could be made (do not run then).
  int LinkResultNew();
  // The analysis pipeline.
  int WriteOutput(long bootstraps, long permutations);
  // Writes the settings block of the run log (app/runlog.cpp).
  int WriteDataLog(long bootstraps, long permutations);

  // ---- shared steps of every analysis (input/resultfolder.cpp) ----
  // Creates the sub-folder `name` of the result folder (or enters it when
  // this run made it already) and makes it the working folder. Returns 0, or
  // 2 (message msgNeither printed) when it can be neither created nor
  // entered (something this run did not make has its name), or 1 (message
  // msgEnter) when it was created but cannot be entered. Messages get the
  // folder's name as their text; a failure sets WriteFailed.
  // With `relative` the name is taken against the working folder (the
  // IM_Format folder inside Formats&Data).
  int EnterSubFolder(const char* name, int msgNeither, int msgEnter, bool relative = false);
  // Changes the working folder back to the result folder; 0 or 1 (message 14 when asked).
  int ReturnToResultFolder(bool reportFailure = false);
  // Appends one step line to the run log: "\n" text "\n", flushed.
  void LogStep(const char* text);
  // Opens a result file in the working folder (OpenResultFile: created new,
  // or a file this run made); reports a failure on the console, sets
  // WriteFailed and returns an empty handle. Write errors are reported when
  // the handle closes.
  FileHandle OpenResult(const char* name, const char* mode = "wb");
  // Closes a result file; a failed write or close is reported on the console
  // with the file's name and sets WriteFailed. Returns false then.
  bool CloseResult(FileHandle& file);
  // Reports on the console that `analysis` could not run or finish, and
  // why; the run then counts as incomplete (WriteFailed).
  void ReportUnfinished(const char* analysis, const char* reason);
  // Records that `name` (in the working sub-folder) was not written and sets WriteFailed.
  void MarkFailed(const std::string& name);
  // The last line of the run log: that the run completed, or what failed,
  // or the signal that interrupted it (`signal` 0: not interrupted).
  void LogEndOfRun(int signal);

  // ---- descriptive statistics (stats/) ----
  int CountAllels();
  int CountIAllels();
  int Uebersicht();
  int GenErrorReport();
  int TABAusgabe();
  int GruppenAusgabe();
  int calcGST();

  // ---- conversions (convert/) ----
  int MakeGenePop();
  int MakeNextFormates();
  int MakeIMFormat();

  // ---- distances (distance/) ----
  int CalcDistancesPop(long bootstraps);
  int CalcDistancesInd(long bootstraps);

  // ---- F-statistics (fstat/) ----
  int CalcDistancesSpecial(long permutations);

  // ---- heterozygosity range (hetrange/) ----
  int CalcHetRange();

  // Private helpers of the analyses are declared below, each subsystem in its own block.
  // ---- descriptive statistics helpers ----
  // Builds PopCounts (CountAllels) unless they hold one row per population
  // plus the pool; false when there is no data set.
  bool EnsurePopCounts();
  // Writes the locus-name header of a table: the names, and for two-column
  // data a second line with the second names (stats/statstables.cpp).
  void WriteLocusHeader(std::FILE* file) const;
  // Writes a row label: "Total\t" for row 0, else the population name and a tab.
  void WriteRowLabel(std::FILE* file, int row) const;
  // True for data with two columns per locus.
  bool TwoColumnData() const { return ColumnFormat == 2; }
  // ---- distance helpers ----
  // Replicate loop of the population distances (distance/popdistance.cpp):
  // 0, -3 no measure selected, -1/-2 pair tables not allocated, -5 counters
  // missing or not matching the data set.
  int POP_DIST_POSA();
  // Replicate loop of the individual distances (distance/inddistance.cpp), same codes.
  int IND_DIST_POSA();
  // ---- F-statistics helpers ----
  // Pairwise estimator of one pair (fstat/wc84.cpp); used by the permutation
  // tests and the heterogeneity analysis.
  int FST_SINGLE_WC84(int pA, int pB, CMatrix* matrices, CounterTable& counters, int nLoci, int rowA,
                      int rowB, std::FILE* file, CMatrix& perLocus);
  // The estimator over every pair of the loaded data set (fstat/wc84.cpp).
  int FST_PAIR_WC84(CMatrix* matrices, CounterTable& counters, CMatrix& perLocus);
  // Pairwise F-statistics run (fstat/pairwise.cpp).
  int FST_ALLG();
  // Global F-statistics run (fstat/globalfst.cpp).
  int FST_ALLGGLOBAL();
  // F-beta (fstat/fbeta.cpp).
  int F_BETA_ALLG();
  // Heterogeneity among loci for every pair, from the per-locus Fst matrix
  // (loci x pairs); appends to "LocusFHeterogeneity.xls" (fstat/heterogeneity.cpp).
  int LocusHeterogeneityPairs(CMatrix& perLocus);
  // Permutation test of every pair (fstat/permutation.cpp): p-values of the
  // observed Fst, Fit, Fis into pValues (upper triangle p, lower triangle p
  // times the number of pairs). 0, or -1 without working storage.
  int FST_P_WC84(CMatrix* pValues, CMatrix* observed, CounterTable& counts, CMatrix& perLocus);
  // Permutation test after random discarding or jackknifing
  // (fstat/rdpermutation.cpp): results become means over the draws; bounds
  // with FF_CI_TEST. 0, or -1 without working storage.
  int FST_RD_WC84(CMatrix* pValues, CMatrix* results, CounterTable& counts, CMatrix& lowerBound,
                  CMatrix& upperBound, CMatrix& perLocus);
  // Draws a new slot map of random discarding and jackknifing (fstat/rdpermutation.cpp).
  int CreateNewDataSheetMix(class PairSlotMap& slotMap);
  // Global estimator over all populations (fstat/globalfst.cpp): Fst, Fit,
  // Fis, Gst and Gst' over loci, the same per locus in the 5-row matrix
  // (one column per locus). counters: pooled row first, population k at k.
  int FST_GLOBAL_WC84(double& fst, double& fit, double& fis, double& gst, double& gstPrime,
                      CMatrix* perLocus, const CounterTable& counters, int nLoci, int nPops);
  // Global permutation test (fstat/globalpermutation.cpp): p-values of the
  // observed global Fst, Gst, Gst', over loci and per locus (3-row matrix).
  int FST_GLOBAL_P_WC84(double& fst, double& gst, double& gstPrime, CMatrix& perLocus,
                        double& pFst, double& pGst, double& pGstPrime, CMatrix& pPerLocus);
  // Heterogeneity among loci over all populations, from the 5-row per-locus
  // matrix; appends to "LocusFHeterogeneity.xls" (fstat/heterogeneity.cpp).
  int LocusHeterogeneityGlobal(CMatrix& perLocus);
  // Hands the global run's values, as "GlobFst.xls" holds them, to the report.
  void AddGlobalFToReport(double fst, double fit, double fis, double gst, double gstPrime, const CMatrix& perLocus,
                          double pFst, double pGst, double pGstPrime, const CMatrix& pPerLocus);
  // F-beta (fstat/fbeta.cpp): per-locus n, A and S columns; the
  // population-specific and the pairwise coefficient into B.
  int F_HELPER(CMatrix& n, CMatrix& a, CMatrix& s);
  int F_Betai_SINGLE(int i, CMatrix& b, CMatrix& n, CMatrix& a, CMatrix& s, bool perLocusMean);
  int F_Betaij_SINGLE(int i, int j, CMatrix& b, CMatrix& n, CMatrix& a, CMatrix& s,
                      bool perLocusMean);
  // ---- conversion helpers ----
  // Locus step of every locus (entry l is locus l + 1; convert/locusstep.cpp).
  std::vector<int> CalcLocusSteps() const;
  // One msvar file per population (convert/nextformats.cpp).
  void WriteMsvarFiles(const std::vector<int>& steps);
  // Migrate and Arlequin files; 0, -1 Migrate file or -2 Arlequin file not created.
  int WriteMigrateArlequin(const std::vector<int>& steps);
  // Pieces of the Arlequin project file.
  int WriteArlequinHeader(std::FILE* file);
  int WriteArlequinPopStart(std::FILE* file, int sampleSize, const char* name);
  int WriteArlequinPopEnd(std::FILE* file);
  int WriteArlequinEnde(std::FILE* file);
  // IM pair file of populations a < b (0-based) with their names; an empty
  // handle when it cannot be created (convert/imformat.cpp).
  FileHandle WriteIMHeader(int a, int b, const std::string& nameA, const std::string& nameB);
  // One locus block (locus l, 0-based) of the IM pair file of populations
  // a < b (0-based), appended to out; -1 when the locus is not typed in both
  // populations (nothing appended), else 0. `texts` holds the locus lines'
  // fixed parts and the gene-copy lines of every population and locus, built
  // once per run (convert/imformat.cpp).
  int AppendIMLocus(std::string& out, int a, int b, int l, const IMCopyTexts& texts);
  // Divisor of the IM values at locus l (0-based): the repeat unit (at least
  // 1) when reducing to repeat units, else the locus step.
  int IMDivisor(int l, int step) const;
  // ---- heterozygosity-range helpers ----
  // The resampling run over all populations (hetrange/hetrange.cpp); 0.
  int MakeHetRangeAnalyse();
  // Draws replica `replica` of population `population` (0-based) into the
  // sample table of `work`; 0.
  int MakeHetReplika(int replica, int population, HetRangeWork& work);
  // Evaluates one replica at every locus, accumulates into `results` and
  // writes the replica files that are open; 0, or -100 when the last
  // locus's heterozygosity is undefined.
  int AnalyseHetReplika(int replica, int population, HetRangeWork& work, CMatrix& results,
                        std::FILE* hetFile, std::FILE* varFile, std::FILE* alleleFile);
};
