// The command-line front end.
#include "app/cczqvl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include <unistd.h>
#include "amova/amova.h"
#include "amova/amovahelpers.h"

#include "app/loaddata.h"
#include "ibd/coordinates.h"
#include "numeric/randsci.h"
#include "output/ausgabe.h"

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

// How a word of a word option is recognised at the front of the text.
enum class WordKind {
  Prefix,   // the front begins with the word; `removed` characters go
  Initial,  // as Prefix, and the word stands for any word that begins with it:
            // what follows in the same word goes too unless it is a word itself;
            // it follows the full word it stands for in an option's list
  Whole,    // the whole remaining text is the word
  Number,   // the word, then a decimal integer up to the next blank
};

// One word of a word option (-fst, -dist, -format, -hetrange).
struct OptionWord {
  const char* text;
  WordKind kind;
  std::size_t removed;             // characters removed (Prefix, Whole), length of the key (Number)
  std::function<void(int)> apply;  // the effect, with the number of a Number word
  const char* listed;              // how the word is listed in messages; nullptr: not listed
};

// The arguments as one line a shell reads back as the same arguments:
// words of other characters than letters, digits and "_-+=.,:/@%" are
// quoted.
std::string ShellWords(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i] != nullptr ? argv[i] : "";
    if (i > 0) line += ' ';
    const bool plain = !arg.empty() && arg.find_first_not_of(
                                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789_-+=.,:/@%") == std::string::npos;
    if (plain) {
      line += arg;
      continue;
    }
    line += '\'';
    for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

bool OnlyBlanks(const char* text) {
  while (*text == ' ') ++text;
  return *text == '\0';
}

// A decimal whole number within the range of long, with blanks before and
// after it and nothing else.
bool ParseWholeNumber(const std::string& text, long& value) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(begin, &end, 10);
  return end != begin && errno != ERANGE && OnlyBlanks(end);
}

// The distance measures by their -dist names (upper and lower case) and
// the symbols of the result files, in bit order.
struct DistanceMeasureName {
  const char* upper;
  const char* lower;
  const char* symbol;
  std::uint32_t bit;
};
const DistanceMeasureName kDistanceMeasureNames[] = {
    {"POSA", "posa", "Dps", DF_DPS}, {"FSS", "fss", "Dfs", DF_DFS},  {"ADA", "ada", "Dad", DF_DAD},
    {"KSC", "ksc", "Dkf", DF_DKF},   {"DMS", "dms", "Dmu", DF_DMU},  {"ASD", "asd", "D1", DF_D1},
    {"CAS", "cas", "Dc", DF_DC_DA},  {"DAN", "dan", "Da", DF_DC_DA}, {"DSG", "dsg", "Ds", DF_DS},
};
// Resampling genotypes and loci linked: what "HW" switches off.
constexpr std::uint32_t kHardyWeinbergBits = FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED;
// The nine measures of "all" (Rst computes nothing).
constexpr std::uint32_t kAllDistanceMeasures = DF_ALL_MEASURES & ~DF_RST;

// Prints why an option's word cannot be applied, with the option's words.
void ReportBadWord(const char* option, const std::string& word, const char* why, const std::string& valid) {
  std::printf("\n%s: \"%s\" %s. Valid words: %s\n", option, ConsoleText(word).c_str(), why, valid.c_str());
  std::fflush(stdout);
}

