// The settings block of the run log, written by WriteDataLog into a file
// and compared as a whole.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "core/settings.h"
#include "testsupport.h"

namespace {

// The head every settings block starts with, for a data set of 2 loci, 3
// populations and two columns per locus.
const std::string kHead =
    "Quorvel-Log\n"
    "\tVersion: 4.05\n"
    "\n"
    "Filename: sample.dat\n"
    "Number of Loci\t\t: 2\n"
    "Number of Populations\t: 3\n"
    "Format : 2\n"
    "\n";

// Fills a data object with the values kHead spells out (2 loci, 3 populations, format 2), lets
// WriteDataLog write the block into a temporary folder and returns the file's bytes. The four
// values and kHead must change together, or every comparison in the tests of the settings block
// fails. The file is read before dir goes out of scope.
std::string WriteLog(const RunSettings& settings, int richness, long bootstraps, long permutations) {
  qvltest::TempDir dir;
  AnalyseDataObj data;
  data.DataFileName = "sample.dat";
  data.LociCount = 2;
  data.PopulationCount = 3;
  data.ColumnFormat = 2;
  data.Settings = settings;
  // Has to follow the copy of the whole settings, which would otherwise overwrite the richness
  // argument.
  data.Settings.RichnessSampleSize = richness;
  data.RunLog = FileHandle::Open(dir.file("QVL.log").c_str(), "wb");
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and so do
  // not compile in a function that returns a string.
  EXPECT_TRUE(static_cast<bool>(data.RunLog));
  EXPECT_EQ(data.WriteDataLog(bootstraps, permutations), 0);
  // Closed before the read, so that output still held in a buffer is in the file by then.
  data.RunLog.Close();
  return qvltest::ReadFile(dir.file("QVL.log"));
}

// The 1 bootstrap and 10000 permutations passed here leave no trace: those counts are written only
// within the distance and F-statistics sections, and the default switches turn on neither.
TEST(RunLog, DefaultCommandLineSettingsWriteOnlyTheHead) {
  EXPECT_EQ(WriteLog(CommandLineDefaultSettings(), -1, 1, 10000),
            kHead + "Allelic Richness : Minimal sample number per locus\n");
}

// The setting counts gene copies, so 15 is logged as 15 / 2 = 7.500000, with the half kept. Both 0
// and the -1 used by other tests stand for no fixed size and give the minimal-sample line.
TEST(RunLog, RichnessIsHalfTheCopies) {
  EXPECT_EQ(WriteLog(CommandLineDefaultSettings(), 15, 1, 10000), kHead + "Allelic Richness : 7.500000\n");
  EXPECT_EQ(WriteLog(CommandLineDefaultSettings(), 0, 1, 10000),
            kHead + "Allelic Richness : Minimal sample number per locus\n");
}

TEST(RunLog, EveryDistanceMeasureInBitOrder) {
  RunSettings s = CommandLineDefaultSettings();
  // SW_POP_DIST brings in the distance section, and SW_DIST_LN turns its closing line from 1-P to
  // -ln(P). SW_FSTAT stays off, so the 10000 permutations are not logged.
  s.Switches |= SW_POP_DIST | SW_DIST_LN;
  s.PopDistFlags = DF_CALC | DF_ALL_MEASURES;
  EXPECT_EQ(WriteLog(s, -1, 100, 10000),
            kHead +
                "Allelic Richness : Minimal sample number per locus\n"
                "Distanz settings:\n"
                "Dps, Proportion of shared allels\n"
                "Dfs, Fuzzy set similarity\n"
                "Dad, Absolute difference algorithm\n"
                "Dkf, Kinship coefficient\n"
                "Dmu, Delta mu squared\n"
                "D1, Average squared difference\n"
                "Dc , Chord distance (Cavalli-Sforza and Edwards (1967))\n"
                "Da , Nei's-distance (1983)\n"
                "D, Nei's standard genetic distance (1978) corrected for small sample size.\n"
                "Rst, Population subdivision with MS\n"
                "Distances are taken as -ln(P) [if possible]\n"
                "\n"
                "Number of bootstraps\t: 100\n"
                "\n");
}

// With both switches on, the distance section comes first and each section ends with its own count
// and an empty line. FstFlags is left alone, so the F-statistics lines show the defaults: observed
// heterozygosity, genotypes, linked loci, permutation.
TEST(RunLog, DistancesAndDefaultFStatistics) {
  RunSettings s = CommandLineDefaultSettings();
  s.Switches |= SW_POP_DIST | SW_FSTAT;
  s.PopDistFlags = DF_CALC | DF_DMU;
  EXPECT_EQ(WriteLog(s, -1, 1, 1000), kHead +
                                          "Allelic Richness : Minimal sample number per locus\n"
                                          "Distanz settings:\n"
                                          "Dmu, Delta mu squared\n"
                                          "Distances are taken as 1-P [if possible]\n"
                                          "\n"
                                          "Number of bootstraps\t: 1\n"
                                          "\n"
                                          "F-Statistics settings:\n"
                                          "Heterozygosity is Hobserved\n"
                                          "Resampling Genotypes\n"
                                          "Loci are linked together\n"
                                          "Randomisationmode: Permutation\n"
                                          "\n"
                                          "Number of permutations\t: 1000\n"
                                          "\n");
}

// Without permutations neither random discarding, jackknifing nor the
// confidence intervals are named.
TEST(RunLog, NoPermutationsNoResamplingLines) {
  RunSettings s = CommandLineDefaultSettings();
  s.Switches |= SW_FSTAT;
  // Assigned rather than added with |=, so the default flags are gone and the expected lines
  // change to alleles, unlinked loci and randomisation. The discarding, jackknife and interval
  // flags are all set, which leaves the count of 0 as the only reason their lines are missing. The
  // count itself is still written.
  s.FstFlags = FF_H_EXP | FF_RANDOM_DISCARD | FF_JACKKNIFE | FF_CI_TEST | FF_CI_PERMUTED;
  EXPECT_EQ(WriteLog(s, 8, 1, 0), kHead +
                                      "Allelic Richness : 4.000000\n"
                                      "F-Statistics settings:\n"
                                      "Heterozygosity is Hexpected\n"
                                      "Resampling Alleles\n"
                                      "Loci are unlinked\n"
                                      "Randomisationmode: Randomisation\n"
                                      "\n"
                                      "Number of permutations\t: 0\n"
                                      "\n");
}

// The three heterozygosity flags are tested independently, not as alternatives: each adds its
// text, and a single line break follows the last, so the texts run together on one line. The 500
// permutations let the discarding, jackknife and interval lines through.
TEST(RunLog, AllFStatisticsLines) {
  RunSettings s = CommandLineDefaultSettings();
  s.Switches |= SW_FSTAT;
  s.FstFlags = FF_H_OBS | FF_H_EXP | FF_H_AUTO | FF_PER_LOCUS_PAIR | FF_RANDOM_DISCARD | FF_JACKKNIFE | FF_CI_TEST |
               FF_CI_PERMUTED;
  EXPECT_EQ(WriteLog(s, -1, 1, 500),
            kHead +
                "Allelic Richness : Minimal sample number per locus\n"
                "F-Statistics settings:\n"
                "Heterozygosity is HobservedHeterozygosity is Hexpected"
                "(AUTO)Heterozygosity is Hobserved or Hexpected\n"
                "Resampling Alleles\n"
                "Loci are unlinked\n"
                "Randomisationmode: Randomisation\n"
                "All Fst's per loci and population pairs\n"
                "Make Randomdiscarding before permutation\n"
                "Make Jackknifing before permutation\n"
                "95% Confidenzinterval of test-statistic\n"
                "95% Confidenzinterval of permutated-statistic instead of test-statistic itself\n"
                "\n"
                "Number of permutations\t: 500\n"
                "\n");
}

// The confidence-interval lines belong to random discarding only.
TEST(RunLog, JackknifeWithoutRandomDiscardHasNoIntervals) {
  RunSettings s = CommandLineDefaultSettings();
  s.Switches |= SW_FSTAT;
  s.FstFlags = FF_H_AUTO | FF_JACKKNIFE | FF_CI_TEST;
  // The count of 10 is above zero, so the jackknife line appears and the missing interval line can
  // only come from the absent FF_RANDOM_DISCARD.
  EXPECT_EQ(WriteLog(s, -1, 1, 10), kHead +
                                        "Allelic Richness : Minimal sample number per locus\n"
                                        "F-Statistics settings:\n"
                                        "(AUTO)Heterozygosity is Hobserved or Hexpected\n"
                                        "Resampling Alleles\n"
                                        "Loci are unlinked\n"
                                        "Randomisationmode: Randomisation\n"
                                        "Make Jackknifing before permutation\n"
                                        "\n"
                                        "Number of permutations\t: 10\n"
                                        "\n");
}

// A log that was never opened is no error: WriteDataLog returns 0, as it does after writing, and
// does not open one itself.
TEST(RunLog, NothingWithoutAnOpenLog) {
  AnalyseDataObj data;
  EXPECT_EQ(data.WriteDataLog(1, 1), 0);
  EXPECT_FALSE(static_cast<bool>(data.RunLog));
}

// The end line of the run log, by what happened in the run.
struct EndCase {
  const char* name;
  // Separate from the list of names: true with an empty list gives the line about a skipped
  // analysis.
  bool writeFailed;                 // a file or analysis failed
  std::vector<std::string> failed;  // the failures recorded by name
  // Takes precedence over a failure: the line then starts with the interruption, and the failed
  // names follow at its end.
  int signal;                       // the signal that interrupted the run, or 0
  const char* where;                // the sub-folder worked in
  // The complete content of the log, line break included, since the test writes nothing else into
  // it.
  std::string line;
};

// GoogleTest finds this overload through the namespace of EndCase and uses it to show the
// parameter; without it the struct would be printed as raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class RunLogEnd : public ::testing::TestWithParam<EndCase> {};

// Sets the state a run would leave behind directly on the data object, then has LogEndOfRun turn
// it into the end line. All fields must be set before that call, and the log closed before it is
// read back.
TEST_P(RunLogEnd, SaysHowTheRunEnded) {
  const EndCase& c = GetParam();
  qvltest::TempDir dir;
  AnalyseDataObj data;
  data.RunLog = FileHandle::Open(dir.file("QVL.log").c_str(), "wb");
  ASSERT_TRUE(static_cast<bool>(data.RunLog));
  data.WriteFailed = c.writeFailed;
  data.Results.failed = c.failed;
  data.Results.where = c.where;
  data.LogEndOfRun(c.signal);
  data.RunLog.Close();
  EXPECT_EQ(qvltest::ReadFile(dir.file("QVL.log")), c.line);
}

// Three names more than the end line lists: F1 to F20 are written out and the remaining 23 - 20 =
// 3 become "and 3 more".
std::vector<std::string> ManyFailures() {
  std::vector<std::string> names;
  for (int i = 1; i <= 23; ++i) names.push_back("F" + std::to_string(i));
  return names;
}

const EndCase kEndCases[] = {
    {"Completed", false, {}, 0, "", "Run completed\n"},
    {"FilesNotWritten",
     true,
     {"Summary.xls", "Distance_data/POSA_Pop.txt", "Group_data/"},
     0,
     "",
     "Run incomplete; not written: Summary.xls, Distance_data/POSA_Pop.txt, Group_data/\n"},
    {"AnalysisSkipped", true, {}, 0, "", "Run incomplete: an analysis was skipped (see the console)\n"},
    {"TwentyNamedAtMost", true, ManyFailures(), 0, "",
     "Run incomplete; not written: F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, "
     "F19, F20 and 3 more\n"},
    {"InterruptedInAFolder",
     false,
     {},
     SIGTERM,
     "F-Statistic",
     "Run interrupted by SIGTERM in F-Statistic: the results are incomplete\n"},
    {"InterruptedAfterAFailure",
     true,
     {"GST.xls"},
     SIGINT,
     "",
     "Run interrupted by SIGINT: the results are incomplete; not written: GST.xls\n"},
};

// The case name becomes the last part of the test name, so names in the table must be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RunLogEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
