// The menu pages and the information blocks of the menu.
#include <cstdio>

#include "app/cmenu.h"

namespace {
// The callers pass a masked word; its conversion to bool makes a set bit true wherever it lies in
// the word.
const char* OnOff(bool on) { return on ? "ON" : "OFF"; }
// The conversion page writes its values with a leading blank.
const char* OnOffBlank(bool on) { return on ? " ON" : " OFF"; }
}  // namespace

// Returns 1 for a nonzero flag and 2 for a page number above 6, printing nothing in either case. A
// number without a case, such as 3, gets only the rule and the common keys. The cases must agree
// with the page switch in AnalyseCommand.
int CMenuAllg::WriteMenu(int flag) {
  if (flag != 0) return 1;
  if (page_ > 6) return 2;
  std::printf("\n__________________________________________________________\n");
  switch (page_) {
    case 0: WriteMainPage(); break;
    case 1: WriteDistanceMenuPage(); break;
    case 2: WriteDistanceSettingsPage(); break;
    case 4: WriteFstPage(); break;
    case 5: WriteConversionPage(); break;
    case 6: WriteHetRangePage(); break;
    default: break;
  }
  std::printf("\n     (!) ... Run\n     (q) ... Quit\nPlease enter command:");
  // The prompt ends without a line feed, so without the flush it could stay in the buffer while
  // the program waits for a key.
  std::fflush(stdout);
  return 0;
}

// Rows depend on two separate states: a name may be set while nothing is loaded, since DoWork
// loads the file only at the first run.
void CMenuAllg::WriteMainPage() {
  const std::uint32_t sw = settings_.Switches;
  std::printf("     (i) ... Inputfile:");
  // The file named for an empty entry is the one DoWork falls back to; the two texts must change
  // together.
  if (nameCount_ == 0)
    std::printf("none (QVL will use testdata.dat)\n");
  else
    std::printf("%s (%d)\n", names_[0].c_str(), nameCount_);
  // Offered for a name alone too, because the key clears the name as well as the data.
  if (nameCount_ != 0 || data_) std::printf("     (X) ... Remove Data from Memory\n");
  if (data_) {
    std::printf("     (s) ... Show Data-Information\n");
    std::printf("****** ;-) ******\n!Data loaded!\n****** ;-) ******\n");
  }
  std::printf("\n");
  std::printf("     (d) ... Distance settings  ");
  if (sw & SW_POP_DIST) std::printf("pairwise Pops. ");
  if (sw & SW_IND_DIST) std::printf("pairwise Indiv. ");
  if (sw & SW_FSTAT) std::printf("pairwise Fst");
  std::printf("\n");
  std::printf("     (c) ... Data conversion settings  \n");
  std::printf("     (a) ... Number of ind's for allelic richness:");
  // The setting counts copies, two to an individual, so it is halved for display: 20 prints as 10
  // and 25 as 12.5. Zero or less stands for the minimal sample number.
  if (settings_.RichnessSampleSize <= 0)
    std::printf("\n                                    : Minimal sample number per locus\n");
  else
    std::printf(" %g \n", settings_.RichnessSampleSize * 0.5);
  std::printf("     (r) ... Heterozygosity range settings\n");
}

void CMenuAllg::WriteDistanceMenuPage() {
  const std::uint32_t sw = settings_.Switches;
  std::printf("     (+) ... all distances on\n");
  std::printf("     (-) ... all distances off\n");
  std::printf("\n");
  // Population and individual distances are separate switches, so the row shows both states side
  // by side.
  std::printf("     (p) ... Distances                      %s %s\n", (sw & SW_POP_DIST) ? "POP_ON" : "POP_OFF",
              (sw & SW_IND_DIST) ? "IND_ON" : "IND_OFF");
  std::printf("     (s) ... Fst,Fit,Fis                    %s\n", OnOff(sw & SW_FSTAT));
  std::printf("     (m) ... back to main menu\n");
}

void CMenuAllg::WriteDistanceSettingsPage() {
  const std::uint32_t sw = settings_.Switches;
  const std::uint32_t df = settings_.PopDistFlags;
  // Prints the rows for keys c, i and 1 to 9; the rows below complete the page.
  WriteInformation(4);
  std::printf("     (l) ... Use -ln(similarity factor) \n");
  std::printf("      instead of 1-(similarity factor)    : %s\n", OnOff(sw & SW_DIST_LN));
  std::printf("             This option will only used for Dps, Dfs, Dkf, D\n");
  std::printf("     (o) ... Distance per population pair and locus: %s\n", OnOff(df & DF_PER_LOCUS));
  std::printf("     (n) ... Number of bootstraps         : ");
  // 1 is the value for no bootstrapping, and the lowest one DistanceSettingsKey stores.
  if (settings_.Bootstraps == 1)
    std::printf("No bootstrapping!\n");
  else
    std::printf("%d\n", settings_.Bootstraps);
  std::printf("\n");
  std::printf("     (r) ... Number of loci used by boots.: ");
  // Covers the -1 that DistanceSettingsKey stores for zero and negative input.
  if (settings_.BootstrapLoci < 2)
    std::printf("Use all loci\n");
  else
    std::printf("%d\n", settings_.BootstrapLoci);
  std::printf("     (b) ... back to distance menu\n");
  std::printf("     (m) ... back to main menu\n");
}