// The blank-delimited word of `whole` that holds the character at `pos`.
std::string WordAt(const std::string& whole, std::size_t pos) {
  std::size_t begin = pos == 0 ? std::string::npos : whole.rfind(' ', pos - 1);
  begin = begin == std::string::npos ? 0 : begin + 1;
  const std::size_t end = whole.find(' ', pos);
  return whole.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The listed words of an option, comma-separated.
std::string ListWords(const std::vector<OptionWord>& words) {
  std::string list;
  for (const OptionWord& w : words) {
    if (w.listed == nullptr) continue;
    if (!list.empty()) list += ", ";
    list += w.listed;
  }
  return list;
}

// A word read through an Initial word that is no prefix of the full word
// it stands for ("pairwize" for "pairwise"; "pair" is one) gets a warning
// on standard error, kept in `warnings` for the result folder.
void WarnInitialWord(const char* option, const std::string& word, const OptionWord& initial, const OptionWord& full,
                     std::vector<std::string>& warnings) {
  if (StartsWith(full.text, word.c_str())) return;
  const std::size_t letters = std::strlen(initial.text);
  const std::string by = letters == 1 ? "by its first letter" : "by its first " + std::to_string(letters) + " letters";
  const std::string line = std::string(option) + ": \"" + word + "\" read as \"" + full.text + "\" (" + by + ")";
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", ConsoleText(line).c_str());
  std::fflush(stderr);
  warnings.push_back(line);
}

// The number of single-character edits (insertions, deletions, changes,
// swaps of two neighbours) that turn a into b.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The options of the command line, for the hint after an unknown one.
const char* const kOptionNames[] = {
    "-i",     "-informat", "-fim",     "-fst", "-dist", "-format", "-hetrange", "-rare",
    "-seed",  "-report",   "-threads", "-o",   "-h",    "-help",   "--help",    "--version",
    "-quiet", "-ld",       "-amova",   "-pca", "-hwe",  "-diff",   "-ibd",
};

// The option nearest to the front word of an unknown option (the first of
// equally near ones).
std::string NearestOption(const std::string& option) {
  std::string word = FirstWord(option.c_str());
  word = word.substr(0, word.find(':'));
  const char* nearest = kOptionNames[0];
  std::size_t best = EditDistance(word, nearest);
  for (const char* name : kOptionNames) {
    const std::size_t distance = EditDistance(word, name);
    if (distance < best) {
      best = distance;
      nearest = name;
    }
  }
  return nearest;
}

// Consumes an option's text word by word: the front is compared with the
// words in order (Prefix: as a prefix; Whole: the whole remaining text;
// Number: the word and a decimal integer up to the next blank); a match
// removes its characters and applies its effect. A front that matches
// nothing, and a number that is not one, end the option with -1 and a
// message naming the word and the option's words.
int ApplyWords(const char* option, const std::string& whole, const std::vector<OptionWord>& words,
               std::vector<std::string>& warnings) {
  std::string text = whole;
  bool initialWord = false;  // the current blank-delimited word began with an Initial word
  while (true) {
    if (!text.empty() && text[0] == ' ') initialWord = false;
    if (!NextWord(text)) break;
    const std::size_t pos = whole.size() - text.size();
    const OptionWord* found = nullptr;
    for (const OptionWord& w : words) {
      if (w.kind == WordKind::Whole ? text == w.text : StartsWith(text, w.text)) {
        found = &w;
        break;
      }
    }
    if (found == nullptr && initialWord) {
      SkipWord(text);
      continue;
    }
    if (found == nullptr) {
      ReportBadWord(option, WordAt(whole, pos), "means nothing here", ListWords(words));
      return -1;
    }
    // A word that begins with an Initial word stands for that word.
    if (found->kind == WordKind::Initial && (pos == 0 || whole[pos - 1] == ' ')) initialWord = true;
    if (found->kind == WordKind::Initial && found != words.data())
      WarnInitialWord(option, FirstWord(text.c_str()), *found, found[-1], warnings);
    if (found->kind != WordKind::Number) {
      RemoveFront(text, found->removed);
      found->apply(0);
      continue;
    }
    // The number runs to the next blank: a sign and digits, nothing else.
    const std::string number = FirstWord(text.c_str() + found->removed);
    int value = 0;
    const char* end = nullptr;
    if (number.empty() || !ParseLeadingInt(number.c_str(), value, &end) || *end != '\0' ||
        !(std::isdigit(static_cast<unsigned char>(number[0])) || number[0] == '-' || number[0] == '+')) {
      ReportBadWord(option, WordAt(whole, pos), "is no whole number", ListWords(words));
      return -1;
    }
    found->apply(value);
    SkipWord(text);
  }
  return 1;
}

}  // namespace

