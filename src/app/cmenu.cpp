// The interactive menu: the loop, the keys of every page, the prompts and
// the run.
#include "app/cmenu.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/loaddata.h"

namespace {
// Longest word read at a prompt.
constexpr std::size_t kMaxWord = 255;
// Longest file name taken at a prompt: the system's path limit (less its
// terminating zero). A longer name is refused, never cut.
constexpr std::size_t kMaxFileName = PATH_MAX - 1;

// False, after saying so, when a file name entered at a prompt is too long to be taken.
bool FileNameFits(const std::string& name) {
  // Both prompts read one character more than the limit, so a word that was cut still shows up as
  // too long. With a limit of 4095, a name of 5000 characters arrives as 4096 and is refused.
  if (name.size() <= kMaxFileName) return true;
  std::printf("\nThe file name is longer than %zu characters; it is not taken!\n", kMaxFileName);
  std::fflush(stdout);
  return false;
}

// Exclusive or flips the given bit and leaves the others alone, so pressing a key twice restores
// the setting. A mask of several bits would flip each one separately, not set them alike.
void Toggle(std::uint32_t& word, std::uint32_t bit) { word ^= bit; }

// The working folder, "" when it cannot be read.
std::string CurrentFolder() {
  // An empty result tells DoWork that there is no folder to go back to.
  char buffer[4097];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}
}  // namespace

// Writes the page, then reads one key, until AnalyseCommand returns 0. The start folder has to be
// recorded before the loop, because DoWork returns to it before a fresh load, so that a relative
// file name keeps its meaning. A nonzero flag returns 1 without starting the menu.
int CMenuAllg::Run(int flag) {
  if (flag != 0) return 1;
  page_ = 0;
  startFolder_ = CurrentFolder();
  std::printf("QVL can now also handle command line arguments!\n");
  std::printf("If you are interested in this function\n");
  std::printf("please read the documentation!\n");
  WriteHeader(0);
  do {
    WriteMenu(0);
  } while (AnalyseCommand(0) != 0);
  std::printf("\nProgram halted");
  std::fflush(stdout);
  return 0;
}

// WriteInformation(7) prints the version without a line feed, so the three calls together make one
// line.
int CMenuAllg::WriteHeader(int flag) {
  if (flag != 0) return 1;
  std::printf("\nWelcome to Quorvel ");
  WriteInformation(7);
  std::printf(" !\n");
  return 0;
}

// The menu's own version, reported beside kQvlVersion by WriteInformation(3).
int CMenuAllg::GetVersion(int& major, int& minor, int) {
  major = 1;
  minor = 2;
  return 0;
}

// Skips only line feeds, so the Enter after a key is not taken as a command, while a blank is
// returned like other characters. Several keys typed on one line are handed out one per call: "dp"
// and Enter opens the distance menu and then its settings page.
int CMenuAllg::GetTaste() {
  std::fflush(stdout);
  int taste = 0;
  do {
    // Once the input has ended, getchar is not called again. The end therefore stays final, even
    // on a terminal that could deliver more characters afterwards.
    taste = inputEnded_ ? EOF : std::getchar();
  } while (taste == '\n');
  if (taste == EOF) inputEnded_ = true;
  return taste;
}

// Shares inputEnded_ with GetTaste, so an end of input met at a prompt also ends the menu at its
// next key. The white space character that ends the word is consumed with it.
bool CMenuAllg::ReadWord(std::string& word, std::size_t limit) {
  std::fflush(stdout);
  word.clear();
  if (inputEnded_) return false;
  int c = std::getchar();
  while (c != EOF && std::isspace(c)) c = std::getchar();
  while (c != EOF && !std::isspace(c)) {
    // Characters beyond the limit are read and dropped. Left in the input, they would be taken as
    // menu keys.
    if (word.size() < limit) word.push_back(static_cast<char>(c));
    c = std::getchar();
  }
  // A word ended by the end of input still counts: the flag is set, but the result is true.
  if (c == EOF) inputEnded_ = true;
  return !word.empty();
}

// The whole word is consumed even when it is not a number, so that its characters do not reach
// AnalyseCommand as keys.
bool CMenuAllg::ReadInt(int& value) {
  std::string word;
  if (!ReadWord(word, kMaxWord)) return false;
  return ParseLeadingInt(word.c_str(), value);
}

bool CMenuAllg::ReadReal(double& value) {
  std::string word;
  if (!ReadWord(word, kMaxWord)) return false;
  return ParseLeadingReal(word.c_str(), value);
}

