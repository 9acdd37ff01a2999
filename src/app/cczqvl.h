// The command-line front end: collects the arguments into options, applies
// each to its own copy of the settings, loads the data file and runs the
// pipeline once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "core/settings.h"
#include "input/foreigninput.h"

class CCommandZeileQVL {
 public:
  CCommandZeileQVL() = default;
  ~CCommandZeileQVL() = default;
  CCommandZeileQVL(const CCommandZeileQVL&) = delete;
  CCommandZeileQVL& operator=(const CCommandZeileQVL&) = delete;

  // The whole command-line run: 1 after a run, -1 after an error, 0 without
  // arguments or after -h/--help/--version.
  int Analyse(int argc, char** argv);
  // Applies one collected option: 1 applied, 0 empty or not beginning with
  // "-", -1 unknown option or missing file name.
  int AnalyseCommando(const char* option);

  // ---- the settings as the options left them ----
  const RunSettings& Settings() const { return settings_; }
  const std::string& DataFileName() const { return dataFileName_; }
  const std::string& IMFileName() const { return imFileName_; }
  // The data file's format as -informat gave it (detected when not given).
  const qvl::InputChoice& Input() const { return input_; }
  int Bootstraps() const { return settings_.Bootstraps; }
  int BootstrapLoci() const { return settings_.BootstrapLoci; }
  int Permutations() const { return settings_.Permutations; }
  std::uint32_t Switches() const { return settings_.Switches; }
  std::uint32_t PopDistFlags() const { return settings_.PopDistFlags; }
  std::uint32_t FstFlags() const { return settings_.FstFlags; }
  std::uint32_t HetRangeFlags() const { return settings_.HetRangeFlags; }
  int HetRangeReplicas() const { return settings_.HetRangeReplicas; }
  int RichnessSampleSize() const { return settings_.RichnessSampleSize; }
  int ReplicaLoci() const { return settings_.ReplicaLoci; }
  int ReplicaCount() const { return settings_.ReplicaCount; }
  bool Report() const { return settings_.Report; }
  // Threads of the resampling tests as -threads gave them; 0 = every available core.
  int Threads() const { return settings_.Threads; }
  // The warnings about option words read by their first letter.
  const std::vector<std::string>& OptionWarnings() const { return optionWarnings_; }
  // The session's drawing state (the -seed option fixes its seed).
  const qvl::DrawState& Draws() const { return draws_; }
  // True once -h, -help, --help or --version was applied (the run ends then).
  bool StopRequested() const { return stopRequested_; }
  // The data set and result folder of the run; nullptr before a load or after a failed one.
  const AnalyseDataObj* Data() const { return data_.get(); }

  // The usage text of -h.
  static void PrintUsage();

 private:
  int FileOption(std::string text, std::string& name);
  int InputFormatOption(const std::string& text);
  int FstOption(std::string text);
  int DistOption(std::string text);
  int FormatOption(std::string text);
  int DiffOption(std::string text);
  int IbdOption(std::string text);
  int HetRangeOption(std::string text);
  int HardyWeinbergOption(std::string text);
  int RareOption(std::string text);
  int AmovaOption(std::string text);
  int PcaOption(std::string text);
  int SeedOption(std::string text);
  // False, after its message, when distances are asked for without a measure.
  bool DistanceMeasuresNamed() const;
  // -report on | off: the report and the tidy table (default on).
  int ReportOption(std::string text);
  int ThreadsOption(std::string text);
  int QuietOption(const std::string& text);
  int LinkageOption(std::string text);
  int Run();

  std::string dataFileName_;
  std::string imFileName_;
  qvl::InputChoice input_;
  // The session's drawing state and factorial table, lent to the data set.
  qvl::DrawState draws_;
  CFactorial factorials_;
  std::unique_ptr<AnalyseDataObj> data_;
  RunSettings settings_ = CommandLineDefaultSettings();
  bool stopRequested_ = false;
  // The words of every -fst so far: repeated -fst options add up.
  bool fstGlobal_ = false;
  bool fstPairwise_ = false;
  bool fstBeta_ = false;
  // The text of the last -dist option, for the message when population or
  // individual distances have no measure.
  std::string distOption_;
  // -o: the folder of the result folders; empty: beside the data file.
  std::string resultParent_;
  // The arguments of the run, for the run log.
  std::string commandLine_;
  // The warnings about words read by their first letter, for Warnings.txt.
  std::vector<std::string> optionWarnings_;
  // The last option applied was none the program knows.
  bool unknownOption_ = false;
};