int CCommandZeileQVL::AnalyseCommando(const char* option) {
  if (option == nullptr || option[0] != '-') return 0;
  const std::string text(option);
  if (StartsWith(text, "-informat")) return InputFormatOption(AfterKeyword(option, 9));
  if (StartsWith(text, "-ibd")) return IbdOption(AfterKeyword(option, 4));
  if (StartsWith(text, "-i")) return FileOption(AfterKeyword(option, 2), dataFileName_);
  if (StartsWith(text, "-fim")) return FileOption(AfterKeyword(option, 4), imFileName_);
  if (StartsWith(text, "-fst")) return FstOption(AfterKeyword(option, 4));
  if (StartsWith(text, "-dist")) {
    const std::uint32_t asked = settings_.Switches & (SW_POP_DIST | SW_IND_DIST);
    const int result = DistOption(AfterKeyword(option, 5));
    if ((settings_.Switches & (SW_POP_DIST | SW_IND_DIST)) != asked) distOption_ = text;
    return result;
  }
  if (StartsWith(text, "-format")) return FormatOption(AfterKeyword(option, 7));
  if (StartsWith(text, "-diff")) return DiffOption(AfterKeyword(option, 5));
  if (StartsWith(text, "-hetrange")) return HetRangeOption(AfterKeyword(option, 9));
  if (StartsWith(text, "-amova")) return AmovaOption(AfterKeyword(option, 6));
  if (StartsWith(text, "-pca")) return PcaOption(AfterKeyword(option, 4));
  if (StartsWith(text, "-hwe")) return HardyWeinbergOption(AfterKeyword(option, 4));
  if (StartsWith(text, "-rare")) return RareOption(AfterKeyword(option, 5));
  if (StartsWith(text, "-seed")) return SeedOption(AfterKeyword(option, 5));
  if (StartsWith(text, "-report")) return ReportOption(AfterKeyword(option, 7));
  if (StartsWith(text, "-threads")) return ThreadsOption(AfterKeyword(option, 8));
  if (StartsWith(text, "-ld")) return LinkageOption(AfterKeyword(option, 3));
  if (StartsWith(text, "-o")) {
    // No folder at all (a script's unset variable) is an error: the results
    // would land beside the data unasked.
    if (AfterKeyword(option, 2).empty()) {
      std::printf("-o needs the folder for the result folders\n");
      std::fflush(stdout);
      return -1;
    }
    return FileOption(AfterKeyword(option, 2), resultParent_);
  }
  const std::string word = FirstWord(option);
  if (word == "-quiet") return QuietOption(AfterKeyword(option, 6));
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
  unknownOption_ = true;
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
  const std::vector<OptionWord> words = {
      {"global", WordKind::Prefix, 6, [this](int) { fstGlobal_ = true; }, "global (g)"},
      {"g", WordKind::Initial, 1, [this](int) { fstGlobal_ = true; }, nullptr},
      {"pairwise", WordKind::Prefix, 8, [this](int) { fstPairwise_ = true; }, "pairwise (p)"},
      {"p", WordKind::Initial, 1, [this](int) { fstPairwise_ = true; }, nullptr},
      {"beta", WordKind::Prefix, 4, [this](int) { fstBeta_ = true; }, "beta"},
      {"locus", WordKind::Prefix, 5, [this](int) { settings_.FstFlags |= FF_PER_LOCUS_PAIR; }, "locus"},
      {"heterogeneity", WordKind::Prefix, 13, [this](int) { settings_.FstFlags |= FF_HETEROGENEITY; },
       "heterogeneity (het)"},
      {"het", WordKind::Prefix, 3, [this](int) { settings_.FstFlags |= FF_HETEROGENEITY; }, nullptr},
      {"HW", WordKind::Whole, 2, [this](int) { settings_.FstFlags &= ~kHardyWeinbergBits; }, "HW"},
      {"HW=YES", WordKind::Prefix, 6, [this](int) { settings_.FstFlags &= ~kHardyWeinbergBits; }, "HW=YES"},
      {"HW=", WordKind::Prefix, 5, [this](int) { settings_.FstFlags |= kHardyWeinbergBits; }, "HW=NO"},
      {"HW", WordKind::Prefix, 2, [this](int) { settings_.FstFlags &= ~kHardyWeinbergBits; }, nullptr},
      {"n=", WordKind::Number, 2, [this](int n) { settings_.Permutations = std::max(0, n); }, "n=N"},
      {"RD=OFF", WordKind::Prefix, 6, [this](int) { settings_.FstFlags &= ~FF_RANDOM_DISCARD; }, "RD=OFF"},
      {"RD=ON", WordKind::Prefix, 5, [this](int) { settings_.FstFlags |= FF_RANDOM_DISCARD; }, "RD=ON"},
      {"RD", WordKind::Prefix, 2, [](int) {}, nullptr},
      {"ci=", WordKind::Number, 3, [this](int n) { settings_.FstCiReplicates = std::max(0, n); }, "ci=N"},
  };
  if (ApplyWords("-fst", text, words, optionWarnings_) < 0) return -1;
  // Which runs, from the words of every -fst so far: global alone, both, or
  // pairwise alone.
  const bool global = fstGlobal_;
  const bool pairwise = fstPairwise_;
  if (global || pairwise) settings_.FstFlags &= ~(FF_GLOBAL | FF_NO_PAIRWISE);
  if (global && !pairwise) settings_.FstFlags |= FF_GLOBAL | FF_NO_PAIRWISE;
  if (global && pairwise) settings_.FstFlags |= FF_GLOBAL;
  if (fstBeta_) {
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
  std::vector<OptionWord> words;
  auto measure = [this](std::uint32_t bit) { return [this, bit](int) { settings_.PopDistFlags |= bit; }; };
  for (const DistanceMeasureName& m : kDistanceMeasureNames) {
    words.push_back({m.upper, WordKind::Prefix, std::strlen(m.upper), measure(m.bit), m.upper});
    words.push_back({m.lower, WordKind::Prefix, std::strlen(m.lower), measure(m.bit), nullptr});
  }
  // The symbols -h shows beside the names; "Dc+Da" before "Dc", "Dad" before "Da".
  words.push_back({"Dc+Da", WordKind::Prefix, 5, measure(DF_DC_DA), nullptr});
  for (const DistanceMeasureName& m : kDistanceMeasureNames)
    words.push_back({m.symbol, WordKind::Prefix, std::strlen(m.symbol), measure(m.bit), m.symbol});
  const std::vector<OptionWord> others = {
      {"population", WordKind::Prefix, 10, [this](int) { settings_.Switches |= SW_POP_DIST; }, "population (p)"},
      {"p", WordKind::Initial, 1, [this](int) { settings_.Switches |= SW_POP_DIST; }, nullptr},
      {"individual", WordKind::Prefix, 10, [this](int) { settings_.Switches |= SW_IND_DIST; }, "individual (i)"},
      {"i", WordKind::Initial, 1, [this](int) { settings_.Switches |= SW_IND_DIST; }, nullptr},
      {"all", WordKind::Prefix, 3, measure(kAllDistanceMeasures), "all"},
      {"n=", WordKind::Number, 2, [this](int n) { settings_.Bootstraps = n <= 0 ? 1 : n; }, "n=N"},
      {"calc=ln", WordKind::Prefix, 7, [this](int) { settings_.Switches |= SW_DIST_LN; }, "calc=ln"},
      {"calc=1", WordKind::Prefix, 7, [this](int) { settings_.Switches &= ~SW_DIST_LN; }, "calc=1"},
      {"nexus", WordKind::Prefix, 5, [this](int) { settings_.PopDistFlags |= DF_NEXUS; }, "nexus (NEXUS)"},
      {"NEXUS", WordKind::Prefix, 5, [this](int) { settings_.PopDistFlags |= DF_NEXUS; }, nullptr},
      {"locus", WordKind::Prefix, 5, [this](int) { settings_.PopDistFlags |= DF_PER_LOCUS; }, "locus (l)"},
      {"l", WordKind::Initial, 1, [this](int) { settings_.PopDistFlags |= DF_PER_LOCUS; }, nullptr},
      {"bl=", WordKind::Number, 3, [this](int n) { settings_.BootstrapLoci = n <= 0 ? -1 : n; }, "bl=N"},
  };
  words.insert(words.end(), others.begin(), others.end());
  return ApplyWords("-dist", text, words, optionWarnings_);
}

int CCommandZeileQVL::FormatOption(std::string text) {
  auto set = [this](std::uint32_t bit) { return [this, bit](int) { settings_.Switches |= bit; }; };
  const std::vector<OptionWord> words = {
      {"msvar", WordKind::Prefix, 5, set(SW_FMT_MSVAR), "msvar"},
      {"arlequin", WordKind::Prefix, 8, set(SW_FMT_ARLEQUIN), "arlequin"},
      {"migrate", WordKind::Prefix, 7, set(SW_FMT_MIGRATE), "migrate"},
      {"im", WordKind::Prefix, 2, set(SW_FMT_IM), "im"},
      {"all", WordKind::Prefix, 3, set(SW_FMT_MSVAR | SW_FMT_ARLEQUIN | SW_FMT_MIGRATE | SW_FMT_IM), "all"},
      {"genepop-sizes", WordKind::Prefix, 13, [this](int) { settings_.GenepopSizes = true; }, "genepop-sizes"},
  };
  return ApplyWords("-format", text, words, optionWarnings_);
}

int CCommandZeileQVL::HetRangeOption(std::string text) {
  settings_.Switches |= SW_HETRANGE;
  auto set = [this](std::uint32_t bit) { return [this, bit](int) { settings_.HetRangeFlags |= bit; }; };
  auto clear = [this](std::uint32_t bit) { return [this, bit](int) { settings_.HetRangeFlags &= ~bit; }; };
  const std::vector<OptionWord> words = {
      {"linked", WordKind::Prefix, 6, set(HF_LOCI_LINKED), "linked (l)"},
      {"l", WordKind::Initial, 1, set(HF_LOCI_LINKED), nullptr},
      {"individual", WordKind::Prefix, 10, set(HF_SAMPLE_INDIVIDUALS), "individual (ind)"},
      {"ind", WordKind::Initial, 3, set(HF_SAMPLE_INDIVIDUALS), nullptr},
      {"RD=OFF", WordKind::Prefix, 6, clear(HF_RANDOM_DISCARD), "RD=OFF"},
      {"RD=ON", WordKind::Prefix, 5, set(HF_RANDOM_DISCARD), "RD=ON"},
      {"RD", WordKind::Prefix, 2, [](int) {}, nullptr},
      {"zero=ON", WordKind::Prefix, 7, set(HF_ZERO_CORRECT), "zero=ON"},
      {"zero=OFF", WordKind::Prefix, 8, clear(HF_ZERO_CORRECT), "zero=OFF"},
      {"zero", WordKind::Prefix, 4, clear(HF_ZERO_CORRECT), nullptr},
      {"n=", WordKind::Number, 2, [this](int n) { settings_.HetRangeReplicas = std::max(0, n); }, "n=N"},
  };
  return ApplyWords("-hetrange", text, words, optionWarnings_);
}

// -quiet: no progress marks, replicate lines or progress line on standard
// output; the messages naming a step, warnings, errors and the end summary stay.
int CCommandZeileQVL::QuietOption(const std::string& text) {
  if (!OnlyBlanks(text.c_str())) {
    ReportBadWord("-quiet", FirstWord(text.c_str() + text.find_first_not_of(' ')), "means nothing here",
                  "none (-quiet takes no words)");
    return -1;
  }
  settings_.Quiet = true;
  return 1;
}

// -amova [regions=FILE] [dist=identity|size] [n=N]: the analysis of
// molecular variance. The file name of regions= runs to the next blank.
int CCommandZeileQVL::AmovaOption(std::string text) {
  settings_.Amova = true;
  std::string rest;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    const std::string word = text.substr(pos, end - pos);
    if (StartsWith(word, "regions=")) {
      if (word.size() == 8) {
        ReportBadWord("-amova", word, "names no file", "regions=FILE, dist=identity, dist=size, n=N");
        return -1;
      }
      // The run works in its result folder: the name is taken from here.
      std::error_code failed;
      const std::filesystem::path absolute = std::filesystem::absolute(word.substr(8), failed);
      settings_.AmovaRegions = failed ? word.substr(8) : absolute.string();
    } else if (!word.empty()) {
      rest += " " + word;
    }
    pos = end + 1;
  }
  const std::vector<OptionWord> words = {
      {"regions=FILE", WordKind::Prefix, 12, [](int) {}, "regions=FILE"},
      {"dist=identity", WordKind::Prefix, 13, [this](int) { settings_.AmovaSizeDistance = false; }, "dist=identity"},
      {"dist=size", WordKind::Prefix, 9, [this](int) { settings_.AmovaSizeDistance = true; }, "dist=size"},
      {"n=", WordKind::Number, 2, [this](int n) { settings_.AmovaPermutations = std::max(0, n); }, "n=N"},
  };
  return ApplyWords("-amova", rest, words, optionWarnings_);
}

