// The command-line front end.
#include "app/cczqvl.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "output/ausgabe.h"
#include "app/loaddata.h"
#include "numeric/randsci.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Removes n characters from the front (or the rest, if fewer remain).
void RemoveFront(std::string& text, std::size_t n) { text.erase(0, std::min(n, text.size())); }

// Removes the front word up to and including the next blank after its
// first character, or everything when no blank follows.
void SkipWord(std::string& text) {
  const std::size_t blank = text.find(' ', 1);
  if (blank == std::string::npos)
    text.clear();
  else
    text.erase(0, blank + 1);
}

// Removes leading blanks while more than one character remains. False when
// the option has no further word (nothing or a single blank is left).
bool NextWord(std::string& text) {
  while (text.size() > 1 && text[0] == ' ') text.erase(0, 1);
  return !(text.empty() || text == " ");
}

// The number of an "n=" or "bl=" word: a decimal integer from the
// character after the "=", 0 when none is there.
int WordNumber(const std::string& text, std::size_t keyLength) {
  int value = 0;
  if (!ParseLeadingInt(text.c_str() + keyLength, value)) value = 0;
  return value;
}

// The option's text after its keyword and one directly following ":".
std::string AfterKeyword(const char* option, std::size_t keyLength) {
  std::string text(option + keyLength);
  if (!text.empty() && text[0] == ':') text.erase(0, 1);
  return text;
}

// The first blank-delimited word of an option text.
std::string FirstWord(const char* option) {
  const char* blank = std::strchr(option, ' ');
  return blank ? std::string(option, blank) : std::string(option);
}

}  // namespace

int CCommandZeileQVL::AnalyseCommando(const char* option) {
  if (option == nullptr || option[0] != '-') return 0;
  const std::string text(option);
  if (StartsWith(text, "-informat")) return InputFormatOption(AfterKeyword(option, 9));
  if (StartsWith(text, "-i")) return FileOption(AfterKeyword(option, 2), dataFileName_);
  if (StartsWith(text, "-fim")) return FileOption(AfterKeyword(option, 4), imFileName_);
  if (StartsWith(text, "-fst")) return FstOption(AfterKeyword(option, 4));
  if (StartsWith(text, "-dist")) return DistOption(AfterKeyword(option, 5));
  if (StartsWith(text, "-format")) return FormatOption(AfterKeyword(option, 7));
  if (StartsWith(text, "-hetrange")) return HetRangeOption(AfterKeyword(option, 9));
  if (StartsWith(text, "-rare")) return RareOption(AfterKeyword(option, 5));
  if (StartsWith(text, "-seed")) return SeedOption(AfterKeyword(option, 5));
  if (StartsWith(text, "-report")) return ReportOption(AfterKeyword(option, 7));
  if (StartsWith(text, "-threads")) return ThreadsOption(AfterKeyword(option, 8));
  const std::string word = FirstWord(option);
  if (word == "-h" || word == "-help" || word == "--help") {
    PrintUsage();
    stopRequested_ = true;
    return 1;
  }
  if (word == "--version") {
    std::printf("Quorvel %s\n", kQvlVersion);
    std::fflush(stdout);
    stopRequested_ = true;
    return 1;
  }
  return -1;
}

int CCommandZeileQVL::FileOption(std::string text, std::string& name) {
  while (text.size() > 1 && text[0] == ' ') text.erase(0, 1);
  if (text == " ") {
    std::printf("No Filename!\n");
    std::fflush(stdout);
    return -1;
  }
  name = text;
  return 1;
}

// -informat qvl|genepop|structure [words]: the data file's format instead
// of the one detected from its content.
int CCommandZeileQVL::InputFormatOption(const std::string& text) {
  std::string error;
  if (!qvl::ParseInputWords(text, input_, error)) {
    std::printf("%s\n", error.c_str());
    std::fflush(stdout);
    return -1;
  }
  return 1;
}

