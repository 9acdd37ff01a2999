// Differentiation beyond Fst: Jost's D, Nei and Chesser's Gst and Hedrick's
// G''st against closed forms and a hand-worked three-population fixture,
// the files and tidy rows of a run, and the bootstrap intervals over loci
// (identical for every thread count, repeated by the seed).
//
// Fixture `ThreePops` (diploid individuals, n_j = 2 wherever typed):
//   L1: A = {100/102, 100/102}, B = {100/100, 100/100}, C = {102/102, 102/102}
//   L2: A = {120/120, 120/124}, B untyped,              C = {124/124, 124/124}
// All three at L1: H_S = (1/2 + 0 + 0)/3 = 1/6, pbar = (1/2, 1/2), H_T = 1/2,
//   N = 2, Hs = 4/3 * 1/6 = 2/9, Ht = 1/2 + (2/9)/12 = 14/27:
//   D = (8/27)/(7/9) * 3/2 = 4/7, Gst = (8/27)/(14/27) = 4/7,
//   G''st = 3 (8/27) / ((42/27 - 6/27)(7/9)) = 6/7.
// L2 (A and C typed, k = 2): H_S = (3/8 + 0)/2 = 3/16, pbar = (3/8, 5/8),
//   H_T = 15/32, Hs = 1/4, Ht = 15/32 + (1/4)/8 = 1/2:
//   D = (1/4)/(3/4) * 2 = 2/3, Gst = 1/2, G''st = (1/2)/((3/4)(3/4)) = 8/9.
// Over loci for all three: L1 only (B is untyped at L2): 4/7, 4/7, 6/7.
// A-B at L1: H_S = 1/4, pbar = (3/4, 1/4), H_T = 3/8, Hs = 1/3,
//   Ht = 3/8 + (1/3)/8 = 5/12: D = (1/12)/(2/3) * 2 = 1/4, Gst = 1/5,
//   G''st = (1/6)/((1/2)(2/3)) = 1/2; L2 gives none; over loci the same.
// A-C: L1 as A-B; L2 as above; over loci the means Hs = 7/24, Ht = 11/24:
//   D = (4/24)/(17/24) * 2 = 8/17, Gst = 4/11,
//   G''st = (1/3)/((15/24)(17/24)) = 64/85.
// B-C at L1: fixed for different alleles: Hs = 0, Ht = 1/2, all three 1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/cczqvl.h"
#include "datasets.h"
#include "diff/diffkernel.h"
#include "numeric/locusboot.h"
#include "numeric/streams.h"

