/*
 * Checks the summary table that TABAusgabe writes, using small data sets whose values can be
 * worked out by hand. Each run writes Summary.xls into its own result folder, and the tests
 * compare the whole file or selected rows with the expected text. The last test covers the return
 * code when no data set is present.
 */
#include <gtest/gtest.h>

#include "statsfixture.h"

namespace {

using statstest::BuildData;
using statstest::Info;
using statstest::SmallOrdinary;
using statstest::StatsRun;

TEST(TABAusgabe, WritesTheHandDerivedSummary) {
  StatsRun run(SmallOrdinary());
  run.obj().Uebersicht();
  // Capturing starts after Uebersicht, so the expected console text holds only what TABAusgabe
  // prints.
  testing::internal::CaptureStdout();
  EXPECT_EQ(run.obj().TABAusgabe(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "\nStart creating overview sheet!\n\nLOCI: L1 PP\nLOCI: L2 PP\n");
  EXPECT_EQ(run.Read("Summary.xls"), qvltest::ReadFile(qvltest::DataPath("stats/summary/Summary.xls")));
  EXPECT_NE(run.Log().find("\nCreate tabular result files...\n"), std::string::npos);
}

// The four copies are 100 three times and 102 once: mean 402 / 4 = 100.5, variance 3 / 3 = 1, and
// in units of 2 bases 1 / 4 = 0.25.
TEST(TABAusgabe, RepeatRestZeroAndTwoColumns) {
  auto data = BuildData({"A"}, {{"P", {{Info(1), "100/102"}, {Info(1), "100/100"}}}});
  data->SetLociName2(1, "a");
  data->SetLociRepeatMuster(1, 2);
  data->SetLociRepeatRest(1, 0);
  StatsRun run(std::move(data), 2);
  EXPECT_EQ(run.obj().TABAusgabe(), 0);
  const std::string s = run.Read("Summary.xls");
  EXPECT_EQ(s.rfind("Locus name1\tLocus name2\tPop.name\tHet obs\t", 0), 0u);
  // A rest of 0 leaves the repeat variances but not the repeat numbers.
  EXPECT_NE(s.find("\nA\ta\tP\t0.500000\t0.500000\t0.500000\t1.000000\t1.000000\t0.250000\t0.250000\t0.562335\t"
                   "100\t100.500000\t102\tn.d.\tn.d.\tn.d.\t4\t4\t"),
            std::string::npos)
      << s;
}

// H1 enters four equal alleles from two individuals and H2 two from one, hence the counts 4, 2 and
// 2, 1. H2 shows n.d. in columns where H1 has zeros.
TEST(TABAusgabe, HaploidPopulationsHaveNoNeiDiversity) {
  StatsRun run(BuildData(
      {"L"}, {{"H1", {{Info(1, true), "120/120"}, {Info(1, true), "120/120"}}}, {"H2", {{Info(1, true), "100/100"}}}}));
  run.obj().Uebersicht();
  EXPECT_EQ(run.obj().TABAusgabe(), 0);
  EXPECT_EQ(run.Read("Summary.xls").substr(run.Read("Summary.xls").find('\n') + 1),
            "L\tH1\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\tn.d.\tn.d.\t0.000000\t120\t120.000000\t120\t"
            "n.d.\tn.d.\tn.d.\t4\t2\t1.000000\t1\t1.000000\t1.000000\tn.d.\tn.d.\t1.000000\t\n"
            "L\tH2\t0.000000\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\tn.d.\t100\t100.000000\t100\t"
            "n.d.\tn.d.\tn.d.\t2\t1\tn.d.\t1\tn.d.\tn.d.\tn.d.\tn.d.\t1.000000\t\n");
}

TEST(TABAusgabe, WithoutDataSet) {
  AnalyseDataObj obj;
  EXPECT_EQ(obj.TABAusgabe(), -4);
}

}  // namespace
