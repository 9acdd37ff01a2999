#include <gtest/gtest.h>

#include "output/ausgabe.h"
#include "statsfixture.h"

namespace {

using statstest::BuildData;
using statstest::Info;
using statstest::StatsRun;

// Population 1 = {100/102, 100/100}, population 2 = {104/-}.
std::unique_ptr<Datensatz> TwoPopsOneLocus() {
  return BuildData({"L1"}, {{"P1", {{Info(1), "100/102"}, {Info(1), "100/100"}}}, {"P2", {{Info(1), "104/-"}}}});
}

TEST(CountAllels, WritesCountAndFrequencyBlocks) {
  StatsRun run(TwoPopsOneLocus());
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().CountAllels(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "\nCount Allels\n**\n");

  EXPECT_EQ(run.Read("Allelecount/Allelecount.xls"),
            "\tL1\t\n"
            "Total\t100\t3\t\n\t102\t1\t\n\t104\t1\t\n\n"
            "\nP1\t100\t3\t\n\t102\t1\t\n\n"
            "\nP2\t104\t1\t\n\n");
  EXPECT_EQ(run.Read("Allelecount/Allelefrequencies.xls"),
            "\tL1\t\n"
            "Total\t100\t0.600000\t\n\t102\t0.200000\t\n\t104\t0.200000\t\n\n"
            "\nP1\t100\t0.750000\t\n\t102\t0.250000\t\n\n"
            "\nP2\t104\t1.000000\t\n\n");
  EXPECT_EQ(run.Log(), "\nCount Allels...\n");
  // The working folder is the result folder again.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), run.path());

  ASSERT_EQ(run.obj().PopCounts.size(), 3u);
  const AllelCount& pooled = run.obj().PopCounts[0][0];
  EXPECT_EQ(pooled.numCopies, 5);
  EXPECT_EQ(pooled.alleles[0].size, 100);
  EXPECT_EQ(pooled.alleles[2].size, 104);
  EXPECT_EQ(run.obj().PopCounts[2][0].numAlleles, 1);
}

// Rows are padded with empty cell pairs for loci with fewer alleles; a
// population without any typed allele gets a block without rows; two-column
// data write both names of each locus.
TEST(CountAllels, PadsShortLociAndWritesEmptyBlocks) {
  auto data = BuildData({"A", "B"}, {{"P1", {{Info(1), "120/118 7/7"}}}, {"Empty", {{Info(1), "-/- -/-"}}}});
  data->SetLociName2(1, "a");
  data->SetLociName2(2, "b");
  StatsRun run(std::move(data), 2);
  run.obj().Settings.Switches &= ~SW_ALLELE_FREQS;
  EXPECT_EQ(run.obj().CountAllels(), 0);
  EXPECT_EQ(run.Read("Allelecount/Allelecount.xls"),
            "\tA\ta\tB\tb\n"
            "Total\t118\t1\t7\t2\t\n\t120\t1\t\t\t\n\n"
            "\nP1\t118\t1\t7\t2\t\n\t120\t1\t\t\t\n\n"
            "\nEmpty\n");
  EXPECT_FALSE(run.Exists("Allelecount/Allelefrequencies.xls"));
}

TEST(CountAllels, WithoutSwitchesWritesNoTableButCounts) {
  StatsRun run(TwoPopsOneLocus());
  run.obj().Settings.Switches &= ~(SW_ALLELE_FREQS | SW_ALLELE_COUNTS);
  EXPECT_EQ(run.obj().CountAllels(), 0);
  EXPECT_TRUE(run.Exists("Allelecount"));
  EXPECT_FALSE(run.Exists("Allelecount/Allelecount.xls"));
  EXPECT_EQ(run.obj().PopCounts.size(), 3u);
}

// A blocked sub-folder (a plain file of that name) is reported, but the
// counters are still built for the analyses that follow.
TEST(CountAllels, UnusableSubFolderStillBuildsCounters) {
  StatsRun run(TwoPopsOneLocus());
  qvltest::WriteFile(run.path() + "/Allelecount", "x");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().CountAllels(), 2);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Can't create Subfolder Allelcount"), std::string::npos);
  EXPECT_EQ(run.obj().PopCounts.size(), 3u);
  EXPECT_EQ(run.obj().PopCounts[1][0].numCopies, 4);
}

TEST(CountAllels, RebuildsFromScratch) {
  StatsRun run(TwoPopsOneLocus());
  run.obj().CountAllels();
  run.obj().CountAllels();
  ASSERT_EQ(run.obj().PopCounts.size(), 3u);
  EXPECT_EQ(run.obj().PopCounts[0][0].numCopies, 5);
}

TEST(CountAllels, WithoutDataSet) {
  AnalyseDataObj obj;
  EXPECT_EQ(obj.CountAllels(), -4);
}

TEST(CountIAllels, OneRowPerIndividualInPopulationOrder) {
  // Populations of 6 and 3 single chromosomes: 3 + 1 individuals, the odd
  // chromosome of population 2 belongs to none.
  auto data = BuildData({"L"}, {{"A",
                                 {{Info(1, true), "100"},
                                  {Info(1, true), "102"},
                                  {Info(1), "104"},
                                  {Info(1), "104"},
                                  {Info(1), "120"},
                                  {Info(1), "-"}}},
                                {"B", {{Info(2), "106"}, {Info(2), "108"}, {Info(2), "110"}}}});
  StatsRun run(std::move(data));
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().CountIAllels(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "####");
  EXPECT_EQ(run.obj().IndividualCount, 4);
  ASSERT_EQ(run.obj().IndCounts.size(), 4u);
  const CounterTable& t = run.obj().IndCounts;
  // Haploid flag of the first chromosome on both copies.
  EXPECT_EQ(t[0][0].weight, 2);
  EXPECT_EQ(t[0][0].numHetero, 1);
  EXPECT_EQ(t[1][0].numCopies, 2);
  EXPECT_EQ(t[1][0].numAlleles, 1);
  // 120 and a missing allele: one copy, two positions, not heterozygous.
  EXPECT_EQ(t[2][0].numCopies, 1);
  EXPECT_EQ(t[2][0].numPositions, 2);
  EXPECT_EQ(t[2][0].numHetero, 0);
  EXPECT_EQ(t[3][0].alleles[0].size, 106);
  EXPECT_EQ(t[3][0].alleles[1].size, 108);
  EXPECT_EQ(run.Log(), "\nCount Allels per Individual ...\n");
}

}  // namespace