// -pca: principal components of the individuals (no words).
int CCommandZeileQVL::PcaOption(std::string text) {
  settings_.Pca = true;
  return ApplyWords("-pca", text, {}, optionWarnings_);
}

// -hwe [batches=B iterations=I dememorization=D]: the Hardy-Weinberg tests,
// Fis and null alleles, with the private alleles of the descriptive
// statistics.
int CCommandZeileQVL::HardyWeinbergOption(std::string text) {
  settings_.HardyWeinberg = true;
  settings_.PrivateAlleles = true;
  const std::vector<OptionWord> words = {
      {"batches=", WordKind::Number, 8, [this](int n) { settings_.HweBatches = std::max(1, n); }, "batches=B"},
      {"iterations=", WordKind::Number, 11, [this](int n) { settings_.HweIterations = std::max(1, n); },
       "iterations=I"},
      {"dememorization=", WordKind::Number, 15, [this](int n) { settings_.HweDememorization = std::max(0, n); },
       "dememorization=D"},
  };
  return ApplyWords("-hwe", text, words, optionWarnings_);
}

// -diff [pairwise] [global] [ci=N]: Jost's D, Gst and G''st of every
// population pair and over all populations (without words: both), with
// 95 % intervals from N bootstrap replicates over loci.
int CCommandZeileQVL::DiffOption(std::string text) {
  bool named = false;
  const std::vector<OptionWord> words = {
      {"pairwise", WordKind::Prefix, 8, [&](int) { named = settings_.DiffPairwise = true; }, "pairwise (p)"},
      {"p", WordKind::Initial, 1, [&](int) { named = settings_.DiffPairwise = true; }, nullptr},
      {"global", WordKind::Prefix, 6, [&](int) { named = settings_.DiffGlobal = true; }, "global (g)"},
      {"g", WordKind::Initial, 1, [&](int) { named = settings_.DiffGlobal = true; }, nullptr},
      {"ci=", WordKind::Number, 3, [this](int n) { settings_.DiffReplicates = std::max(0, n); }, "ci=N"},
  };
  if (ApplyWords("-diff", text, words, optionWarnings_) < 0) return -1;
  if (!named && !settings_.DiffPairwise && !settings_.DiffGlobal) settings_.DiffPairwise = settings_.DiffGlobal = true;
  return 1;
}