namespace {

using qvl::diff::FrequencyTable;
using qvl::diff::Measures;
using qvl::diff::SetLoci;
using qvltest::Ind;
using qvltest::Pop;

std::unique_ptr<Datensatz> ThreePops() {
  const int d = qvltest::Info(1);
  return qvltest::BuildData({"L1", "L2"}, {Pop{"A", {Ind{d, "100/102 120/120"}, Ind{d, "100/102 120/124"}}},
                                           Pop{"B", {Ind{d, "100/100 -/-"}, Ind{d, "100/100 -/-"}}},
                                           Pop{"C", {Ind{d, "102/102 124/124"}, Ind{d, "102/102 124/124"}}}});
}

void ExpectMeasures(const Measures& m, double d, double gst, double gpp, const std::string& what) {
  EXPECT_NEAR(m.jostD, d, 1e-14) << what;
  EXPECT_NEAR(m.gst, gst, 1e-14) << what;
  EXPECT_NEAR(m.gpp, gpp, 1e-14) << what;
}

TEST(DiffKernel, ThreePopulationFixtureByHand) {
  const auto data = ThreePops();
  const FrequencyTable table(qvltest::CountersOf(*data));
  ASSERT_EQ(table.pops(), 3);
  ASSERT_EQ(table.loci(), 2);

  const SetLoci all(table, {0, 1, 2});
  ExpectMeasures(all.AtLocus(0), 4.0 / 7, 4.0 / 7, 6.0 / 7, "all L1");
  ExpectMeasures(all.AtLocus(1), 2.0 / 3, 1.0 / 2, 8.0 / 9, "all L2 (two populations typed)");
  EXPECT_NEAR(all.Hs(0), 2.0 / 9, 1e-15);
  EXPECT_NEAR(all.Ht(0), 14.0 / 27, 1e-15);
  EXPECT_EQ(all.UsedLoci(), 1);
  ExpectMeasures(all.OverLoci(), 4.0 / 7, 4.0 / 7, 6.0 / 7, "all over loci");

  struct PairCase {
    int a, b;
    double d, gst, gpp;  // over loci
    int used;
  };
  const PairCase pairs[] = {
      {0, 1, 1.0 / 4, 1.0 / 5, 1.0 / 2, 1},
      {0, 2, 8.0 / 17, 4.0 / 11, 64.0 / 85, 2},
      {1, 2, 1, 1, 1, 1},
  };
  for (const PairCase& c : pairs) {
    const SetLoci pair(table, {c.a, c.b});
    const std::string what = std::to_string(c.a) + "-" + std::to_string(c.b);
    ExpectMeasures(pair.OverLoci(), c.d, c.gst, c.gpp, what);
    EXPECT_EQ(pair.UsedLoci(), c.used) << what;
  }
  // A locus typed in fewer than two populations of the set gives no value.
  const Measures none = SetLoci(table, {0, 1}).AtLocus(1);
  EXPECT_TRUE(std::isnan(none.jostD) && std::isnan(none.gst) && std::isnan(none.gpp));
  ExpectMeasures(SetLoci(table, {0, 2}).AtLocus(1), 2.0 / 3, 1.0 / 2, 8.0 / 9, "A-C L2");
}

// Closed forms: fixed for different alleles gives 1; identical samples of
// n individuals with heterozygosity h give Hs = 2n/(2n - 1) h and
// Ht - Hs = -Hs/(4n), values just below 0.
TEST(DiffKernel, ClosedForms) {
  const int d = qvltest::Info(1);
  struct Case {
    int a, b;    // the individuals' genotypes: a/a for the first population, b/b for the second
    int copies;  // individuals per population
  };
  for (const Case& c : {Case{100, 102, 2}, Case{100, 102, 30}, Case{7, 250, 5}}) {
    const auto data = qvltest::BuildData(
        {"L"}, {Pop{"X", std::vector<Ind>(static_cast<std::size_t>(c.copies),
                                          Ind{d, std::to_string(c.a) + "/" + std::to_string(c.a)})},
                Pop{"Y", std::vector<Ind>(static_cast<std::size_t>(c.copies),
                                          Ind{d, std::to_string(c.b) + "/" + std::to_string(c.b)})}});
    const FrequencyTable table(qvltest::CountersOf(*data));
    ExpectMeasures(SetLoci(table, {0, 1}).OverLoci(), 1, 1, 1, "fixed " + std::to_string(c.copies));
  }
  // 1000 individuals each: 300 of 100/100, 400 of 100/102 and 300 of 102/102 (p = 1/2, h = 1/2).
  std::vector<Ind> sample;
  for (int i = 0; i < 300; ++i) sample.push_back(Ind{d, "100/100"});
  for (int i = 0; i < 400; ++i) sample.push_back(Ind{d, "100/102"});
  for (int i = 0; i < 300; ++i) sample.push_back(Ind{d, "102/102"});
  const auto data = qvltest::BuildData({"L"}, {Pop{"X", sample}, Pop{"Y", sample}});
  const FrequencyTable table(qvltest::CountersOf(*data));
  const Measures m = SetLoci(table, {0, 1}).OverLoci();
  const double hs = 2000.0 / 1999 * 0.5;
  const double gain = -hs / 4000;
  const double ht = hs + gain;
  ExpectMeasures(m, gain / (1 - hs) * 2, gain / ht, 2 * gain / ((2 * ht - hs) * (1 - hs)), "identical samples");
  EXPECT_LT(m.jostD, 0);
  EXPECT_GT(m.jostD, -1e-3);
  EXPECT_LT(m.gst, 0);
  EXPECT_GT(m.gst, -1e-3);
}

TEST(DiffKernel, ZeroDenominatorsAreUndefined) {
  // One allele everywhere: Hs = Ht = 0, so Gst and G''st divide by zero; D is 0/1.
  const Measures mono = qvl::diff::MeasuresOf(0, 0, 2);
  EXPECT_EQ(mono.jostD, 0);
  EXPECT_TRUE(std::isnan(mono.gst));
  EXPECT_TRUE(std::isnan(mono.gpp));
  const Measures full = qvl::diff::MeasuresOf(1, 1, 3);
  EXPECT_TRUE(std::isnan(full.jostD));
  EXPECT_TRUE(std::isnan(full.gpp));
  EXPECT_EQ(full.gst, 0);
}

// The intervals of a set whose every replicate either holds a locus with
// its one value or no usable locus at all are that value exactly.
TEST(DiffKernel, BootstrapIntervalsOfOneUsableLocus) {
  const auto data = ThreePops();
  const FrequencyTable table(qvltest::CountersOf(*data));
  const qvl::LocusBootstrap boot(2, 200, qvl::StreamRandom(11, "diff"));
  const qvl::diff::Intervals bc = qvl::diff::IntervalsOf(SetLoci(table, {1, 2}), boot);
  EXPECT_EQ(bc.jostD.low, 1);
  EXPECT_EQ(bc.jostD.high, 1);
  EXPECT_EQ(bc.gpp.high, 1);
  const qvl::diff::Intervals ab = qvl::diff::IntervalsOf(SetLoci(table, {0, 1}), boot);
  EXPECT_NEAR(ab.jostD.low, 0.25, 1e-15);
  EXPECT_NEAR(ab.jostD.high, 0.25, 1e-15);
  EXPECT_NEAR(ab.gst.low, 0.2, 1e-15);
  // About a quarter of the replicates draw L2 twice and leave nothing to average.
  EXPECT_LT(ab.jostD.used, 200);
  EXPECT_GT(ab.jostD.used, 100);
}

// A run on the fixture (or on nancycats.dat): the files and the tidy rows.
std::string RunFiles(int threads, long seed, int replicates, std::vector<std::string>* tidy = nullptr,
                     bool nancycats = false) {
  int columnFormat = 1;
  qvltest::AnalysisRun run(
      nancycats ? qvltest::LoadDataFile(qvltest::ExamplePath("nancycats.dat"), columnFormat) : ThreePops(),
      columnFormat);
  AnalyseDataObj& obj = run.obj();
  obj.Settings.DiffPairwise = true;
  obj.Settings.DiffGlobal = true;
  obj.Settings.DiffReplicates = replicates;
  obj.Settings.Threads = threads;
  obj.SeedUsed = seed;
  obj.StartReport();
  testing::internal::CaptureStdout();
  EXPECT_EQ(obj.CountAllels(), 0);
  EXPECT_EQ(obj.CalcDifferentiation(), 0);
  testing::internal::GetCapturedStdout();
  if (tidy != nullptr)
    obj.Report->TidyTable([tidy](const char* text, std::size_t n) { tidy->push_back(std::string(text, n)); });
  std::string all;
  for (const char* f :
       {"D_Jost.xls", "Gst_NeiChesser.xls", "G2st_Hedrick.xls", "D_Jost_per_locus.xls", "Gst_NeiChesser_per_locus.xls",
        "G2st_Hedrick_per_locus.xls", "Differentiation_pairs.xls", "Differentiation_global.xls"})
    all += std::string(f) + ":\n" + run.Read(std::string("Differentiation/") + f);
  EXPECT_NE(run.Log().find("Calculated differentiation (Jost's D, Gst, G''st): pairwise global"), std::string::npos);
  return all;
}

TEST(DiffRun, FilesOfTheFixture) {
  std::vector<std::string> tidy;
  const std::string files = RunFiles(1, 5, 0, &tidy);
  EXPECT_NE(files.find("D_Jost.xls:\n3\nA\t0.000000\t0.250000\t0.470588\nB\t0.250000\t0.000000\t1.000000\n"
                       "C\t0.470588\t1.000000\t0.000000\n"),
            std::string::npos)
      << files;
  EXPECT_NE(files.find("G2st_Hedrick.xls:\n3\nA\t0.000000\t0.500000\t0.752941\n"), std::string::npos) << files;
  EXPECT_NE(files.find("D_Jost_per_locus.xls:\n\tA\tA\tB\n\tB\tC\tC\nL1\t0.250000\t0.250000\t1.000000\n"
                       "L2\tn.d.\t0.666667\tn.d.\n"),
            std::string::npos)
      << files;
  EXPECT_NE(files.find("Differentiation_pairs.xls:\nPopulation 1\tPopulation 2\tLoci\tHs\tHt\tJost D\t"
                       "Gst (Nei & Chesser)\tG''st\nA\tB\t1\t0.333333\t0.416667\t0.250000\t0.200000\t0.500000\n"),
            std::string::npos)
      << files;
  EXPECT_NE(files.find("Differentiation_global.xls:\nLocus\tPopulations\tJost D\tGst (Nei & Chesser)\tG''st\tHs\tHt\n"
                       "L1\t3\t0.571429\t0.571429\t0.857143\t0.222222\t0.518519\n"
                       "L2\t2\t0.666667\t0.500000\t0.888889\t0.250000\t0.500000\n"
                       "over loci\t3\t0.571429\t0.571429\t0.857143\t0.222222\t0.518519\n"
                       "loci over all populations\t1\n"),
            std::string::npos)
      << files;
  std::string table;
  for (const std::string& t : tidy) table += t;
  for (const char* row : {"differentiation\tJost D\tA\tC\tall\t0.47058823529411",
                          "differentiation\tG''st\tB\tC\tall\t1\tNA\t1\tNA\tNA\tNA",
                          "differentiation\tGst (Nei & Chesser)\tall\tNA\tL2\t0.5\tNA",
                          "differentiation\tJost D\tall\tNA\tall\t0.57142857142857"})
    EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
}

TEST(DiffRun, IntervalsOfTheFixture) {
  const std::string files = RunFiles(2, 42, 300);
  // B-C rests on L1 alone: its interval is 1 to 1 whatever the draws; A-C
  // spans its two per-locus values.
  EXPECT_NE(files.find("B\tC\t1\t0.000000\t0.500000\t1.000000\t1.000000\t1.000000\t1.000000\t1.000000\t1.000000"),
            std::string::npos)
      << files;
  EXPECT_NE(files.find("A\tC\t2\t0.291667\t0.458333\t0.470588\t0.250000\t0.666667\t"), std::string::npos) << files;
  EXPECT_NE(files.find("95% interval low\t3\t0.571429\t0.571429\t0.857143\n"), std::string::npos) << files;
  EXPECT_NE(files.find("bootstrap replicates over loci\t300\n"), std::string::npos);
}

TEST(DiffRun, IntervalsRepeatForEveryThreadCountAndSeed) {
  std::vector<std::string> one, many;
  const std::string serial = RunFiles(1, 42, 200, &one, true);
  EXPECT_EQ(RunFiles(5, 42, 200, &many, true), serial);
  EXPECT_EQ(many, one);
  EXPECT_EQ(RunFiles(16, 42, 200, nullptr, true), serial);
  // Another seed draws other replicates: the values over loci stay, the intervals move.
  const std::string other = RunFiles(1, 43, 200, nullptr, true);
  EXPECT_NE(other, serial);
  const auto matrices = [](const std::string& files) { return files.substr(0, files.find("D_Jost_per_locus")); };
  EXPECT_EQ(matrices(other), matrices(serial));
}

TEST(DiffOption, Words) {
  struct Case {
    std::vector<const char*> options;
    bool pairwise, global;
    int replicates;
  };
  const Case cases[] = {
      {{"-diff"}, true, true, 0},
      {{"-diff pairwise"}, true, false, 0},
      {{"-diff global ci=1000"}, false, true, 1000},
      {{"-diff p g ci=50"}, true, true, 50},
      {{"-diff:global", "-diff pairwise"}, true, true, 0},
      {{"-diff ci=20"}, true, true, 20},
  };
  for (const Case& c : cases) {
    CCommandZeileQVL line;
    for (const char* o : c.options) EXPECT_EQ(line.AnalyseCommando(o), 1) << o;
    EXPECT_EQ(line.Settings().DiffPairwise, c.pairwise) << c.options[0];
    EXPECT_EQ(line.Settings().DiffGlobal, c.global) << c.options[0];
    EXPECT_EQ(line.Settings().DiffReplicates, c.replicates) << c.options[0];
  }
  for (const char* bad : {"-diff x", "-diff ci=x", "-diff loci"}) {
    CCommandZeileQVL line;
    testing::internal::CaptureStdout();
    EXPECT_EQ(line.AnalyseCommando(bad), -1) << bad;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("-diff:"), std::string::npos) << out;
    EXPECT_NE(out.find("ci=N"), std::string::npos) << out;
  }
}

}  // namespace
