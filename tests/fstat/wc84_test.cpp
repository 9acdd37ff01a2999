// WC84 estimator of one pair: components, heterozygosity choice, guards,
// undefined values and the per-locus table.
//
// Fixture tests/data/fstat/a/pair.dat, three populations, two loci:
//   L1: A = {100/102, 100/100, -/-}, B = {102/102, 100/102, 102/102},
//       C = {100/100 h, 102/102 h, 100/102}
//   L2: A = {120/124, 124/128, -/-}, B = {120/120, 128/-, 124/128},
//       C = {-/- h, -/- h, 120/124}
// Hand derivation for A-B at L1: N1 = 4 (100:3, 102:1), N2 = 6 (100:1,
// 102:5); n1 = 2, n2 = 3, g = 5, nc = 2.4; Hobs 1/2 and 1/3, h = 0.4.
// Allele 100: p1 = 3/4, p2 = 1/6, pbar = 0.4, s2 = 49/300, R = 19/120,
// a_x = 13/216, b_x = 19/72; allele 102 gives the same. So a = 13/108 +
// 5 * 0.4 / (2 * 2.4 * 3) = 7/27, b = 19/36 - 0.2 * (5/3 + 1) = -1/180, c = 2/5.
// A-B at L2: N1 = 4 (120:1, 124:2, 128:1; Hobs 2/2 = 1), N2 = 5 (120:2,
// 124:1, 128:2; the half-typed individual counts as a non-heterozygote:
// Hobs 1/3); g = 4.5: a = -381/2000, b = 349/1350, c = 17/27.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "fstat/wc84.h"
#include "pair_testdata.h"
#include "testsupport.h"