// -ibd coords=FILE [geo=latlon|xy] [log=on|off] [n=N] [ci=N]: isolation by
// distance. The file name runs from "coords=" to the next blank.
int CCommandZeileQVL::IbdOption(std::string text) {
  std::string rest;
  std::string coordinates;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t blank = text.find(' ', from);
    if (blank == std::string::npos) blank = text.size();
    const std::string word = text.substr(from, blank - from);
    if (StartsWith(word, "coords="))
      coordinates = word.substr(7);
    else
      rest += " " + word;
    from = blank + 1;
  }
  const std::vector<OptionWord> words = {
      {"coords=FILE", WordKind::Whole, 0, [](int) {}, "coords=FILE"},
      {"geo=latlon", WordKind::Prefix, 10, [this](int) { settings_.IbdLatLon = true; }, "geo=latlon"},
      {"geo=xy", WordKind::Prefix, 6, [this](int) { settings_.IbdLatLon = false; }, "geo=xy"},
      {"log=on", WordKind::Prefix, 6, [this](int) { settings_.IbdLog = true; }, "log=on"},
      {"log=off", WordKind::Prefix, 7, [this](int) { settings_.IbdLog = false; }, "log=off"},
      {"n=", WordKind::Number, 2, [this](int n) { settings_.IbdPermutations = std::max(0, n); }, "n=N"},
      {"ci=", WordKind::Number, 3, [this](int n) { settings_.IbdReplicates = std::max(0, n); }, "ci=N"},
  };
  if (ApplyWords("-ibd", rest, words, optionWarnings_) < 0) return -1;
  if (!coordinates.empty()) settings_.IbdCoordinates = coordinates;
  if (settings_.IbdCoordinates.empty()) {
    ReportBadWord("-ibd", "coords=FILE", "is missing", ListWords(words));
    return -1;
  }
  return 1;
}

