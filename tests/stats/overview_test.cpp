/*
 * Runs Uebersicht, which writes the per-population tables into Single_data, and checks the files,
 * the console text, the log and the working directory. Missing counters are built first, then the
 * tables are written, GST among them. Random discarding happens during this run and leaves its
 * sums in PopCounts, which TABAusgabe and GruppenAusgabe read afterwards. Other cases cover two
 * header lines, a fixed richness sample size, a repeated run and a blocked folder.
 */
#include <gtest/gtest.h>

#include "statsfixture.h"

namespace {

using statstest::BuildData;
using statstest::Info;
using statstest::SmallOrdinary;
using statstest::StatsRun;

// The expected tables were derived by hand (see the comments of the
// fixture); each file is compared byte for byte.
TEST(Uebersicht, WritesEveryTableOfTheSmallFixture) {
  StatsRun run(SmallOrdinary());
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().Uebersicht(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  const char* files[] = {"Hetexp.xls",
                         "HetRDexp.xls",
                         "Thetaexp.xls",
                         "ThetaRDexp.xls",
                         "Shannon.xls",
                         "Var.xls",
                         "Mean.xls",
                         "VarRD.xls",
                         "Varrepeat.xls",
                         "VarRDrepeat.xls",
                         "MaxAllele.xls",
                         "MinAllele.xls",
                         "AllelicRichness.xls",
                         "VarrepeatKorr.xls",
                         "VarRDrepeatKorr.xls",
                         "NumChromosomes.xls",
                         "NumAlleles.xls",
                         "NumAllelesExpSMM.xls",
                         "NumAllelesExpIAM.xls",
                         "NumChromosomeseffective.xls",
                         "GST.xls"};
  // Each file is compared with a stored expected file of the same name, so a change of format or
  // rounding in a table means updating its counterpart in the test data.
  for (const char* f : files)
    EXPECT_EQ(run.Read(std::string("Single_data/") + f),
              qvltest::ReadFile(qvltest::DataPath(std::string("stats/overview/") + f)))
        << f;
  // Counting ran first (the counters were missing), then the overview.
  EXPECT_NE(console.find("\nCalculate Stat's and create single data files\n\nCalculate Het's:\nTotal \nP1 \nP2 \n"
                         "\nCalculate Var's and Mean's:\n&&\n\nWrite Min- and Max- Allels:\n$$\n"
                         "\nFind Num.Chromosomes and Num.of Allels\n**\n\nStart with G ST calculation!\n"
                         "\n... Finished GST calculation!\n\n"),
            std::string::npos)
      << console;
  // The log order is fixed as well: the GST entry comes before the overview's own line, because
  // that line is written once the tables are done.
  EXPECT_EQ(run.Log(), "\nCount Allels...\n\n     Calculated Gst\n\nMake Overview...\n");
  char cwd[4096];
  // The tables go into a subfolder that the run changes into; afterwards the process must be back
  // in the result folder, or later relative paths would point into Single_data.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), run.path());
}

TEST(Uebersicht, TwoColumnDataHaveTwoHeaderLines) {
  auto data = SmallOrdinary();
  data->SetLociName2(1, "L1b");
  data->SetLociName2(2, "L2b");
  StatsRun run(std::move(data), 2);
  run.obj().Uebersicht();
  // rfind with start position 0 matches at the beginning or not at all, so this is a "starts with"
  // test.
  for (const char* f : {"Hetexp.xls", "NumAlleles.xls", "GST.xls"})
    EXPECT_EQ(run.Read(std::string("Single_data/") + f).rfind("\tL1\tL2\t\n\tL1b\tL2b\t\n", 0), 0u) << f;
  // The richness file holds a second table for the variance, which needs its own pair of header
  // lines.
  EXPECT_NE(run.Read("Single_data/AllelicRichness.xls")
                .find("Variance of allelic richness\n\tL1\tL2\t\n\tL1b\tL2b\t\nTotal\t"),
            std::string::npos);
}

// A fixed sample size: 20 copies exceed every sample of the fixture.
TEST(Uebersicht, RichnessSampleLargerThanThePopulation) {
  StatsRun run(SmallOrdinary());
  run.obj().Settings.RichnessSampleSize = 20;
  run.obj().Uebersicht();
  const std::string r = run.Read("Single_data/AllelicRichness.xls");
  // The setting counts gene copies while this line reports individuals, so 20 appears as 10.000000
  // at both loci.
  EXPECT_EQ(r.rfind("\tL1\tL2\t\nTotal\tn.d.\tn.d.\t\nP1\tn.d.\tn.d.\t\nP2\tn.d.\tn.d.\t\n"
                    "\nStd. Ind. Number\t10.000000\t10.000000\t\n",
                    0),
            0u)
      << r;
  EXPECT_NE(r.find("Variance of allelic richness\n\tL1\tL2\t\nTotal\tn.d.\tn.d.\t\n"), std::string::npos);
}

// Haploid-marked populations: H1 monomorphic (one replicate, "2#"), H2 a
// single individual (two copies: undefined). Every individual carries two
// copies of one size, so the pooled replicates are the same whatever is
// drawn: sample {120, 120, 100}.
std::unique_ptr<Datensatz> Haploid() {
  return BuildData(
      {"L"}, {{"H1", {{Info(1, true), "120/120"}, {Info(1, true), "120/120"}}}, {"H2", {{Info(1, true), "100/100"}}}});
}

// Expected values for the pooled sample {120, 120, 100}: H = (1 - 4/9 - 1/9) * 3/2 = 0.666667,
// mean 340/3 = 113.333333 and variance 266.67 / 2 = 133.333333.
TEST(Uebersicht, RandomDiscardingRunsOncePerCounter) {
  StatsRun run(Haploid());
  run.obj().CountAllels();
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().Uebersicht(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  // The mark tells how discarding ended: "3#" after the full number of replicates, "2#" for a
  // monomorphic sample, nothing for a single individual.
  EXPECT_NE(console.find("Total 3#\nH1 2#\nH2 \n"), std::string::npos) << console;
  EXPECT_EQ(run.Read("Single_data/HetRDexp.xls"), "\tL\t\nTotal\t0.666667\t\nH1\t0.000000\t\nH2\tn.d.\t\n");
  EXPECT_EQ(run.Read("Single_data/Hetexp.xls"), "\tL\t\nTotal\t0.666667\t\nH1\t0.000000\t\nH2\tn.d.\t\n");
  EXPECT_EQ(run.Read("Single_data/NumAlleles.xls"), "\tL\t\nTotal\t2.000000\t\nH1\t1.000000\t\nH2\tn.d.\t\n");
  EXPECT_EQ(run.Read("Single_data/Mean.xls"), "\tL\t\nTotal\t113.333333\t\nH1\t120.000000\t\nH2\tn.d.\t\n");
  EXPECT_EQ(run.Read("Single_data/VarRD.xls"), "\tL\t\nTotal\t133.333333\t\nH1\t0.000000\t\nH2\tn.d.\t\n");
  // A reference, not a copy, so the last check of the test sees the counters as the later tables
  // leave them.
  const CounterTable& t = run.obj().PopCounts;
  // Just the pooled counter needs all 200 replicates. H1 and H2 stop at 1, which still marks them
  // as done and keeps later calls from starting again.
  EXPECT_EQ(t[0][0].rdDone, 200);
  EXPECT_EQ(t[1][0].rdDone, 1);
  EXPECT_EQ(t[2][0].rdDone, 1);

  // The later tables read the stored sums and draw nothing.
  testing::internal::CaptureStdout();
  run.obj().TABAusgabe();
  run.obj().GruppenAusgabe();
  const std::string later = testing::internal::GetCapturedStdout();
  EXPECT_EQ(later.find('#'), std::string::npos);
  EXPECT_EQ(t[0][0].rdDone, 200);
}

// A second overview in the same result folder reuses "Single_data" without
// reporting a failed creation.
TEST(Uebersicht, ExistingFolderIsNoFailure) {
  StatsRun run(SmallOrdinary());
  run.obj().Uebersicht();
  testing::internal::CaptureStdout();
  // The table is compared once more after the second run, so its files must be overwritten rather
  // than appended to.
  EXPECT_EQ(run.obj().Uebersicht(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console.find("Can't create Subfolder Single_data"), std::string::npos);
  EXPECT_EQ(run.Read("Single_data/Hetexp.xls"), qvltest::ReadFile(qvltest::DataPath("stats/overview/Hetexp.xls")));
}

TEST(Uebersicht, WithoutDataSetAndBlockedFolder) {
  AnalyseDataObj obj;
  EXPECT_EQ(obj.Uebersicht(), -4);
  StatsRun run(SmallOrdinary());
  // A plain file in place of the folder makes both creating it and changing into it fail, hence
  // two messages and code 1.
  qvltest::WriteFile(run.path() + "/Single_data", "x");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().Uebersicht(), 1);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Can't create Subfolder Single_data"), std::string::npos);
  EXPECT_NE(console.find("Can't change into Subfolder Single_data"), std::string::npos);
}

}  // namespace