void CMenuAllg::WriteFstPage() {
  const std::uint32_t ff = settings_.FstFlags;
  // Pairwise values are left out only when both bits are set. FF_NO_PAIRWISE without FF_GLOBAL
  // still counts as pairwise, as it does in WriteInformation(5).
  const bool pairwise = !((ff & FF_GLOBAL) && (ff & FF_NO_PAIRWISE));
  std::printf("     (c) ... ");
  // Continues the line begun with the c key: the block's first text is the label and state of that
  // key.
  WriteInformation(5);
  std::printf("\n");
  std::printf("     (n) ... Number of permutations    : ");
  if (settings_.Permutations <= 0)
    std::printf("No permutation\n");
  else
    std::printf("%d\n", settings_.Permutations);
  // Only the row is hidden in the global-only state; FstSettingsKey still accepts the r key and
  // flips the bit.
  if (pairwise) {
    std::printf("     (r) ... Random discarding of data\n");
    std::printf("             if necessary before permutation:  %s\n", (ff & FF_RANDOM_DISCARD) ? "yes" : "no");
    std::printf("             (only for pairwise Fst)\n");
  }
  std::printf("\n");
  std::printf("     (b) ... back to distance menu\n");
  std::printf("     (m) ... back to main menu\n");
}

// The switches are independent bits, so several output formats can be on at once.
void CMenuAllg::WriteConversionPage() {
  const std::uint32_t sw = settings_.Switches;
  std::printf(" Setings for data conversion:\n");
  std::printf("\n");
  std::printf("     (1) ... Make msvar (Beaumont)     :%s\n", OnOffBlank(sw & SW_FMT_MSVAR));
  std::printf("     (2) ... Make Migrate/LAMARC       :%s\n", OnOffBlank(sw & SW_FMT_MIGRATE));
  std::printf("     (3) ... Make Arlequin format      :%s\n", OnOffBlank(sw & SW_FMT_ARLEQUIN));
  std::printf("     (4) ... Make IM-format            :%s\n", OnOffBlank(sw & SW_FMT_IM));
  // A null pointer means that no file is set; EnterIMFileName stores a name only after accepting
  // it.
  if (imFileName_)
    std::printf("     (f) ... Locus information for IM  : %s\n", imFileName_->c_str());
  else
    std::printf("     (f) ... Locus information for IM  : No\n");
  std::printf("     (r) ... Reduce to stepsize        :%s\n", OnOffBlank(sw & SW_REDUCE_STEPSIZE));
  std::printf("\n");
  std::printf("     (m) ... back to main menu\n");
}

// The c row reads its state from Switches, the other ON and OFF rows from HetRangeFlags, matching
// the words that HetRangeKey changes.
void CMenuAllg::WriteHetRangePage() {
  const std::uint32_t hf = settings_.HetRangeFlags;
  std::printf("     (c) ... Calculate Heterozygosityrange: %s\n", OnOff(settings_.Switches & SW_HETRANGE));
  std::printf("\n");
  std::printf("     (n) ... Number of permutations       : %d\n", settings_.HetRangeReplicas);
  std::printf("     (r) ... Randomdiscard inbred data    : %s\n", OnOff(hf & HF_RANDOM_DISCARD));
  std::printf("             I recommend to use this only with individual sampling!\n");
  std::printf("     (0) ... correct Min(=0) and Max(=1) Heterozygosity\n");
  std::printf("             with by min/max value        : %s\n", OnOff(hf & HF_ZERO_CORRECT));
  std::printf("\n");
  std::printf("     (l) ... Loci are linked              : %s\n", OnOff(hf & HF_LOCI_LINKED));
  std::printf("     (s) ... Sample individuals  instead of chromosomes:%s\n", OnOff(hf & HF_SAMPLE_INDIVIDUALS));
  std::printf("\n\n");
  std::printf("     (m) ... back to main menu\n");
}

