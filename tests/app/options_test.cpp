// The option grammar of the command line: every option applied to a fresh
// CCommandZeileQVL, the resulting settings compared with the expected ones.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/cczqvl.h"
#include "core/settings.h"
#include "numeric/randsci.h"

namespace {

// The initial values are the settings of a fresh CCommandZeileQVL before any option. A case
// changes only what its options should affect, so an unwanted side effect on another setting shows
// up as a mismatch.
struct Expected {
  std::string dataFile;
  std::string imFile;
  // 1 stands for no bootstrapping: n=0 and negative numbers end up here too.
  int bootstraps = 1;
  // -1 is the value without a limit; bl=0 leads back to it.
  int bootstrapLoci = -1;
  int permutations = 10000;
  // The two allele tables are on from the start and no option in the table switches them off, so
  // the cases add their bits with |= instead of assigning.
  std::uint32_t switches = SW_ALLELE_COUNTS | SW_ALLELE_FREQS;
  std::uint32_t popDist = DF_CALC;
  // As the cases show, this includes beta, global without pairwise, and both bits that HW clears,
  // but not random discarding. Adding or removing a default bit therefore shifts many expectations
  // below.
  std::uint32_t fst = FF_DEFAULT;
  // Includes the zero correction: switching it off and on again leads back to this value.
  std::uint32_t hetRange = HF_DEFAULT;
  int hetRangeReplicas = 1000;
  // Counted in allele copies, two per individual: -rare 12.5 gives 25, and 3.3 gives 6.6, cut to
  // 6. Any negative number is expected to end as -1, while 0 stays 0.
  int richness = -1;
};

// One row of the grammar: options given one after the other to the same object, and the state they
// should leave.
struct OptionCase {
  const char* name;
  std::vector<std::string> options;
  int lastResult;  // result of the last option
  // Applied to a fresh Expected. An empty body means that all defaults must survive, which is also
  // how the rejected options are checked.
  std::function<void(Expected&)> change;
};

// The two bits together mean global only. FF_NO_PAIRWISE is a negative flag, so global and
// pairwise together is FF_GLOBAL with the other bit clear, and pairwise alone has both clear.
const std::uint32_t kFstGlobalOnly = FF_GLOBAL | FF_NO_PAIRWISE;

// The results are 1 for an accepted option, -1 for an error and 0 for text that is no option. For
// file names the separator matters: "-i" alone is accepted with an empty name, while "-i "
// promises a name and is an error. Everything after the separator belongs to the name, blanks
// included.
const OptionCase kCases[] = {
    {"NoOptionKeepsDefaults", {}, 0, [](Expected&) {}},
    {"NoDashHasNoEffect", {"data.dat"}, 0, [](Expected&) {}},
    {"EmptyText", {""}, 0, [](Expected&) {}},
    {"DataFileAfterBlank", {"-i data.dat"}, 1, [](Expected& e) { e.dataFile = "data.dat"; }},
    {"DataFileAttached", {"-idata.dat"}, 1, [](Expected& e) { e.dataFile = "data.dat"; }},
    {"DataFileColon", {"-i:data.dat"}, 1, [](Expected& e) { e.dataFile = "data.dat"; }},
    {"DataFileColonBlanks", {"-i:   data.dat"}, 1, [](Expected& e) { e.dataFile = "data.dat"; }},
    {"DataFileWithBlanks", {"-i my data.dat"}, 1, [](Expected& e) { e.dataFile = "my data.dat"; }},
    {"AnyDashIIsTheDataFile", {"-ifst"}, 1, [](Expected& e) { e.dataFile = "fst"; }},
    {"DataFileWithoutNameIsEmpty", {"-i"}, 1, [](Expected&) {}},
    {"DataFileSingleBlankIsAnError", {"-i "}, -1, [](Expected&) {}},
    {"DataFileTwoBlanksIsAnError", {"-i  "}, -1, [](Expected&) {}},
    {"IMFile", {"-fim im info.txt"}, 1, [](Expected& e) { e.imFile = "im info.txt"; }},
    {"IMFileColon", {"-fim:im.txt"}, 1, [](Expected& e) { e.imFile = "im.txt"; }},
    {"IMFileSingleBlankIsAnError", {"-fim "}, -1, [](Expected&) {}},
    // -fst: every option sets SW_FSTAT and clears beta unless beta is named.
    {"FstWithoutWordsGlobalOnly",
     {"-fst"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // Global without pairwise is already the default, so beta is the only bit that changes.
       e.fst &= ~FF_BETA;
     }},
    {"FstColonGlobalThenPairwise",
     {"-fst:global pairwise"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // Clearing FF_NO_PAIRWISE is what switches pairwise on. FF_GLOBAL is set in the default
       // already and is named here to show the intended state.
       e.fst = (e.fst & ~(FF_BETA | FF_NO_PAIRWISE)) | FF_GLOBAL;
     }},
    {"FstShortWords",
     {"-fst g p"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       e.fst = (e.fst & ~(FF_BETA | FF_NO_PAIRWISE)) | FF_GLOBAL;
     }},
    {"FstPairwiseOnly",
     {"-fst pairwise"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // Pairwise alone removes the default's global as well, so both bits of kFstGlobalOnly go.
       e.fst &= ~(FF_BETA | kFstGlobalOnly);
     }},
    // A repeated -fst adds its words to the earlier ones.
    {"RepeatedFstKeepsBoth",
     {"-fst global pairwise", "-fst p"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The second option names only p, yet global from the first one stays.
       e.fst = (e.fst & ~(FF_BETA | FF_NO_PAIRWISE)) | FF_GLOBAL;
     }},
    {"RepeatedFstPairwiseThenGlobalGivesBoth",
     {"-fst pairwise n=1000", "-fst global n=1000"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The first option has cleared FF_GLOBAL and the second brings it back, but must not set
       // FF_NO_PAIRWISE again. The order of the two options makes no difference to the result.
       e.fst = (e.fst & ~(FF_BETA | FF_NO_PAIRWISE)) | FF_GLOBAL;
       e.permutations = 1000;
     }},
    {"RepeatedFstKeepsBetaOfTheFirst",
     {"-fst beta", "-fst locus"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // Beta is not cleared here: it was asked for by the first option, and a later -fst without
       // the word leaves it. Only the beta that comes from the default is dropped.
       e.fst |= FF_PER_LOCUS_PAIR;
       e.permutations = 0;
     }},
    {"FstWordsBeginningWithGAndP",
     {"-fst glob pw"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The first letter decides for these two words, so "glob" and "pw" count as global and
       // pairwise.
       e.fst = (e.fst & ~(FF_BETA | FF_NO_PAIRWISE)) | FF_GLOBAL;
     }},
    {"FstHeterogeneity",
     {"-fst heterogeneity", "-fst:het"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The long word and the short "het" set the same bit, and giving both does no harm.
       e.fst = (e.fst & ~FF_BETA) | FF_HETEROGENEITY;
     }},
    {"FstPermutationsAndRandomDiscard",
     {"-fst n=500 RD=ON"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // Several words in one option each have their own effect: the number goes to the
       // permutations and RD=ON to its flag.
       e.fst = (e.fst & ~FF_BETA) | FF_RANDOM_DISCARD;
       e.permutations = 500;
     }},
    {"FstRandomDiscardOff",
     {"-fst RD=ON", "-fst RD=OFF"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The OFF takes back the ON, which leaves only the loss of beta that any -fst without that
       // word brings.
       e.fst &= ~FF_BETA;
     }},
    {"FstRDAloneChangesNothing",
     {"-fst RD"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // RD without a value is accepted and has no effect, whereas RDX is rejected, as the table
       // of rejected lines shows.
       e.fst &= ~FF_BETA;
     }},
    {"FstNegativePermutations",
     {"-fst n=-5"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       e.fst &= ~FF_BETA;
       // Negative numbers are raised to 0, meaning no permutation test.
       e.permutations = 0;
     }},
    {"FstPermutationsWithSign",
     {"-fst n=+12 locus"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       e.fst = (e.fst & ~FF_BETA) | FF_PER_LOCUS_PAIR;
       // A leading plus sign is part of the number, and the word after it is still read.
       e.permutations = 12;
     }},
    {"FstBetaAloneForcesGlobalOnlyWithoutPermutations",
     {"-fst pairwise", "-fst beta"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The flags are the plain default again: beta is kept, and the pairwise of the earlier
       // option is replaced by global only. The permutations drop from 10000 to 0.
       e.permutations = 0;
     }},
    {"FstBetaWithPairwiseForcesGlobalOnly",
     {"-fst p beta"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The same rule inside one option: pairwise without global does not survive next to beta.
       e.permutations = 0;
     }},
    {"FstBetaWithBothKeepsPermutations",
     {"-fst global pairwise beta n=77"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // With both global and pairwise named, beta does not override the choice, so FF_NO_PAIRWISE
       // is clear and the given 77 permutations stay.
       e.fst &= ~FF_NO_PAIRWISE;
       e.permutations = 77;
     }},
    {"FstHWWholeText",
     {"-fst HW"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // HW without a value means yes and clears two bits at once: resampling of genotypes and
       // linked loci.
       e.fst &= ~(FF_BETA | FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED);
     }},
    {"FstHWYes",
     {"-fst HW=YES locus"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The written-out YES must give the same flags as HW alone; locus adds its own bit.
       e.fst = (e.fst & ~(FF_BETA | FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED)) | FF_PER_LOCUS_PAIR;
     }},
    {"FstHWNoSetsBoth",
     {"-fst HW", "-fst HW=NO"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The NO sets again both bits that the first option cleared, and both belong to the
       // default, so only beta is missing.
       e.fst &= ~FF_BETA;
     }},
    {"FstHWFollowedByBlankClears",
     {"-fst HW locus"},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // A blank after HW ends the word just as the end of the text does.
       e.fst = (e.fst & ~(FF_BETA | FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED)) | FF_PER_LOCUS_PAIR;
     }},
    {"FstTrailingBlankEndsOption",
     {"-fst pairwise "},
     1,
     [](Expected& e) {
       e.switches |= SW_FSTAT;
       // The blank at the end must not be taken for an empty, unknown word; the result equals that
       // of the option without it.
       e.fst &= ~(FF_BETA | kFstGlobalOnly);
     }},
    // -dist
    {"DistPopulationMeasuresBootstraps",
     {"-dist POSA dms population n=100"},
     1,
     [](Expected& e) {
       e.switches |= SW_POP_DIST;
       // POSA and the lower-case dms show that the names of the measures work in either case.
       e.popDist |= DF_DPS | DF_DMU;
       e.bootstraps = 100;
     }},
    {"DistAllMeasures",
     {"-dist posa FSS ada KSC asd DSG"},
     1,
     [](Expected& e) { e.popDist |= DF_DPS | DF_DFS | DF_DAD | DF_DKF | DF_D1 | DF_DS; }},
    {"DistChordByEveryName",
     {"-dist CAS", "-dist cas", "-dist DAN", "-dist dan", "-dist Dc Da Dc+Da"},
     1,
     [](Expected& e) { e.popDist |= DF_DC_DA; }},
    {"DistMeasureSymbols",
     {"-dist Dps Dfs Dad Dkf", "-dist Dmu D1 Ds"},
     1,
     [](Expected& e) { e.popDist |= DF_DPS | DF_DFS | DF_DAD | DF_DKF | DF_DMU | DF_D1 | DF_DS; }},
    {"DistAllNineMeasures",
     {"-dist population all"},
     1,
     [](Expected& e) {
       e.switches |= SW_POP_DIST;
       // Eight flags cover nine measures, because DF_DC_DA stands for Dc and Da together.
       e.popDist |= DF_DPS | DF_DFS | DF_DAD | DF_DKF | DF_DMU | DF_D1 | DF_DC_DA | DF_DS;
     }},
    {"DistWordsBeginningWithPIAndL",
     {"-dist pop ind loc"},
     1,
     [](Expected& e) {
       // Words beginning with p, i and l are accepted in short form, and the two kinds of distance
       // can be on together.
       e.switches |= SW_POP_DIST | SW_IND_DIST;
       e.popDist |= DF_PER_LOCUS;
     }},
    {"DistShortPopulationAndIndividual",
     {"-dist p i"},
     1,
     [](Expected& e) { e.switches |= SW_POP_DIST | SW_IND_DIST; }},
    {"DistIndividualOnly", {"-dist individual"}, 1, [](Expected& e) { e.switches |= SW_IND_DIST; }},
    {"DistZeroBootstrapsBecomeOne", {"-dist n=50", "-dist n=0"}, 1, [](Expected&) {}},
    {"DistNegativeBootstrapsBecomeOne", {"-dist n=-3"}, 1, [](Expected&) {}},
    {"DistLogarithmOnAndOff", {"-dist calc=ln"}, 1, [](Expected& e) { e.switches |= SW_DIST_LN; }},
    {"DistLogarithmOff", {"-dist calc=ln", "-dist calc=1 POSA"}, 1, [](Expected& e) { e.popDist |= DF_DPS; }},
    {"DistNexusAndLocus", {"-dist nexus locus"}, 1, [](Expected& e) { e.popDist |= DF_NEXUS | DF_PER_LOCUS; }},
    {"DistNexusUpperAndShortLocus", {"-dist NEXUS l"}, 1, [](Expected& e) { e.popDist |= DF_NEXUS | DF_PER_LOCUS; }},
    {"DistLociPerBootstrap", {"-dist bl=5"}, 1, [](Expected& e) { e.bootstrapLoci = 5; }},
    {"DistZeroLociPerBootstrap", {"-dist bl=5", "-dist bl=0"}, 1, [](Expected&) {}},
    {"DistWordAfterMeasureWithoutBlank",
     {"-dist POSAp"},
     1,
     [](Expected& e) {
       // After a measure the reader goes on with the next character, so "POSAp" is POSA followed
       // by p for population. "POSAx" fails in the table of rejected lines, as x begins no word.
       e.popDist |= DF_DPS;
       e.switches |= SW_POP_DIST;
     }},
    // -format
    {"FormatAllWords",
     {"-format msvar arlequin migrate im"},
     1,
     [](Expected& e) { e.switches |= SW_FMT_MSVAR | SW_FMT_ARLEQUIN | SW_FMT_MIGRATE | SW_FMT_IM; }},
    {"FormatAll",
     {"-format all"},
     1,
     [](Expected& e) { e.switches |= SW_FMT_MSVAR | SW_FMT_ARLEQUIN | SW_FMT_MIGRATE | SW_FMT_IM; }},
    // -hetrange
    {"HetRangeWithoutWords", {"-hetrange"}, 1, [](Expected& e) { e.switches |= SW_HETRANGE; }},
    {"HetRangeColonLinked",
     {"-hetrange:linked"},
     1,
     [](Expected& e) {
       e.switches |= SW_HETRANGE;
       // The colon directly after the option name separates like a blank.
       e.hetRange |= HF_LOCI_LINKED;
     }},
    {"HetRangeZeroOffKeepsOtherBits",
     {"-hetrange l individual RD=ON", "-hetrange zero=OFF"},
     1,
     [](Expected& e) {
       e.switches |= SW_HETRANGE;
       // The second -hetrange touches only the zero correction; the three bits set by the first
       // one have to stay.
       e.hetRange = (e.hetRange | HF_LOCI_LINKED | HF_SAMPLE_INDIVIDUALS | HF_RANDOM_DISCARD) & ~HF_ZERO_CORRECT;
     }},
    {"HetRangeZeroAloneClears",
     {"-hetrange zero"},
     1,
     [](Expected& e) {
       e.switches |= SW_HETRANGE;
       // Zero without a value switches the correction off, just like zero=OFF.
       e.hetRange &= ~HF_ZERO_CORRECT;
     }},
    {"HetRangeZeroOn",
     {"-hetrange zero", "-hetrange zero=ON RD=ON RD=OFF"},
     1,
     [](Expected& e) { e.switches |= SW_HETRANGE; }},
    {"HetRangeReplicas",
     {"-hetrange n=50"},
     1,
     [](Expected& e) {
       e.switches |= SW_HETRANGE;
       e.hetRangeReplicas = 50;
     }},
    {"HetRangeNegativeReplicas",
     {"-hetrange n=-1"},
     1,
     [](Expected& e) {
       e.switches |= SW_HETRANGE;
       // Raised to 0 like the permutations of -fst.
       e.hetRangeReplicas = 0;
     }},
    // -rare: individuals into allele copies
    {"RareHalfIndividual", {"-rare 12.5"}, 1, [](Expected& e) { e.richness = 25; }},
    {"RareColon", {"-rare:7.5"}, 1, [](Expected& e) { e.richness = 15; }},
    {"RareNegative", {"-rare -3"}, 1, [](Expected& e) { e.richness = -1; }},
    {"RareZero", {"-rare 0"}, 1, [](Expected& e) { e.richness = 0; }},
    {"RareTruncates", {"-rare 3.3"}, 1, [](Expected& e) { e.richness = 6; }},
    // unknown options
    {"UnknownOption", {"-x"}, -1, [](Expected&) {}},
    {"UnknownFPrefix", {"-f"}, -1, [](Expected&) {}},
    {"HelpNeedsItsWholeWord", {"-hel"}, -1, [](Expected&) {}},
    {"SeedWithoutNumber", {"-seed"}, -1, [](Expected&) {}},
    {"SeedNotANumber", {"-seed 12a"}, -1, [](Expected&) {}},
    {"SeedBeyondTheRangeOfLong", {"-seed 99999999999999999999999"}, -1, [](Expected&) {}},
    {"ThreadsWithoutNumber", {"-threads"}, -1, [](Expected&) {}},
    {"ThreadsZero", {"-threads 0"}, -1, [](Expected&) {}},
    {"ThreadsNegative", {"-threads -2"}, -1, [](Expected&) {}},
    {"ThreadsNotANumber", {"-threads 4x"}, -1, [](Expected&) {}},
    {"ThreadsTooMany", {"-threads 5000"}, -1, [](Expected&) {}},
    {"ThreadsBeyondTheRangeOfLong", {"-threads 99999999999999999999999"}, -1, [](Expected&) {}},
};