namespace {

using qvl::fst::LocusComponents;
using qvl::fst::SampleSummary;

TEST(ConvertPoptoPoint, FollowsThePairLoopOrder) {
  EXPECT_EQ(ConvertPoptoPoint(0, 1, 5), 0);
  EXPECT_EQ(ConvertPoptoPoint(1, 2, 4), 3);
  EXPECT_EQ(ConvertPoptoPoint(2, 3, 4), 5);
  for (int n = 2; n <= 9; ++n) {
    int column = 0;
    for (int a = 0; a < n - 1; ++a)
      for (int b = a + 1; b < n; ++b) EXPECT_EQ(ConvertPoptoPoint(a, b, n), column++) << n << " " << a << " " << b;
  }
}

// The kernel on hand-given sample summaries and allele counts.
LocusComponents Kernel(int n1Copies, int n2Copies, double h1, double h2, std::vector<std::pair<int, int>> counts) {
  SampleSummary s1;
  s1.copies = n1Copies;
  SampleSummary s2;
  s2.copies = n2Copies;
  return qvl::fst::WcLocus(s1, s2, h1, h2, true, [&](auto&& visit) {
    for (auto& c : counts) visit(c.first, c.second);
  });
}

TEST(WcLocus, HandComputedComponents) {
  struct Case {
    const char* what;
    int n1, n2;
    double h1, h2;
    std::vector<std::pair<int, int>> counts;
    double a, b, c;
  };
  const Case cases[] = {
      {"two alleles", 4, 6, 0.5, 1.0 / 3, {{3, 1}, {1, 5}}, 7.0 / 27, -1.0 / 180, 0.4},
      {"three alleles, missing data",
       4,
       5,
       1.0,
       1.0 / 3,
       {{1, 2}, {2, 1}, {1, 2}},
       -381.0 / 2000,
       349.0 / 1350,
       17.0 / 27},
      // An allele absent from both samples adds nothing.
      {"absent allele", 4, 6, 0.5, 1.0 / 3, {{0, 0}, {3, 1}, {0, 0}, {1, 5}}, 7.0 / 27, -1.0 / 180, 0.4},
  };
  for (const Case& t : cases) {
    const LocusComponents lc = Kernel(t.n1, t.n2, t.h1, t.h2, t.counts);
    ASSERT_TRUE(lc.defined) << t.what;
    EXPECT_NEAR(lc.a, t.a, 1e-12) << t.what;
    EXPECT_NEAR(lc.b, t.b, 1e-12) << t.what;
    EXPECT_NEAR(lc.c, t.c, 1e-12) << t.what;
  }
}

TEST(WcLocus, GuardsSkipLociWithoutUsableSamples) {
  // One individual in each sample (g = 2) is skipped; one and two (g = 3) are used.
  EXPECT_FALSE(Kernel(2, 2, 0.0, 0.0, {{2, 0}, {0, 2}}).defined);
  EXPECT_TRUE(Kernel(2, 4, 0.0, 0.0, {{2, 0}, {0, 4}}).defined);
  // No data in one sample, or an undefined heterozygosity.
  EXPECT_FALSE(Kernel(-1, 6, 0.0, 0.5, {{0, 3}, {0, 3}}).defined);
  EXPECT_FALSE(Kernel(4, 6, -1.0, 0.5, {{2, 3}, {2, 3}}).defined);
}

TEST(PairFromSums, DivisionsByZeroGiveTheUndefinedValue) {
  const double u = -32767.0;
  struct Case {
    double a, b, c;
    int loci;
    double fst, fit, fis;
  };
  const Case cases[] = {
      {0.5, 0.25, 0.25, 1, 0.5, 0.75, 0.5}, {0.3, 0.0, 0.0, 2, u, u, u},  // no variance within: the guard
      {0.3, 0.2, 0.1, 0, u, u, u},                                        // no locus
      {-1.0, 0.5, 0.5, 1, u, u, 0.5},                                     // a + b + c = 0
      {0.5, 0.5, -0.5, 1, 1.0, 2.0, u},                                   // b + c = 0
  };
  for (const Case& t : cases) {
    const qvl::fst::PairResult r = qvl::fst::PairFromSums(t.a, t.b, t.c, t.loci, u);
    EXPECT_DOUBLE_EQ(r.fst, t.fst);
    EXPECT_DOUBLE_EQ(r.fit, t.fit);
    EXPECT_DOUBLE_EQ(r.fis, t.fis);
  }
}

struct PairExpect {
  int a, b;
  double fst, fit, fis;
  double locus1, locus2;
};

void CheckPairs(std::uint32_t hetBits, const std::vector<PairExpect>& expected) {
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("pair.dat"), obj);
  obj.Settings.FstFlags = (obj.Settings.FstFlags & ~FF_H_KIND) | hetBits | FF_HETEROGENEITY;
  pairtest::PairMatrices r;
  pairtest::RunPairs(obj, r);
  for (const PairExpect& e : expected) {
    SCOPED_TRACE(testing::Message() << "bits " << hetBits << " pair " << e.a << "-" << e.b);
    for (int m = 0; m < 3; ++m) {
      const double want = m == 0 ? e.fst : (m == 1 ? e.fit : e.fis);
      EXPECT_NEAR(r.m[m].Cell(e.a, e.b), want, 1e-12);
      EXPECT_EQ(r.m[m].Cell(e.a, e.b), r.m[m].Cell(e.b, e.a));
      EXPECT_EQ(r.m[m].Cell(e.a, e.a), 0.0);
    }
    const int column = ConvertPoptoPoint(e.a, e.b, obj.PopulationCount);
    EXPECT_NEAR(r.perLocus.Cell(0, column), e.locus1, 1e-12);
    EXPECT_NEAR(r.perLocus.Cell(1, column), e.locus2, 1e-12);
  }
}

// Fst = sum a / T, Fit = 1 - sum c / T, Fis = 1 - sum c / (sum b + sum c)
// from the components above (A-B) and their analogues for the other pairs.
TEST(FstSingleWc84, ObservedHeterozygosity) {
  // A-B: sums a = 0.06875926, b = 0.25296296, c = 1.02962963.
  // A-C at L1: C counts 100:3, 102:3 (N 6, Hobs 1/3): a = -1/9, b = 13/60,
  // c = 2/5; at L2 C holds one individual 120/124 (g = 3): a = -1/8, b = -1/4, c = 1.
  // B-C: L1 a = 0, b = 1/6, c = 1/3; L2 a = -19/45, b = 166/315, c = 11/21.
  CheckPairs(
      FF_H_OBS,
      {{0, 1, 0.05088183300672852, 0.23807435626875695, 0.1972278371354317, 0.39660056657223797, -0.2730602818995036},
       {0, 2, -0.20884520884520885, -0.23832923832923833, -0.024390243902439025, -0.21978021978021978, -0.2},
       {1, 2, -0.37412095639943743, 0.24050632911392406, 0.44728761514841353, 0.0, -0.6717171717171717}});
  // FF_H_OBS wins over the other bits.
  CheckPairs(FF_H_OBS | FF_H_EXP | FF_H_AUTO, {{0, 1, 0.05088183300672852, 0.23807435626875695, 0.1972278371354317,
                                                0.39660056657223797, -0.2730602818995036}});
}