// Returns 0 to end the loop in Run and -1 to go on, also after an unknown key. Quit, version and
// run are handled before the page switch, so they work on every page and a page cannot give those
// keys another meaning.
int CMenuAllg::AnalyseCommand(int) {
  const int key = GetTaste();
  if (key == EOF || key == 'q' || key == 'Q') return 0;
  if (key == 'v' || key == 'V') {
    WriteInformation(3);
    return -1;
  }
  if (key == '!') {
    DoWork(0);
    return -1;
  }
  bool known = false;
  // The page numbers must agree with those in WriteMenu. A page without a case here reports its
  // keys as unknown.
  switch (page_) {
    case 0: known = MainKey(key); break;
    case 1: known = DistanceMenuKey(key); break;
    case 2: known = DistanceSettingsKey(key); break;
    case 4: known = FstSettingsKey(key); break;
    case 5: known = ConversionKey(key); break;
    case 6: known = HetRangeKey(key); break;
    default: break;
  }
  if (!known) std::printf("\nUnknown command!");
  return -1;
}

// The file name stays, so the next run loads the same file afresh unless another name is entered.
void CMenuAllg::DropData() { data_.reset(); }

bool CMenuAllg::MainKey(int key) {
  switch (key) {
    case 'd':
    case 'D': page_ = 1; return true;
    case 'c':
    case 'C': page_ = 5; return true;
    case 'r':
    case 'R': page_ = 6; return true;
    case 'i':
    case 'I':
      // The data goes before the prompt. If the new name is refused or the input ends, the old
      // name is kept and the next run loads it again.
      DropData();
      EnterFileName();
      return true;
    case 's':
    case 'S':
      if (data_) WriteInformation(6);
      return true;
    case 'a': {
      std::printf("\nPlease enter reference numbers of individuals for allelic richness.\n");
      std::printf("   (-1: take minimal sample number per locus): ");
      double x = 0.0;
      if (ReadReal(x)) {
        // The prompt takes individuals, but the setting holds copies, which the main page halves
        // again for display. A result below 1, such as from the offered -1, is stored as -1: the
        // minimal sample number per locus.
        const int copies = DoubleToCopies(x);
        settings_.RichnessSampleSize = copies >= 1 ? copies : -1;
      }
      std::printf("\n");
      return true;
    }
    case 'X':
      // Removes the data as well as the name, so the next run falls back to the test data.
      DropData();
      if (nameCount_ != 0) {
        names_[0].clear();
        nameCount_ = 0;
      }
      return true;
    default: return false;
  }
}

bool CMenuAllg::DistanceMenuKey(int key) {
  switch (key) {
    case '+': settings_.Switches |= SW_POP_DIST | SW_FSTAT; return true;
    case '-': settings_.Switches &= ~(SW_POP_DIST | SW_FSTAT); return true;
    case 'p':
    case 'P': page_ = 2; return true;
    case 's':
    case 'S': page_ = 4; return true;
    case 'm':
    case 'M': page_ = 0; return true;
    default: return false;
  }
}

bool CMenuAllg::DistanceSettingsKey(int key) {
  std::uint32_t& df = settings_.PopDistFlags;
  switch (key) {
    case 'c':
    case 'C': Toggle(settings_.Switches, SW_POP_DIST); return true;
    case 'i':
    case 'I': Toggle(settings_.Switches, SW_IND_DIST); return true;
    case '1': Toggle(df, DF_DPS); return true;
    case '2': Toggle(df, DF_DFS); return true;
    case '3': Toggle(df, DF_DAD); return true;
    case '4': Toggle(df, DF_DKF); return true;
    case '5': Toggle(df, DF_DMU); return true;
    case '6': Toggle(df, DF_D1); return true;
    // Dc and Da share one bit, so keys 7 and 8 do the same and both rows of the page change
    // together.
    case '7':
    case '8': Toggle(df, DF_DC_DA); return true;
    case '9': Toggle(df, DF_DS); return true;
    case 'l':
    case 'L': Toggle(settings_.Switches, SW_DIST_LN); return true;
    case 'o':
    case 'O': Toggle(df, DF_PER_LOCUS); return true;
    case 'x':
    case 'X': Toggle(df, DF_NEXUS); return true;
    case 'n':
    case 'N': {
      std::printf("\nPlease input new number of bootstraps\n(1=no bootstraping):");
      int n = 0;
      // The lowest value is 1, which means no bootstrapping; 0 and negative numbers become 1.
      if (ReadInt(n)) settings_.Bootstraps = n < 1 ? 1 : n;
      std::printf("\n");
      return true;
    }
    case 'r':
    case 'R': {
      std::printf("\nPlease input number of used loci by bootstrapping\n(-1=no bootstraping):");
      int n = 0;
      // Zero and all negative numbers are stored as the single value -1.
      if (ReadInt(n)) settings_.BootstrapLoci = n <= 0 ? -1 : n;
      std::printf("\n");
      return true;
    }
    case 'b':
    case 'B': page_ = 1; return true;
    case 'm':
    case 'M': page_ = 0; return true;
    default: return false;
  }
}