// Keeps GoogleTest from dumping the bytes of the strings and of the function object in its
// messages.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionGrammar : public ::testing::TestWithParam<OptionCase> {};

// Compares every setting in Expected for each case, not only the one the option is about. A new
// setting should be added both to the struct and to the comparisons here.
TEST_P(OptionGrammar, SettingsAfterOptions) {
  const OptionCase& c = GetParam();
  CCommandZeileQVL line;
  int result = 0;
  // The result is overwritten in each round, so only the last option's is checked. Without any
  // option it stays 0.
  for (const std::string& option : c.options) result = line.AnalyseCommando(option.c_str());
  EXPECT_EQ(result, c.lastResult);
  Expected e;
  c.change(e);
  EXPECT_EQ(line.DataFileName(), e.dataFile);
  EXPECT_EQ(line.IMFileName(), e.imFile);
  EXPECT_EQ(line.Bootstraps(), e.bootstraps);
  EXPECT_EQ(line.BootstrapLoci(), e.bootstrapLoci);
  EXPECT_EQ(line.Permutations(), e.permutations);
  // Shown in hexadecimal on failure, so that the differing bits can be read off.
  EXPECT_EQ(line.Switches(), e.switches) << std::hex << line.Switches();
  EXPECT_EQ(line.PopDistFlags(), e.popDist) << std::hex << line.PopDistFlags();
  EXPECT_EQ(line.FstFlags(), e.fst) << std::hex << line.FstFlags();
  EXPECT_EQ(line.HetRangeFlags(), e.hetRange) << std::hex << line.HetRangeFlags();
  EXPECT_EQ(line.HetRangeReplicas(), e.hetRangeReplicas);
  EXPECT_EQ(line.RichnessSampleSize(), e.richness);
  // The menu has keys for these two, but no option in the table changes them, so they are compared
  // with constants.
  EXPECT_EQ(line.ReplicaLoci(), -1);
  EXPECT_EQ(line.ReplicaCount(), 1000);
  // Rejected options don't request a stop either; they report through their result. Only help and
  // version set the flag, and they have a test of their own.
  EXPECT_FALSE(line.StopRequested());
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionGrammar, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

// The table checks only the result of this case; here the message is pinned as well. The output is
// captured because AnalyseCommando writes straight to standard output.
TEST(OptionGrammarMessages, SingleBlankFileNameSaysNoFilename) {
  CCommandZeileQVL line;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(line.AnalyseCommando("-i "), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "No Filename!\n");
}

// The steps share one object, so each check also shows that the new number replaced the one
// before.
TEST(OptionGrammarSeed, FixesTheClockSeed) {
  CCommandZeileQVL line;
  EXPECT_EQ(line.AnalyseCommando("-seed 4711"), 1);
  EXPECT_EQ(line.Draws().seed.ClockSeed(), 4711);
  EXPECT_EQ(line.AnalyseCommando("-seed:-12"), 1);
  // With a colon, the minus sign belongs to the number.
  EXPECT_EQ(line.Draws().seed.ClockSeed(), -12);
  // Blanks around the number are allowed; anything else leaves the seed.
  EXPECT_EQ(line.AnalyseCommando("-seed  33  "), 1);
  EXPECT_EQ(line.Draws().seed.ClockSeed(), 33);
  // A second number makes the whole option invalid. The seed stays at 33 and does not become 34,
  // so nothing may be stored before the complete text has been checked.
  EXPECT_EQ(line.AnalyseCommando("-seed 34 5"), -1);
  EXPECT_EQ(line.Draws().seed.ClockSeed(), 33);
}

TEST(OptionGrammarThreads, CountOrEveryCore) {
  CCommandZeileQVL line;
  // 0 is the value for no choice made. It can't be given as an option: "-threads 0" is an error.
  EXPECT_EQ(line.Threads(), 0);  // every available core
  EXPECT_EQ(line.AnalyseCommando("-threads 7"), 1);
  EXPECT_EQ(line.Threads(), 7);
  EXPECT_EQ(line.AnalyseCommando("-threads:1"), 1);
  EXPECT_EQ(line.Threads(), 1);
  EXPECT_EQ(line.AnalyseCommando("-threads 0"), -1);
  // The rejected 0 leaves the earlier count of 1 in place.
  EXPECT_EQ(line.Threads(), 1);
  EXPECT_EQ(line.AnalyseCommando("-threads  3 "), 1);
  EXPECT_EQ(line.Threads(), 3);
}

// These options return 1 like any accepted one, so the caller has to ask StopRequested to learn
// that the run should not go on.
TEST(OptionGrammarHelp, HelpAndVersionStopTheRun) {
  for (const char* option : {"-h", "-help", "--help", "--version"}) {
    // A new object for each option, because a stop request left by one would hide that the next
    // one failed to set it.
    CCommandZeileQVL line;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(line.AnalyseCommando(option), 1) << option;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(line.StopRequested()) << option;
    // Help and version alike contain the version number, which makes this a common check for both.
    EXPECT_NE(out.find("4.05"), std::string::npos) << option;
  }
  // -hetrange is not help although it begins with -h.
  CCommandZeileQVL line;
  EXPECT_EQ(line.AnalyseCommando("-hetrange"), 1);
  EXPECT_FALSE(line.StopRequested());
}

// Guards the help text against falling behind the grammar: a new option or word belongs in this
// list too.
TEST(OptionGrammarHelp, UsageNamesEveryOptionAndWord) {
  ::testing::internal::CaptureStdout();
  CCommandZeileQVL::PrintUsage();
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Some entries carry a blank on purpose: " im" must stand as a word of its own and is not
  // satisfied by "-fim", and "-i " is not satisfied by a longer option beginning with -i.
  for (const char* word : {"-i ",        "-fim",       "-fst",          "-dist",    "-format",
                           "-hetrange",  "-rare",      "-seed",         "-threads", "--help",
                           "--version",  "global",     "pairwise",      "beta",     "locus",
                           "HW=YES",     "HW=NO",      "RD=ON",         "RD=OFF",   "n=N",
                           "population", "individual", "POSA",          "FSS",      "ADA",
                           "KSC",        "DMS",        "ASD",           "CAS",      "DAN",
                           "DSG",        "bl=N",       "calc=ln",       "calc=1",   "nexus",
                           "msvar",      "arlequin",   "migrate",       " im",      "linked",
                           "zero=ON",    "zero=OFF",   "heterogeneity", "Dps",      "Dfs",
                           "Dad",        "Dkf",        "Dmu",           "D1",       "Dc",
                           "Da",         "Ds",         "all",           "-o DIR",   "-report on|off"}) {
    EXPECT_NE(out.find(word), std::string::npos) << word;
  }
}

// Words that mean nothing, malformed numbers and distances without a
// measure stop the run before anything is loaded (the data file does not
// exist, so loading would say so): exit status 255, the word named, the
// option's valid words listed, then the "Setting is incorrect!" lines.
struct RejectedLine {
  const char* name;
  std::vector<std::string> args;  // after "qvl -i missing.dat"
  std::string named;              // the text the message names in quotes
  // One piece of the list is enough; the full wording can change without touching the table.
  std::string listed;             // a piece of the valid-word list
  // The option as rebuilt from its arguments with single blanks, which is how the error line
  // repeats it.
  std::string option;             // the option the last line names
};

// The named text is the complete word up to the next blank: "12x5" is not read as 12, and in
// "-dist:population:POSA" only the first colon separates, so "population:POSA" is one unknown
// word. -rare takes everything after the option as its number, hence "12.5 ind". The last three
// rows have valid words but no measure, so the message names the kind of distance and not a word.
const RejectedLine kRejected[] = {
    {"DistUnknownMeasure", {"-dist", "population", "XYZ"}, "\"XYZ\"", "POSA, FSS", "-dist population XYZ"},
    {"DistColonsAfterPopulation", {"-dist:population:POSA"}, "\"population:POSA\"", "all", "-dist:population:POSA"},
    {"DistMalformedBootstraps", {"-dist", "population", "POSA", "n=x"}, "\"n=x\"", "bl=N", "-dist population POSA n=x"},
    {"DistEmptyLociPerBootstrap", {"-dist", "bl="}, "\"bl=\"", "n=N", "-dist bl="},
    {"DistMeasureAfterMeasureGarbage", {"-dist", "POSAx"}, "\"POSAx\"", "Dps", "-dist POSAx"},
    {"FstMalformedPermutations", {"-fst", "pairwise", "n=abc"}, "\"n=abc\"", "heterogeneity", "-fst pairwise n=abc"},
    {"FstEmptyPermutations", {"-fst", "n="}, "\"n=\"", "RD=ON", "-fst n="},
    {"FstPermutationsWithTrailingText", {"-fst", "n=12x5"}, "\"n=12x5\"", "beta", "-fst n=12x5"},
    {"FstUnknownWord", {"-fst", "foo", "pairwise"}, "\"foo\"", "pairwise (p)", "-fst foo pairwise"},
    {"FstRDWithOtherText", {"-fst", "RDX"}, "\"RDX\"", "RD=OFF", "-fst RDX"},
    {"FormatGenepop", {"-format", "genepop"}, "\"genepop\"", "msvar, arlequin, migrate, im, all", "-format genepop"},
    {"FormatImWithTail", {"-format", "imx"}, "\"imx\"", "all", "-format imx"},
    {"HetRangeUnknown", {"-hetrange", "linked", "fast"}, "\"fast\"", "zero=OFF", "-hetrange linked fast"},
    {"HetRangeMalformedReplicas", {"-hetrange", "n=1e3"}, "\"n=1e3\"", "individual (ind)", "-hetrange n=1e3"},
    {"RareNotANumber", {"-rare", "x"}, "\"x\"", "X", "-rare x"},
    {"RareEmpty", {"-rare"}, "\"\"", "X", "-rare"},
    {"RareTrailingText", {"-rare", "12.5", "ind"}, "\"12.5 ind\"", "X", "-rare 12.5 ind"},
    {"ReportUnknown", {"-report", "maybe"}, "\"maybe\"", "off, on", "-report maybe"},
    {"PopulationWithoutMeasure", {"-dist", "population"}, "population distances", "DSG (Ds)", "-dist population"},
    {"IndividualWithoutMeasure",
     {"-dist", "individual", "n=10"},
     "individual distances",
     "or all",
     "-dist individual n=10"},
    {"BothWithoutMeasure", {"-dist", "p", "i"}, "population and individual distances", "POSA (Dps)", "-dist p i"},
};

void PrintTo(const RejectedLine& c, std::ostream* os) { *os << c.name; }

class RejectedCommandLine : public ::testing::TestWithParam<RejectedLine> {};

TEST_P(RejectedCommandLine, NamesTheWordAndEndsWith255) {
  const RejectedLine& c = GetParam();
  std::vector<std::string> args = {"qvl", "-i", "missing.dat"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  // The pointers refer to the buffers of the strings in `args`, so that vector must not change or
  // go away before Analyse has returned.
  for (std::string& a : args) argv.push_back(a.data());
  CCommandZeileQVL line;
  ::testing::internal::CaptureStdout();
  const int status = line.Analyse(static_cast<int>(argv.size()), argv.data());
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Analyse returns an int, but a process passes on only its low eight bits, so -1 arrives at the
  // shell as 255.
  EXPECT_EQ(status & 0xFF, 255);
  EXPECT_NE(out.find(c.named), std::string::npos) << out;
  EXPECT_NE(out.find(c.listed), std::string::npos) << out;
  const std::string tail = "\nSetting is incorrect!\nPlease check command:" + c.option + " !";
  // Has to be an ASSERT: with a shorter output the subtraction in the next line would wrap around
  // and substr would throw.
  ASSERT_GE(out.size(), tail.size()) << out;
  // The error lines must come last, after the named word and the list, and end without a line
  // feed.
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
  EXPECT_EQ(out.find("Wrong Filename"), std::string::npos) << out;  // nothing was loaded
}

INSTANTIATE_TEST_SUITE_P(Cases, RejectedCommandLine, ::testing::ValuesIn(kRejected),
                         [](const ::testing::TestParamInfo<RejectedLine>& info) { return info.param.name; });

// A measure named in a later -dist serves the distances asked for earlier.
TEST(RejectedCommandLine, MeasureInALaterDistIsEnough) {
  // "-dist individual" alone would be rejected. The check for a measure therefore has to wait
  // until all options have been read, not run after each -dist.
  std::vector<std::string> args = {"qvl", "-i", "missing.dat", "-dist", "individual", "-dist", "Dmu"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  CCommandZeileQVL line;
  ::testing::internal::CaptureStdout();
  // A failed load gives -1 just like a rejected option, so only the messages tell the two apart.
  EXPECT_EQ(line.Analyse(static_cast<int>(argv.size()), argv.data()), -1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Wrong Filename"), std::string::npos) << out;  // the options passed, the load failed
  EXPECT_EQ(out.find("Setting is incorrect"), std::string::npos) << out;
}

// Arguments are joined into options: a name of two arguments is one name
// with one blank; an error stops the collection with the message.
TEST(CollectOptions, JoinsArgumentsAndStopsAtAnError) {
  CCommandZeileQVL line;
  // An argument beginning with a dash opens a new option, and the others are appended to the
  // current one. This gives "-i my data.dat", "-fst:global pairwise", "-x" and "-dist p".
  std::vector<std::string> args = {"qvl", "-i", "my", "data.dat", "-fst:global", "pairwise", "-x", "-dist", "p"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(line.Analyse(static_cast<int>(argv.size()), argv.data()), -1);
  // Exact equality: the valid options before -x print nothing, and no loading is attempted.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nSetting is incorrect!\nPlease check command:-x !");
  // Options read before the error have already taken effect and are not rolled back.
  EXPECT_EQ(line.DataFileName(), "my data.dat");
  EXPECT_EQ(line.FstFlags(), FF_DEFAULT & ~(FF_BETA | FF_NO_PAIRWISE));
  EXPECT_EQ(line.Switches() & SW_POP_DIST, 0u);  // -dist came after the error
}

TEST(CollectOptions, LastOptionErrorAndMissingName) {
  {
    CCommandZeileQVL line;
    // The empty argument is joined with a blank, which turns "-i" into "-i ", the form that counts
    // as a missing name.
    std::vector<std::string> args = {"qvl", "-fst", "-i", ""};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(line.Analyse(static_cast<int>(argv.size()), argv.data()), -1);
    // Two blanks stand before the exclamation mark: one ends the option, the other belongs to the
    // message.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "No Filename!\n\nSetting is incorrect!\nPlease check command:-i  !");
  }
  {
    CCommandZeileQVL line;
    // Valid options without a data file: this is found only after the collection and has its own
    // message, without the "Setting is incorrect!" lines.
    std::vector<std::string> args = {"qvl", "-fst", "pairwise"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(line.Analyse(static_cast<int>(argv.size()), argv.data()), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nNo filename specified!");
  }
  {
    CCommandZeileQVL line;
    std::vector<std::string> args = {"qvl", "--version", "-x"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStdout();
    // The version request ends the collection with success, so the invalid -x behind it is not
    // reported.
    EXPECT_EQ(line.Analyse(static_cast<int>(argv.size()), argv.data()), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Quorvel 4.05\n");
  }
}

}  // namespace