int CCommandZeileQVL::ReportOption(std::string text) {
  const std::vector<OptionWord> words = {
      {"off", WordKind::Prefix, 3, [this](int) { settings_.Report = false; }, "off"},
      {"OFF", WordKind::Prefix, 3, [this](int) { settings_.Report = false; }, nullptr},
      {"on", WordKind::Prefix, 2, [this](int) { settings_.Report = true; }, "on"},
      {"ON", WordKind::Prefix, 2, [this](int) { settings_.Report = true; }, nullptr},
  };
  return ApplyWords("-report", text, words, optionWarnings_);
}

int CCommandZeileQVL::RareOption(std::string text) {
  while (text.size() > 1 && text[0] == ' ') text.erase(0, 1);
  // The word "private" (private alleles and their richness) goes with or
  // without the number.
  std::string others;
  bool privateAlleles = false;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find(' ', begin);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(begin, end - begin);
    if (word == "private")
      privateAlleles = true;
    else if (!word.empty())
      others += (others.empty() ? "" : " ") + word;
    begin = end + 1;
  }
  if (privateAlleles) {
    settings_.PrivateAlleles = true;
    if (others.empty()) return 1;
    text = others;
  }
  double x = 0.0;
  const char* end = nullptr;
  if (!ParseLeadingReal(text.c_str(), x, &end) || !OnlyBlanks(end)) {
    ReportBadWord("-rare", text, "is no number of individuals", "a decimal number X");
    return -1;
  }
  settings_.RichnessSampleSize = x < 0 ? -1 : DoubleToCopies(x);
  return 1;
}

// -ld [batches=B iterations=I dememorization=D]: the genotypic test of
// linkage disequilibrium and the words of its Markov chain.
int CCommandZeileQVL::LinkageOption(std::string text) {
  settings_.LinkageTest = true;
  const std::vector<OptionWord> words = {
      {"batches=", WordKind::Number, 8, [this](int n) { settings_.LdBatches = std::max(1, n); }, "batches=B"},
      {"iterations=", WordKind::Number, 11, [this](int n) { settings_.LdIterations = std::max(1, n); }, "iterations=I"},
      {"dememorization=", WordKind::Number, 15, [this](int n) { settings_.LdDememorization = std::max(0, n); },
       "dememorization=D"},
  };
  return ApplyWords("-ld", text, words, optionWarnings_);
}

// -seed N: every analysis that seeds from the clock uses N instead, so that
// a run can be repeated exactly.
int CCommandZeileQVL::SeedOption(std::string text) {
  long seed = 0;
  if (!ParseWholeNumber(text, seed)) return -1;
  draws_.seed.SetFixedSeed(seed);
  return 1;
}