bool CMenuAllg::FstSettingsKey(int key) {
  std::uint32_t& ff = settings_.FstFlags;
  switch (key) {
    case 'c':
    case 'C': Toggle(settings_.Switches, SW_FSTAT); return true;
    case '1': {
      // Hobs -> Hexp -> AUTO -> Hobs; exactly one of the three afterwards.
      const std::uint32_t next = (ff & FF_H_OBS) ? FF_H_EXP : (ff & FF_H_EXP) ? FF_H_AUTO : FF_H_OBS;
      // All three bits are cleared before the next one is set. With none of them set beforehand,
      // the key chooses Hobs.
      ff = (ff & ~(FF_H_OBS | FF_H_EXP | FF_H_AUTO)) | next;
      return true;
    }
    case 'g':
    case 'G':
      // global only -> global and pairwise -> pairwise only -> global only
      if ((ff & FF_GLOBAL) && (ff & FF_NO_PAIRWISE))
        ff &= ~FF_NO_PAIRWISE;
      else if (ff & FF_GLOBAL)
        ff &= ~FF_GLOBAL;
      else
        ff |= FF_GLOBAL | FF_NO_PAIRWISE;
      return true;
    case 'h':
    case 'H': Toggle(ff, FF_BETA); return true;
    // The two bits are set and cleared together, guided by the genotype bit alone, so a state in
    // which they differ is evened out by the next press. The page shows the reverse sense: bits
    // set reads as "No" for Hardy-Weinberg.
    case '4':
      if (ff & FF_RESAMPLE_GENOTYPES)
        ff &= ~(FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED);
      else
        ff |= FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED;
      return true;
    case '6': Toggle(ff, FF_PER_LOCUS_PAIR); return true;
    case 'r':
    case 'R': Toggle(ff, FF_RANDOM_DISCARD); return true;
    case '7': Toggle(ff, FF_HETEROGENEITY); return true;
    case 'n':
    case 'N': {
      std::printf("\nPlease enter the new number of permutations:");
      int n = 0;
      if (ReadInt(n)) settings_.Permutations = n < 0 ? 0 : n;
      std::printf("\n");
      return true;
    }
    case 'l':
    case 'L': {
      std::printf("\nPlease enter the new number of loci\n");
      std::printf(" 0          =  number of available loci (NL)\n");
      std::printf("-1,-2,-3..  =  NL-1, NL-2, NL-3, ...\n");
      std::printf(" 1, 2, 3..  =  1, 2, 3, ...\n");
      std::printf(" used for heterogeneity calculation: ");
      int n = 0;
      // Stored as typed, because the sign carries meaning: 0 stands for all loci and a negative
      // number for that many fewer.
      if (ReadInt(n)) settings_.ReplicaLoci = n;
      std::printf("\n");
      return true;
    }
    case 'a':
    case 'A': {
      std::printf("\nPlease enter the new number of replicas:");
      int n = 0;
      if (ReadInt(n)) {
        // Negation is done in long long, because the negative of INT_MIN does not fit an int.
        long long v = n < 0 ? -static_cast<long long>(n) : n;
        if (v == 0) {
          v = 1000;
        } else {
          // Rounds up to a multiple of 200: 1 gives 200, 200 stays 200 and 201 gives 400. Zero was
          // replaced by 1000 above.
          v = (v + 199) / 200 * 200;
          // Rounding up near INT_MAX can pass it, so the largest multiple of 200 that fits is
          // used. With a 32-bit int, 2147483647 would round to 2147483800 and becomes 2147483600.
          if (v > INT_MAX) v = INT_MAX / 200 * 200;
        }
        settings_.ReplicaCount = static_cast<int>(v);
      }
      std::printf("\n");
      return true;
    }
    case 'b':
    case 'B': page_ = 1; return true;
    case 'm':
    case 'M': page_ = 0; return true;
    default: return false;
  }
}

bool CMenuAllg::ConversionKey(int key) {
  switch (key) {
    case '1': Toggle(settings_.Switches, SW_FMT_MSVAR); return true;
    case '2': Toggle(settings_.Switches, SW_FMT_MIGRATE); return true;
    case '3': Toggle(settings_.Switches, SW_FMT_ARLEQUIN); return true;
    case '4': Toggle(settings_.Switches, SW_FMT_IM); return true;
    case 'r':
    case 'R': Toggle(settings_.Switches, SW_REDUCE_STEPSIZE); return true;
    case 'f': EnterIMFileName(); return true;
    case 'm':
    case 'M': page_ = 0; return true;
    default: return false;
  }
}