// Prints the block chosen by number: 3 both versions, 4 the distance rows, 5 the Fst rows, 6 the
// loaded data, 7 the bare program version. Other numbers print nothing, and the result is 0 in
// every case. The pages embed blocks 4 and 5, so a change to their text or line ends also changes
// the page layout.
int CMenuAllg::WriteInformation(int what) {
  const std::uint32_t sw = settings_.Switches;
  switch (what) {
    case 3: {
      int major = 0;
      int minor = 0;
      // A virtual call, so a derived menu can report its own number here.
      GetVersion(major, minor, 0);
      std::printf("\n     Menu-Maker Version:%d.%d\n     Quorvel-Code-Version:%s\n", major, minor, kQvlVersion);
      break;
    }
    case 4: {
      const std::uint32_t df = settings_.PopDistFlags;
      std::printf("     (c) ... Pairwise populations distances calc: %s\n", OnOff(sw & SW_POP_DIST));
      std::printf("     (i) ... Pairwise individual distances calc : %s\n", OnOff(sw & SW_IND_DIST));
      std::printf("  (1)    Dps, Proportion of shared allels : %s\n", OnOff(df & DF_DPS));
      std::printf("  (2)    Dfs, Fuzzy set similarity        : %s\n", OnOff(df & DF_DFS));
      std::printf("  (3)    Dad, Absolute difference algorithm:%s\n", OnOff(df & DF_DAD));
      std::printf("  (4)    Dkf, Kinship coefficient         : %s\n", OnOff(df & DF_DKF));
      std::printf("  (5)    Dmu, Delta mu squared            : %s\n", OnOff(df & DF_DMU));
      std::printf("  (6)    D1 , Average squared difference  : %s\n", OnOff(df & DF_D1));
      // This row and the next test the same bit, because Dc and Da are switched together.
      std::printf("  (7)    Dc , Chord distance              : %s\n", OnOff(df & DF_DC_DA));
      std::printf("  (8)    Da , Nei's-distance (1983)       : %s\n", OnOff(df & DF_DC_DA));
      std::printf("  (9)    D  , Nei standard genetic distance:%s\n", OnOff(df & DF_DS));
      break;
    }
    case 5: {
      const std::uint32_t ff = settings_.FstFlags;
      // The g key steps through three states held in two bits: global only has both set, global
      // and pairwise has FF_GLOBAL alone, and pairwise only has neither.
      const bool globalOnly = (ff & FF_GLOBAL) && (ff & FF_NO_PAIRWISE);
      std::printf("Fst/Fis/Fit distances calc: %s\n", OnOff(sw & SW_FSTAT));
      std::printf("     (g) Fst calculated global         : %s\n", OnOff(ff & FF_GLOBAL));
      // Derived from the combined state, since no single bit says that pairwise values are wanted.
      std::printf("     (g) Fst calculated pairwise       : %s\n", OnOff(!globalOnly));
      std::printf("     (h) Betai/ij calculation          : %s\n", OnOff(ff & FF_BETA));
      std::printf("\n");
      // The first set bit wins, in the order in which FstSettingsKey tests them. With none set the
      // text is empty, not a null pointer, which %s must not receive.
      const char* basis = (ff & FF_H_OBS)    ? "Hobs"
                          : (ff & FF_H_EXP)  ? "Hexp"
                          : (ff & FF_H_AUTO) ? "Hexp only for inbred Pop."
                                             : "";
      std::printf("     (1) Calculation based on          : %s\n", basis);
      // The sense is reversed: resampling whole genotypes means that Hardy-Weinberg is not
      // assumed, so a set bit prints "No".
      std::printf("     (4) Assume Hardy-Weinberg         : %s\n", (ff & FF_RESAMPLE_GENOTYPES) ? "No" : "Yes");
      if (!globalOnly) {
        std::printf("\n");
        std::printf("     (6) Fst per locus and pair        : %s\n", (ff & FF_PER_LOCUS_PAIR) ? "yes" : "no");
      }
      std::printf("     (7) Heterogeneity among loci      : ");
      // The two counts appear only while the bootstrap is on, but their keys change the stored
      // values at any time.
      if (ff & FF_HETEROGENEITY) {
        std::printf("Bootstrap\n");
        std::printf("          (l) Number of loci per replica  : %d\n", settings_.ReplicaLoci);
        std::printf("          (a) Number of replica           : %d\n", settings_.ReplicaCount);
      } else {
        std::printf("No\n");
      }
      break;
    }
    case 6:
      // Without data the block prints nothing, so callers need not check first.
      if (data_) {
        const int p = data_->PopulationCount;
        std::printf("\nInformation in file:%s\n\n", data_->DataFileName.c_str());
        std::printf(" Loci:\t\t\t\t%d\n", data_->LociCount);
        std::printf(" Populations:\t\t%d\n", p);
        std::printf(" Max.Chromosomes:\t%d\n", data_->MaxChromosomes);
        std::printf(" Columnformat:\t\t%d\n", static_cast<int>(data_->ColumnFormat));
        std::printf("\n");
        // The number of population pairs: 5 populations give 5 * 4 / 2 = 10, and 0 or 1 give 0.
        // The cast comes before the multiplication, so the product is formed in long; in a 32-bit
        // int it would overflow from 46342 populations on.
        std::printf(" Number of tests:\t\t%ld", static_cast<long>(p) * (p - 1) / 2);
      }
      break;
    // No line feed, because WriteHeader continues the same line after it.
    case 7: std::printf("%s", kQvlVersion); break;
    default: break;
  }
  return 0;
}