// -threads N: the resampling analyses and the distances run on N threads
// (1 ... 4096); the results do not depend on N.
int CCommandZeileQVL::ThreadsOption(std::string text) {
  while (!text.empty() && text[0] == ' ') text.erase(0, 1);
  long n = 0;
  if (!ParseWholeNumber(text, n) || n < 1 || n > 4096) {
    ReportBadWord("-threads", text, "is no thread count", "a whole number N from 1 to 4096");
    return -1;
  }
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
      "  -fst WORDS     F-statistics (without words: global F-statistics only; a repeated -fst\n"
      "                 adds its words to the earlier ones)\n"
      "                   global | g        global F-statistics\n"
      "                   pairwise | p      pairwise F-statistics (with global: both)\n"
      "                   beta              F-beta (global only and no permutations,\n"
      "                                     unless global and pairwise are both given)\n"
      "                   locus             Fst per locus and population pair\n"
      "                   heterogeneity | het  heterogeneity among loci (bootstrap over loci)\n"
      "                   HW | HW=YES       assume Hardy-Weinberg (resample alleles, loci unlinked)\n"
      "                   HW=NO             resample genotypes, loci linked (default)\n"
      "                   n=N               N permutations (default 10000, 0 = none)\n"
      "                   RD=ON | RD=OFF    random discarding before permutation (default off)\n"
      "                   ci=N              N bootstrap replicates over loci: 95 %% and 99 %% intervals of\n"
      "                                     the pairs' Fst and of global Fst, Fit, Fis (default 0 = none)\n"
      "  -dist WORDS    distances\n"
      "                   population | p    distances between populations\n"
      "                   individual | i    distances between individuals\n"
      "                   POSA FSS ADA KSC DMS ASD CAS DAN DSG   measures (also in lower case)\n"
      "                   Dps Dfs Dad Dkf Dmu D1 Dc Da Ds        the same measures by their symbols\n"
      "                                     (CAS, DAN, Dc, Da and Dc+Da name Dc and Da together)\n"
      "                   all               all nine measures\n"
      "                                     (population and individual distances need a measure)\n"
      "                                     (the measures named apply to population and individual\n"
      "                                     distances alike: one set for both)\n"
      "                   n=N               N bootstraps over loci (default 1 = none)\n"
      "                   bl=N              N loci per bootstrap (default all)\n"
      "                   calc=ln | calc=1  -ln(similarity) or 1-similarity (default)\n"
      "                   nexus | NEXUS     NEXUS blocks of the individual distances\n"
      "                   locus | l         distance per population pair and locus\n"
      "  -format WORDS  files for other programs: msvar arlequin migrate im, or all of them\n"
      "                   genepop-sizes     Formats&Data/Genepop_sizes.gen: Genepop with allele sizes\n"
      "                                     and the individuals' names (not part of all)\n"
      "  -ibd WORDS     isolation by distance: Fst/(1-Fst) of every population pair against the distance\n"
      "                   coords=FILE       population name and two coordinates per line, tab-separated\n"
      "                   geo=latlon | geo=xy  latitude and longitude in degrees (great-circle km), or x and y\n"
      "                                     (default)\n"
      "                   log=on | log=off  against the natural log of the distance (default on)\n"
      "                   n=N               N Mantel permutations (default 10000)\n"
      "                   ci=N              N bootstrap replicates over loci of the slope (default 1000)\n"
      "  -diff WORDS    differentiation: Jost's D, Gst (Nei & Chesser) and G''st (without words: both)\n"
      "                   pairwise | p      of every population pair\n"
      "                   global | g        over all populations\n"
      "                   ci=N              95%% intervals from N bootstrap replicates over loci\n"
      "  -hetrange WORDS  heterozygosity range by resampling\n"
      "                   linked | l        loci are linked\n"
      "                   individual | ind  sample individuals instead of chromosomes\n"
      "                   RD=ON | RD=OFF    random discarding of inbred data (default off)\n"
      "                   zero=ON | zero=OFF  correct heterozygosities of 0 and 1 (default on)\n"
      "                   n=N               N replicas (default 1000)\n"
      "  -ld WORDS      linkage disequilibrium: the genotypic test of every pair of loci in every\n"
      "                 population (exact where the tables can be enumerated, else a Markov chain)\n"
      "                   batches=B         B batches of the chain (default 100)\n"
      "                   iterations=I      I steps per batch (default 5000)\n"
      "                   dememorization=D  D steps before the first batch (default 10000)\n"
      "  -amova WORDS   analysis of molecular variance (individuals in populations), into Structure/\n"
      "                   regions=FILE      lines \"population<TAB>region\": adds the regions level\n"
      "                   dist=identity | dist=size  allele distance 0/1 (default) or squared size\n"
      "                                     difference (in repeat units where known)\n"
      "                   n=N               N permutations of each test (default 1000, 0 = none)\n"
      "  -pca           principal components of the individuals' allele frequencies, into Structure/\n"
      "  -hwe WORDS     Hardy-Weinberg tests per population and locus (probability test, heterozygote\n"
      "                 deficit and excess), Fis and null alleles, in Hardy-Weinberg/\n"
      "                   batches=B         B batches of the Markov chain (default 20)\n"
      "                   iterations=I      I steps per batch (default 5000)\n"
      "                   dememorization=D  D steps before the first batch (default 10000)\n"
      "  -o DIR         the folder that holds the numbered result folder (default: the data file's)\n"
      "  -rare X        allelic richness for X individuals (default: smallest sample per locus)\n"
      "  -rare private  private alleles and private allelic richness (also with a number X;\n"
      "                 -hwe turns them on too)\n"
      "  -report on|off  the report (report.html) and the tidy table (results.tsv) (default on)\n"
      "  -seed N        fixed seed N for every randomised analysis (default: the clock)\n"
      "  -threads N     N threads for the permutation tests, the bootstraps, F-beta, the\n"
      "                 distances and the heterozygosity range (default: every available core;\n"
      "                 the results are the same for every N)\n"
      "  -quiet         no progress marks, replicate lines or progress line on standard output\n"
      "                 (the steps, warnings, errors and the end summary stay)\n"
      "  -h, -help, --help   this text\n"
      "  A word an option does not know, or a malformed number, is an error (exit status 255).\n"
      "  A word read only by its first letter (pairwize as pairwise) is named on standard error.\n"
      "  --version      the program version\n"
      "\n"
      "Example: qvl -i nancycats.dat -dist population POSA -fst pairwise n=1000\n"
      "         qvl -i study.gen -fst pairwise n=1000\n",
      kQvlVersion);
  std::fflush(stdout);
}