TEST(FstSingleWc84, ExpectedAndAutomaticHeterozygosity) {
  // Hexp = (1 - sum p^2) * w / (w - 2): A L1 0.5, B L1 1/3, C L1 2/3 (w = 8,
  // four haploid-flagged copies), A L2 5/6, B L2 0.8, C L2 1.
  const PairExpect abExpected{
      0, 1, 0.10630897114607726, 0.10165290387959958, -0.005209929512718358, 0.39660056657223797, -0.1653367971794396};
  const PairExpect acExpected{0,
                              2,
                              -0.26054590570719605,
                              -0.33002481389578164,
                              -0.05511811023622047,
                              -0.08196721311475409,
                              -0.4090909090909091};
  CheckPairs(FF_H_EXP, {abExpected, acExpected});
  // AUTO: A-B holds no haploid-flagged copy and stays observed; A-C uses the
  // expected values at L1 (C holds flagged copies there) and the observed
  // ones at L2 (C's flagged individuals are untyped there).
  const PairExpect abObserved{
      0, 1, 0.05088183300672852, 0.23807435626875695, 0.1972278371354317, 0.39660056657223797, -0.2730602818995036};
  const PairExpect acAuto{0,   2, -0.14705882352941177, -0.4117647058823529, -0.23076923076923078, -0.08196721311475409,
                          -0.2};
  CheckPairs(FF_H_AUTO, {abObserved, acAuto});
  // No heterozygosity bit behaves as AUTO.
  CheckPairs(0, {abObserved, acAuto});
}

TEST(FstSingleWc84, FixedForTheSameAlleleIsUndefined) {
  qvltest::TempDir dir;
  const std::string path = dir.file("fixed.dat");
  qvltest::WriteFile(path,
                     "2\t\t\t\t\n\t\t\tL1\tL1b\nA\td\t1\t100\t100\nA\td\t1\t100\t100\n"
                     "B\td\t1\t100\t100\nB\td\t1\t100\t100\nC\td\t1\t100\t102\nC\td\t1\t102\t102\n");
  AnalyseDataObj obj;
  pairtest::LoadDat(path, obj);
  obj.Settings.FstFlags |= FF_HETEROGENEITY;
  pairtest::PairMatrices r;
  pairtest::RunPairs(obj, r);
  // A-B: every component is 0 (the allele 102 of C adds nothing either).
  for (int m = 0; m < 3; ++m) EXPECT_EQ(r.m[m].Cell(0, 1), obj.UndefinedValue);
  EXPECT_EQ(r.perLocus.Cell(0, 0), obj.UndefinedValue);
  EXPECT_NE(r.m[0].Cell(0, 2), obj.UndefinedValue);
}

TEST(FstPairWc84, PerLocusTable) {
  qvltest::KeepCwd keep;
  qvltest::TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("pair.dat"), obj);
  obj.Settings.FstFlags = FF_H_OBS | FF_PER_LOCUS_PAIR;
  pairtest::PairMatrices r;
  pairtest::RunPairs(obj, r);
  // Per-locus Fst a / (a + b + c) from the components in the header comment;
  // two empty header cells, then both name lines of the two-column file.
  EXPECT_EQ(qvltest::ReadFile(dir.file("Fst_per_locus.xls")),
            "\t\tL1\tL2\t\n"
            "\t\tL1b\tL2b\t\n"
            "A\tB\t 0.39660\t-0.27306\n"
            "A\tC\t-0.21978\t-0.20000\n"
            "B\tC\t 0.00000\t-0.67172\n");
}

}  // namespace