int CCommandZeileQVL::FstOption(std::string text) {
  settings_.Switches |= SW_FSTAT;
  bool global = false;
  bool pairwise = false;
  bool beta = false;
  const std::uint32_t hw = FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED;
  while (NextWord(text)) {
    if (StartsWith(text, "global")) {
      RemoveFront(text, 6);
      global = true;
    } else if (StartsWith(text, "g")) {
      RemoveFront(text, 1);
      global = true;
    } else if (StartsWith(text, "pairwise")) {
      RemoveFront(text, 8);
      pairwise = true;
    } else if (StartsWith(text, "p")) {
      RemoveFront(text, 1);
      pairwise = true;
    } else if (StartsWith(text, "beta")) {
      RemoveFront(text, 4);
      beta = true;
    } else if (StartsWith(text, "locus")) {
      RemoveFront(text, 5);
      settings_.FstFlags |= FF_PER_LOCUS_PAIR;
    } else if (text == "HW") {
      text.clear();
      settings_.FstFlags &= ~hw;
    } else if (StartsWith(text, "HW=YES")) {
      RemoveFront(text, 6);
      settings_.FstFlags &= ~hw;
    } else if (StartsWith(text, "HW=")) {
      RemoveFront(text, 5);
      settings_.FstFlags |= hw;
    } else if (StartsWith(text, "HW")) {
      RemoveFront(text, 2);
      settings_.FstFlags &= ~hw;
    } else if (StartsWith(text, "n=")) {
      settings_.Permutations = std::max(0, WordNumber(text, 2));
      SkipWord(text);
    } else if (StartsWith(text, "RD=OFF")) {
      RemoveFront(text, 6);
      settings_.FstFlags &= ~FF_RANDOM_DISCARD;
    } else if (StartsWith(text, "RD=ON")) {
      RemoveFront(text, 5);
      settings_.FstFlags |= FF_RANDOM_DISCARD;
    } else if (StartsWith(text, "RD")) {
      RemoveFront(text, 2);
    } else {
      SkipWord(text);
    }
  }
  // Which runs: global alone, both, or pairwise alone.
  if (global || pairwise) settings_.FstFlags &= ~(FF_GLOBAL | FF_NO_PAIRWISE);
  if (global && !pairwise) settings_.FstFlags |= FF_GLOBAL | FF_NO_PAIRWISE;
  if (global && pairwise) settings_.FstFlags |= FF_GLOBAL;
  if (beta) {
    settings_.FstFlags |= FF_BETA;
    if (!(global && pairwise)) {
      settings_.FstFlags |= FF_GLOBAL | FF_NO_PAIRWISE;
      settings_.Permutations = 0;
    }
  } else {
    settings_.FstFlags &= ~FF_BETA;
  }
  return 1;
}