int CCommandZeileQVL::Analyse(int argc, char** argv) {
  if (argc < 2) return 0;
  commandLine_ = ShellWords(argc, argv);
  // Arguments before the first "-" argument form an option without "-",
  // which applies nothing.
  std::string option;
  auto apply = [this, &option]() {
    if (AnalyseCommando(option.c_str()) < 0) {
      std::printf("\nSetting is incorrect!\nPlease check command:%s !", option.c_str());
      std::fflush(stdout);
      if (unknownOption_) std::fprintf(stderr, "\ndid you mean %s?\n", NearestOption(option).c_str());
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
  if (!DistanceMeasuresNamed()) return -1;
  return Run();
}

bool CCommandZeileQVL::DistanceMeasuresNamed() const {
  const std::uint32_t asked = settings_.Switches & (SW_POP_DIST | SW_IND_DIST);
  if (asked == 0 || (settings_.PopDistFlags & kAllDistanceMeasures) != 0) return true;
  const char* what = asked == (SW_POP_DIST | SW_IND_DIST) ? "population and individual distances"
                     : asked == SW_POP_DIST               ? "population distances"
                                                          : "individual distances";
  std::printf("\n-dist: %s need a measure, and none was named. Name one or more of: ", what);
  for (const DistanceMeasureName& m : kDistanceMeasureNames) std::printf("%s (%s) ", m.upper, m.symbol);
  std::printf("or all\n");
  std::printf("\nSetting is incorrect!\nPlease check command:%s !", distOption_.c_str());
  std::fflush(stdout);
  return false;
}

int CCommandZeileQVL::Run() {
  if (dataFileName_.empty()) {
    std::printf("\nNo filename specified!");
    std::fflush(stdout);
    return -1;
  }
  FileHandle imFile;
  std::string imReason;
  // The coordinates file of -ibd is named relative to the folder the
  // program starts in, and checked against the populations before the
  // data is read (no result folder is made for a file that cannot be used).
  if (!settings_.IbdCoordinates.empty() && settings_.IbdCoordinates[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr)
      settings_.IbdCoordinates = std::string(cwd) + "/" + settings_.IbdCoordinates;
  }
  const auto checkCoordinates = [this](const Datensatz& data) {
    if (settings_.IbdCoordinates.empty()) return true;
    std::vector<std::string> names;
    for (int p = 1; p <= data.GetPopAnzahl(); ++p) names.push_back(data.GetPopName(p));
    std::vector<qvl::ibd::Point> points;
    std::string error;
    if (qvl::ibd::CheckCoordinatesFile(settings_.IbdCoordinates, names, settings_.IbdLatLon, points, error))
      return true;
    std::printf("\n-ibd: the coordinates file %s can't be used, nothing is analysed: %s\n",
                ConsoleText(settings_.IbdCoordinates).c_str(), ConsoleText(error).c_str());
    std::fflush(stdout);
    return false;
  };
  data_ = LoadDataSet(dataFileName_, imFileName_, &imFile, &imReason, input_, resultParent_,
                      LoadExtras{settings_.Quiet, optionWarnings_, checkCoordinates});
  if (!data_) return -1;
  data_->UseSessionState(draws_, factorials_);
  // A bad regions file ends the run before any analysis.
  if (settings_.Amova && !settings_.AmovaRegions.empty()) {
    qvl::amova::Regions regions;
    std::string error;
    if (!qvl::amova::ReadRegions(settings_.AmovaRegions, PopulationNames(*data_->DataSet), regions, error)) {
      std::printf("\n-amova: %s\n", ConsoleText(error).c_str());
      std::fflush(stdout);
      return -1;
    }
  }
  data_->CommandLine = commandLine_;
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
  // F-beta alone keeps only global F-statistics and no permutations.
  if (fstBeta_ && fstPairwise_ && !fstGlobal_)
    data_->Skipped.push_back("pairwise F-statistics: with beta they run only when global is named too");
  if (fstBeta_ && !(fstGlobal_ && fstPairwise_) && (settings_.Switches & SW_FSTAT))
    data_->Skipped.push_back("permutation tests: beta without both global and pairwise runs no permutations");
  data_->PrintRunSummary();
  return data_->WriteFailed || imFailed ? -1 : 1;
}
