#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fstat/fstathelpers.h"
#include "fstb_fixture.h"

namespace {

using fstbtest::BuildData;
using fstbtest::Ind;
using fstbtest::Pop;
using fstbtest::Session;

std::vector<Ind> Times(int n, const std::string& genotypes) {
  return std::vector<Ind>(static_cast<std::size_t>(n), Ind{genotypes});
}

// Beta of the diagonal and of the pair for two populations of 10 copies
// (5 individuals) at one locus.
TEST(FBeta, TwoPopulationCases) {
  struct Case {
    const char* what;
    std::vector<Pop> pops;
    double betaI, betaIJ;
  };
  // 0.5/0.5 in both: S = 5, A = 10, beta_i = 1 - (10 * 0.5 * 10/9) / 5.
  std::vector<Ind> half = {{"100/102"}, {"100/102"}, {"100/102"}, {"100/100"}, {"102/102"}};
  const Case cases[] = {
      {"equal frequencies", {{"A", half}, {"B", half}}, 1.0 - (10 * 0.5 * 10.0 / 9.0) / 5.0, 0.0},
      {"fixed for different alleles", {{"A", Times(5, "100/100")}, {"B", Times(5, "102/102")}}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    Session s(BuildData({"L1"}, c.pops));
    AnalyseDataObj& o = s.obj();
    CMatrix n, a, sm, b;
    ASSERT_EQ(0, F_HELPER(o, n, a, sm));
    EXPECT_DOUBLE_EQ(20.0, n.Cell(0, 0)) << c.what;
    EXPECT_DOUBLE_EQ(10.0, a.Cell(0, 0)) << c.what;
    b.Create(2, 2);
    b.SetZero();
    F_Betai_SINGLE(o, 0, b, n, a, sm, false);
    F_Betai_SINGLE(o, 1, b, n, a, sm, false);
    EXPECT_EQ(-1, F_Betaij_SINGLE(o, 1, 1, b, n, a, sm, false));
    F_Betaij_SINGLE(o, 0, 1, b, n, a, sm, false);
    EXPECT_NEAR(c.betaI, b.Cell(0, 0), 1e-12) << c.what;
    EXPECT_NEAR(c.betaI, b.Cell(1, 1), 1e-12) << c.what;
    EXPECT_NEAR(c.betaIJ, b.Cell(0, 1), 1e-12) << c.what;
    EXPECT_EQ(b.Cell(0, 1), b.Cell(1, 0)) << c.what;
  }
}

// Three populations: C shares no locus with two copies with A, so the pair
// A-C is undefined; the name of C is longer than ten characters. With two
// usable populations per locus every pairwise beta is 0 (2 S = A D).
TEST(FBeta, FilesWithUndefinedPairAndLongName) {
  std::vector<Pop> pops = {
      {"A", {{"100/100 -/-"}, {"100/102 -/-"}}},
      {"B", {{"102/102 120/122"}, {"100/102 122/122"}}},
      {"Population_C", {{"-/- 120/120"}, {"-/- 120/122"}}},
  };
  Session s(BuildData({"L1", "L2"}, pops));
  ASSERT_EQ(0, F_BETA_ALLG(s.obj(), qvl::Folder(s.path())));
  // L1 (A, B: 4 copies each; p(100) = 0.75 and 0.25, pooled 0.5):
  // nl = 8, a_k = 2, A = 4, S = 2 * (4 * 0.0625 + 2 * 0.1875) * 2 alleles ... = 2.5;
  // beta_A = 1 - 4 * 0.375 * 4/3 / 2.5 = 0.2, and the same for B at L1.
  // L2 (B: p(122) = 0.75, C: p(120) = 0.75): symmetric to L1.
  // beta_B over both loci = 1 - (2 + 2) / (2.5 + 2.5) = 0.2; beta_C = 0.2.
  const std::string u = "-32767.000000";
  EXPECT_EQ(
      "\tA\tB\tPopulation_C\n"
      "A\t0.200000\t0.000000\t" +
          u +
          "\n"
          "B\t0.000000\t0.200000\t0.000000\n"
          "Population_C\t" +
          u + "\t0.000000\t0.200000\n",
      s.Read("Beta_POP.xls"));
  EXPECT_EQ(
      "3\n"
      "         A  0.00000  0.00000 -32767.00000\n"
      "         B  0.00000  0.00000  0.00000\n"
      "Population -32767.00000  0.00000  0.00000\n",
      s.Read("Betaij_POP.txt"));
}

TEST(FBeta, SinglePopulationIsUndefined) {
  Session s(BuildData({"L1"}, {{"A", {{"100/102"}, {"100/100"}}}}));
  ASSERT_EQ(0, F_BETA_ALLG(s.obj(), qvl::Folder(s.path())));
  EXPECT_EQ("\tA\nA\t-32767.000000\n", s.Read("Beta_POP.xls"));
  EXPECT_EQ("1\n         A  0.00000\n", s.Read("Betaij_POP.txt"));
}

// The pairwise coefficients from the frequency tables, on every thread
// count, have the bits of the allele-by-allele form: a one-allele locus,
// missing genotypes, a population with one copy at a locus (never used
// there), one without any data at a locus, and a locus with no usable
// population pair.
TEST(FBeta, PairTablesEqualTheAlleleByAlleleForm) {
  const std::vector<Pop> pops = {
      {"A",
       {{"100/102 120/120 130/132 140/140 150/152"},
        {"102/104 120/120 -/- 140/140 -/-"},
        {"100/100 120/120 132/134 140/140 -/-"}}},
      {"B", {{"104/104 120/120 130/130 140/140 -/-"}, {"100/104 120/120 134/134 140/140 -/-"}}},
      {"C",
       {{"100/102 120/120 -/- 140/140 -/-"}, {"102/102 120/120 -/- 140/140 -/-"}, {"-/- 120/120 130/- 140/140 152/-"}}},
      {"D", {{"106/100 120/120 130/134 140/140 -/-"}, {"-/- -/- -/- 140/140 -/-"}}},
      {"E", {{"100/104 120/120 132/132 140/140 -/-"}}},
  };
  Session s(BuildData({"L1", "L2", "L3", "L4", "L5"}, pops));
  AnalyseDataObj& o = s.obj();
  CMatrix n, a, sm, reference;
  ASSERT_EQ(0, F_HELPER(o, n, a, sm));
  const int p = 5;
  reference.Create(p, p);
  reference.SetZero();
  for (int i = 0; i < p; ++i)
    for (int j = i + 1; j < p; ++j) F_Betaij_SINGLE(o, i, j, reference, n, a, sm, false);
  int undefined = 0;
  for (int threads : {1, 2, 7}) {
    CMatrix b;
    b.Create(p, p);
    b.SetZero();
    F_BETA_PAIRS(o, b, a, sm, threads);
    for (int i = 0; i < p; ++i)
      for (int j = 0; j < p; ++j) {
        if (i == j) continue;
        EXPECT_EQ(reference.Cell(i, j), b.Cell(i, j)) << i << " " << j << " on " << threads << " threads";
        undefined += b.Cell(i, j) == o.UndefinedValue ? 1 : 0;
      }
  }
  EXPECT_LT(undefined, 3 * p * (p - 1));  // not every pair undefined
}

}  // namespace