int CCommandZeileQVL::DistOption(std::string text) {
  struct Measure {
    const char* upper;
    const char* lower;
    std::uint32_t bit;
  };
  static const Measure kMeasures[] = {
      {"POSA", "posa", DF_DPS}, {"FSS", "fss", DF_DFS}, {"ADA", "ada", DF_DAD}, {"KSC", "ksc", DF_DKF},
      {"DMS", "dms", DF_DMU},   {"ASD", "asd", DF_D1},  {"CAS", "cas", DF_DC_DA}, {"DAN", "dan", DF_DC_DA},
      {"DSG", "dsg", DF_DS},
  };
  while (NextWord(text)) {
    const Measure* found = nullptr;
    for (const Measure& m : kMeasures) {
      if (StartsWith(text, m.upper) || StartsWith(text, m.lower)) {
        found = &m;
        break;
      }
    }
    if (found != nullptr) {
      RemoveFront(text, std::strlen(found->upper));
      settings_.PopDistFlags |= found->bit;
    } else if (StartsWith(text, "population")) {
      RemoveFront(text, 10);
      settings_.Switches |= SW_POP_DIST;
    } else if (StartsWith(text, "p")) {
      RemoveFront(text, 1);
      settings_.Switches |= SW_POP_DIST;
    } else if (StartsWith(text, "individual")) {
      RemoveFront(text, 10);
      settings_.Switches |= SW_IND_DIST;
    } else if (StartsWith(text, "i")) {
      RemoveFront(text, 1);
      settings_.Switches |= SW_IND_DIST;
    } else if (StartsWith(text, "n=")) {
      const int n = WordNumber(text, 2);
      settings_.Bootstraps = n <= 0 ? 1 : n;
      SkipWord(text);
    } else if (StartsWith(text, "calc=ln")) {
      RemoveFront(text, 7);
      settings_.Switches |= SW_DIST_LN;
    } else if (StartsWith(text, "calc=1")) {
      RemoveFront(text, 7);
      settings_.Switches &= ~SW_DIST_LN;
    } else if (StartsWith(text, "nexus") || StartsWith(text, "NEXUS")) {
      RemoveFront(text, 5);
      settings_.PopDistFlags |= DF_NEXUS;
    } else if (StartsWith(text, "locus")) {
      RemoveFront(text, 5);
      settings_.PopDistFlags |= DF_PER_LOCUS;
    } else if (StartsWith(text, "l")) {
      RemoveFront(text, 1);
      settings_.PopDistFlags |= DF_PER_LOCUS;
    } else if (StartsWith(text, "bl=")) {
      const int n = WordNumber(text, 3);
      settings_.BootstrapLoci = n <= 0 ? -1 : n;
      SkipWord(text);
    } else {
      SkipWord(text);
    }
  }
  return 1;
}

int CCommandZeileQVL::FormatOption(std::string text) {
  while (NextWord(text)) {
    if (StartsWith(text, "msvar")) {
      RemoveFront(text, 5);
      settings_.Switches |= SW_FMT_MSVAR;
    } else if (StartsWith(text, "arlequin")) {
      RemoveFront(text, 8);
      settings_.Switches |= SW_FMT_ARLEQUIN;
    } else if (StartsWith(text, "migrate")) {
      RemoveFront(text, 7);
      settings_.Switches |= SW_FMT_MIGRATE;
    } else if (StartsWith(text, "im")) {
      RemoveFront(text, 2);
      settings_.Switches |= SW_FMT_IM;
    } else {
      SkipWord(text);
    }
  }
  return 1;
}

int CCommandZeileQVL::HetRangeOption(std::string text) {
  settings_.Switches |= SW_HETRANGE;
  while (NextWord(text)) {
    if (StartsWith(text, "linked")) {
      RemoveFront(text, 6);
      settings_.HetRangeFlags |= HF_LOCI_LINKED;
    } else if (StartsWith(text, "l")) {
      RemoveFront(text, 1);
      settings_.HetRangeFlags |= HF_LOCI_LINKED;
    } else if (StartsWith(text, "ind")) {
      RemoveFront(text, 3);
      settings_.HetRangeFlags |= HF_SAMPLE_INDIVIDUALS;
    } else if (StartsWith(text, "RD=OFF")) {
      RemoveFront(text, 6);
      settings_.HetRangeFlags &= ~HF_RANDOM_DISCARD;
    } else if (StartsWith(text, "RD=ON")) {
      RemoveFront(text, 5);
      settings_.HetRangeFlags |= HF_RANDOM_DISCARD;
    } else if (StartsWith(text, "RD")) {
      RemoveFront(text, 2);
    } else if (StartsWith(text, "zero=ON")) {
      RemoveFront(text, 7);
      settings_.HetRangeFlags |= HF_ZERO_CORRECT;
    } else if (StartsWith(text, "zero=OFF")) {
      RemoveFront(text, 8);
      settings_.HetRangeFlags &= ~HF_ZERO_CORRECT;
    } else if (StartsWith(text, "zero")) {
      RemoveFront(text, 4);
      settings_.HetRangeFlags &= ~HF_ZERO_CORRECT;
    } else if (StartsWith(text, "n=")) {
      settings_.HetRangeReplicas = std::max(0, WordNumber(text, 2));
      SkipWord(text);
    } else {
      SkipWord(text);
    }
  }
  return 1;
}