bool CMenuAllg::HetRangeKey(int key) {
  switch (key) {
    case 'c':
    case 'C': Toggle(settings_.Switches, SW_HETRANGE); return true;
    case 'n':
    case 'N': {
      std::printf("\nPlease input new number of randomisations:");
      int n = 0;
      if (ReadInt(n)) settings_.HetRangeReplicas = n < 0 ? 0 : n;
      std::printf("\n");
      return true;
    }
    case 'r':
    case 'R': Toggle(settings_.HetRangeFlags, HF_RANDOM_DISCARD); return true;
    case '0': Toggle(settings_.HetRangeFlags, HF_ZERO_CORRECT); return true;
    case 'l':
    case 'L': Toggle(settings_.HetRangeFlags, HF_LOCI_LINKED); return true;
    case 's':
    case 'S': Toggle(settings_.HetRangeFlags, HF_SAMPLE_INDIVIDUALS); return true;
    case 'm':
    case 'M': page_ = 0; return true;
    default: return false;
  }
}

// A name is one word; a word with a double (or else a single) quote opens
// a quoted name that runs over further words, joined by single blanks,
// up to the closing quote.
void CMenuAllg::EnterFileName() {
  // The name is only stored after the length check; each earlier return leaves names_ and
  // nameCount_ as they were.
  std::printf("\nPlease enter the filename:");
  // One character beyond the limit is kept, so that a longer name is noticed.
  std::string word;
  if (!ReadWord(word, kMaxFileName + 1)) return;
  std::string name = word;
  const char quote = word.find('"') != std::string::npos ? '"' : word.find('\'') != std::string::npos ? '\'' : 0;
  if (quote != 0) {
    std::string text = word.substr(1);
    std::string next;
    // Stops at the closing quote, at a text already too long, or at the end of input. Runs of
    // white space in the name shrink to one blank, because ReadWord skips them.
    while (text.find(quote) == std::string::npos && text.size() <= kMaxFileName && ReadWord(next, kMaxFileName + 1))
      text += " " + next;
    // For "my data.txt" in double quotes, the first word gives my, the second makes it my data.txt
    // with the closing quote, and the cut removes that quote. Without a closing quote the whole
    // text is taken.
    name = text.substr(0, text.find(quote));
  }
  if (!FileNameFits(name)) return;
  names_[0] = name;
  nameCount_ = 1;
}

void CMenuAllg::EnterIMFileName() {
  // Cleared first, so the answer n, a name that is too long and the end of input all leave no IM
  // file set.
  imFileName_.reset();
  std::printf("\nPlease enter the filename of IM Information file (n=no):\n");
  std::string word;
  if (!ReadWord(word, kMaxFileName + 1)) return;
  if (word != "n" && FileNameFits(word)) imFileName_ = std::make_unique<std::string>(word);
}

// Runs on the loaded data, or loads it first. Its result is 0 on all paths and AnalyseCommand
// ignores it, so a failed run returns to the menu.
int CMenuAllg::DoWork(int) {
  if (nameCount_ == 0) {
    // The fallback is stored like an entered name, so the main page shows it from then on.
    names_[0] = "testdata.dat";
    nameCount_ = 1;
    std::printf("\nUsing Testdata!");
  }
  // Data already in memory is not loaded again; it only needs a new result folder. If none can be
  // made, the data stays loaded and the run can be tried again.
  if (data_) {
    if (LinkResultNew(*data_) != 0) {
      std::printf("\nNo new result folder could be made, the run is not started!\n");
      std::fflush(stdout);
      return 0;
    }
  } else {
    // A fresh load resolves the name from the folder the menu started in.
    if (!startFolder_.empty() && chdir(startFolder_.c_str()) != 0) {
      std::printf("\nCan't change back into %s\n", startFolder_.c_str());
    }
    const std::string imName = imFileName_ ? *imFileName_ : std::string();
    FileHandle imFile;
    data_ = LoadDataSet(names_[0], imName, &imFile);
    // After a failed load data_ is null, so the next run tries a fresh load again.
    if (!data_) return 0;
    // The data set borrows both objects. They are declared before data_ in the class, so they are
    // destroyed after it.
    data_->UseSessionState(draws_, factorials_);
    if (!imName.empty()) {
      // An IM file that was named but not opened is reported, and the run goes on without it.
      // Because this belongs to the fresh load, a name entered later is used once the data is
      // loaded again.
      if (imFile) {
        data_->ReadIMInfo(imFile.get());
        imFile.Close();
      } else {
        std::printf(
            "\n!!!!!!!!!!!!!!!Error!!!!!!!!!!!!!!!!\nCan't read IMInfofile: %s\n\n"
            "!!!!!!!!!!!!!!!Error!!!!!!!!!!!!!!!!\n",
            imName.c_str());
      }
    }
  }
  WriteInformation(6);
  // Copied at each run, so changes made in the menu since the last run take effect on data that
  // stayed loaded.
  data_->Settings = settings_;
  data_->WriteOutput(settings_.Bootstraps, settings_.Permutations);
  data_->CloseResult(data_->RunLog);  // the run log is a result file too: a failed write is reported
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}
