/*
 * Runs calcGST on small data sets and compares GST.xls with hand-computed values. The per-locus
 * rows come first, then two ways of combining loci: averaging ratios (Hamrick and Godt) and taking
 * the ratio of sums (Nei). The data are chosen so that denominators become zero, which has to show
 * up as n.d. in the file.
 */
#include <gtest/gtest.h>

#include "stats/statshelpers.h"
#include "statsfixture.h"

namespace {

using statstest::BuildData;
using statstest::Info;
using statstest::StatsRun;

TEST(CalcGST, FixedIdenticalAndMonomorphicLoci) {
  // L1: fixed for different alleles; L2: identical populations; L3:
  // monomorphic. C has no data and does not count.
  StatsRun run(BuildData({"L1", "L2", "L3"},
                         {{"A", {{Info(1), "100/100 100/102 100/100"}, {Info(1), "100/100 100/102 100/100"}}},
                          {"B", {{Info(1), "102/102 100/102 100/100"}, {Info(1), "102/102 100/102 100/100"}}},
                          {"C", {{Info(1), "-/- -/- -/-"}}}}));
  testing::internal::CaptureStdout();
  EXPECT_EQ(calcGST(run.obj(), qvl::Folder(run.path())), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("\nStart with G ST calculation!\n"), std::string::npos);
  EXPECT_NE(console.find("\n... Finished GST calculation!\n"), std::string::npos);
  // Hamrick and Godt: A = (0 + 1)/2, B = (0 + 2/3 + 0)/3; Nei: sums Hs 0.5,
  // Ht 1, Ht(max) 1.75.
  EXPECT_EQ(run.Read("GST.xls"),
            "\tL1\tL2\tL3\t\n"
            "Gst\t1.000000\t0.000000\tn.d.\n"
            "Gst'\t1.000000\t0.000000\tn.d.\n"
            "\n"
            "Gst(max)\t1.000000\t0.333333\tn.d.\n"
            "Hs\t0.000000\t0.500000\tn.d.\n"
            "Ht\t0.500000\t0.500000\tn.d.\n"
            "Ht(max)\t0.500000\t0.750000\tn.d.\n"
            "\n\tGst\tGst'\n"
            "Gst Hamrick and Godt\t0.500000\t0.642857\n"
            "Gst Nei\t0.500000\t0.700000\n");
  EXPECT_NE(run.Log().find("\n     Calculated Gst\n"), std::string::npos);
}

// Ht is 0 at the single locus, so no locus is left to average and both combined rows are undefined
// too.
TEST(CalcGST, EveryLocusMonomorphic) {
  StatsRun run(BuildData({"L1"}, {{"A", {{Info(1), "100/100"}}}, {"B", {{Info(1), "100/100"}}}}));
  calcGST(run.obj(), qvl::Folder(run.path()));
  const std::string gst = run.Read("GST.xls");
  EXPECT_NE(gst.find("Gst Hamrick and Godt\tn.d.\tn.d.\nGst Nei\tn.d.\tn.d.\n"), std::string::npos);
  EXPECT_NE(gst.find("Ht(max)\tn.d.\n"), std::string::npos);
}

// With a single population Ht(max) equals Hs, so the standardised values
// divide zero by zero: they are written as undefined.
TEST(CalcGST, SinglePopulationStandardisedValuesUndefined) {
  StatsRun run(BuildData({"L1"}, {{"A", {{Info(1), "100/102"}, {Info(1), "100/100"}}}}));
  calcGST(run.obj(), qvl::Folder(run.path()));
  // Hs has no small-sample correction here: frequencies 3/4 and 1/4 give 1 - 10/16 = 0.375.
  EXPECT_EQ(run.Read("GST.xls"),
            "\tL1\t\n"
            "Gst\t0.000000\n"
            "Gst'\tn.d.\n"
            "\n"
            "Gst(max)\t0.000000\n"
            "Hs\t0.375000\n"
            "Ht\t0.375000\n"
            "Ht(max)\t0.375000\n"
            "\n\tGst\tGst'\n"
            "Gst Hamrick and Godt\t0.000000\tn.d.\n"
            "Gst Nei\t0.000000\tn.d.\n");
}

}  // namespace