int CCommandZeileQVL::ReportOption(std::string text) {
  while (NextWord(text)) {
    if (StartsWith(text, "off") || StartsWith(text, "OFF")) {
      RemoveFront(text, 3);
      settings_.Report = false;
    } else if (StartsWith(text, "on") || StartsWith(text, "ON")) {
      RemoveFront(text, 2);
      settings_.Report = true;
    } else {
      SkipWord(text);
    }
  }
  return 1;
}

int CCommandZeileQVL::RareOption(std::string text) {
  while (text.size() > 1 && text[0] == ' ') text.erase(0, 1);
  double x = 0.0;
  if (!ParseLeadingReal(text.c_str(), x)) x = 0.0;
  settings_.RichnessSampleSize = x < 0 ? -1 : DoubleToCopies(x);
  return 1;
}

// -seed N: every analysis that seeds from the clock uses N instead, so that
// a run can be repeated exactly.
int CCommandZeileQVL::SeedOption(std::string text) {
  while (!text.empty() && text[0] == ' ') text.erase(0, 1);
  char* end = nullptr;
  errno = 0;
  const long seed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || errno == ERANGE) return -1;
  while (*end == ' ') ++end;
  if (*end != '\0') return -1;
  draws_.seed.SetFixedSeed(seed);
  return 1;
}

// -threads N: the permutation tests and the population distances run on N
// threads (1 ... 4096); the results do not depend on N.
int CCommandZeileQVL::ThreadsOption(std::string text) {
  while (!text.empty() && text[0] == ' ') text.erase(0, 1);
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || errno == ERANGE || n < 1 || n > 4096) return -1;
  while (*end == ' ') ++end;
  if (*end != '\0') return -1;
  settings_.Threads = static_cast<int>(n);
  return 1;
}

void CCommandZeileQVL::PrintUsage() {
  std::printf(
      "Quorvel %s - analysis of microsatellite genotype data\n"
      "\n"
      "Usage: qvl                      interactive menu\n"
      "       qvl -i FILE [options]    one run on FILE, exit status 1 (255 after an error)\n"
      "\n"
      "Options (an option's words follow it, separated by blanks; \"-opt:word\" is \"-opt word\"):\n"
      "  -i FILE        the genotype data file (a name with blanks may be given as several words):\n"
      "                 the program's own format, Genepop or Structure, told apart by the content\n"
      "  -informat WORDS  the data file's format instead of the detected one\n"
      "                   qvl | genepop     the program's own format, or Genepop\n"
      "                   structure         Structure, with words for what the file does not tell:\n"
      "                     rows=1|2        rows per individual\n"
      "                     label=N pop=N   columns of the label and the population (0 = none)\n"
      "                     loci=N          the loci are the last N columns\n"
      "                     markers=0|1     the first line holds the marker names\n"
      "                     missing=X       the missing allele (default -9)\n"
      "                     poplabel=N      the population is the label without its last N characters\n"
      "  -fim FILE      IM locus information file (for -format im)\n"
      "  -fst WORDS     F-statistics (without words: global F-statistics only)\n"
      "                   global | g        global F-statistics\n"
      "                   pairwise | p      pairwise F-statistics (with global: both)\n"
      "                   beta              F-beta (global only and no permutations,\n"
      "                                     unless global and pairwise are both given)\n"
      "                   locus             Fst per locus and population pair\n"
      "                   HW | HW=YES       assume Hardy-Weinberg (resample alleles, loci unlinked)\n"
      "                   HW=NO             resample genotypes, loci linked (default)\n"
      "                   n=N               N permutations (default 10000, 0 = none)\n"
      "                   RD=ON | RD=OFF    random discarding before permutation (default off)\n"
      "  -dist WORDS    distances\n"
      "                   population | p    distances between populations\n"
      "                   individual | i    distances between individuals\n"
      "                   POSA FSS ADA KSC DMS ASD CAS DAN DSG   measures (also in lower case):\n"
      "                                     Dps Dfs Dad Dkf Dmu D1 Dc+Da Dc+Da Ds\n"
      "                   n=N               N bootstraps over loci (default 1 = none)\n"
      "                   bl=N              N loci per bootstrap (default all)\n"
      "                   calc=ln | calc=1  -ln(similarity) or 1-similarity (default)\n"
      "                   nexus | NEXUS     NEXUS blocks of the individual distances\n"
      "                   locus | l         distance per population pair and locus\n"
      "  -format WORDS  files for other programs: msvar arlequin migrate im\n"
      "  -hetrange WORDS  heterozygosity range by resampling\n"
      "                   linked | l        loci are linked\n"
      "                   individual        sample individuals instead of chromosomes\n"
      "                   RD=ON | RD=OFF    random discarding of inbred data (default off)\n"
      "                   zero=ON | zero=OFF  correct heterozygosities of 0 and 1 (default on)\n"
      "                   n=N               N replicas (default 1000)\n"
      "  -rare X        allelic richness for X individuals (default: smallest sample per locus)\n"
      "  -seed N        fixed seed N for every randomised analysis (default: the clock)\n"
      "  -threads N     N threads for the permutation tests and the population distances\n"
      "                 (default: every available core; the results are the same for every N)\n"
      "  -h, -help, --help   this text\n"
      "  --version      the program version\n"
      "\n"
      "Example: qvl -i nancycats.dat -dist population POSA -fst pairwise n=1000\n"
      "         qvl -i study.gen -fst pairwise n=1000\n",
      kQvlVersion);
  std::fflush(stdout);
}

int CCommandZeileQVL::Analyse(int argc, char** argv) {
  if (argc < 2) return 0;
  // Arguments before the first "-" argument form an option without "-",
  // which applies nothing.
  std::string option;
  auto apply = [this, &option]() {
    if (AnalyseCommando(option.c_str()) < 0) {
      std::printf("\nSetting is incorrect!\nPlease check command:%s !", option.c_str());
      std::fflush(stdout);
      return false;
    }
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    if (arg[0] == '-') {
      if (!apply()) return -1;
      if (stopRequested_) return 0;
      option = arg;
    } else {
      option += " ";
      option += arg;
    }
  }
  if (!apply()) return -1;
  if (stopRequested_) return 0;
  return Run();
}

int CCommandZeileQVL::Run() {
  if (dataFileName_.empty()) {
    std::printf("\nNo filename specified!");
    std::fflush(stdout);
    return -1;
  }
  FileHandle imFile;
  std::string imReason;
  data_ = LoadDataSet(dataFileName_, imFileName_, &imFile, &imReason, input_);
  if (!data_) return -1;
  data_->UseSessionState(draws_, factorials_);
  // A named IM file that cannot be used is reported; the run goes on
  // without it and the command line ends with the error status.
  bool imFailed = false;
  if (!imFileName_.empty()) {
    if (imFile) {
      imFailed = data_->ReadIMInfo(imFile.get()) != 0;
      imFile.Close();
      if (imFailed)
        std::printf("\nThe IM locus information file '%s' is not used!\n", ConsoleText(imFileName_).c_str());
    } else {
      imFailed = true;
      std::printf("\nCan't open '%s' as IM-Format-Helper-File!\n", imFileName_.c_str());
      std::printf("%s\n", imReason.c_str());
    }
    std::fflush(stdout);
    if (imFailed) {
      data_->UnusedInputs.push_back(imFileName_);
      data_->WriteFailed = true;
    }
  }
  // The individual distances take the measures of the population distances.
  settings_.IndDistFlags = settings_.PopDistFlags;
  data_->Settings = settings_;
  data_->WriteOutput(settings_.Bootstraps, settings_.Permutations);
  data_->CloseResult(data_->RunLog);  // the run log is a result file too
  return data_->WriteFailed || imFailed ? -1 : 1;
}
