// Private alleles and private allelic richness on fixtures worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linkage/privatealleles.h"
#include "numeric/cfactorial.h"

namespace {

using Table = std::vector<AlleleEntry>;

// Three populations (allele: copies):
//   A {100:2, 102:2}            N = 4
//   B {100:1, 104:5}            N = 6
//   C {102:1, 106:1, 108:2}     N = 4
// g = 4. Q_ij = C(N_j - N_ij, 4) / C(N_j, 4): every allele A or C holds
// has Q = 0 there (all four copies are drawn); in B allele 100 has
// Q = C(5,4)/C(6,4) = 1/3 and 104 has Q = 0. Then
//   pi_A = (1 - 0) Q_B(100) Q_C(100) = 1/3   (100 is rare in B; 102 is in C for sure)
//   pi_B = (1 - 0) Q_A(104) Q_C(104) = 1     (allele 104; 100 is in A for sure)
//   pi_C = 1 + 1 = 2                         (alleles 106 and 108; 102 is in A)
// Private alleles: none in A, 104 in B, 106 and 108 in C.
TEST(PrivateAlleles, ThreePopulationsByHand) {
  CFactorial factorials;
  const std::vector<Table> pops = {
      {{100, 2}, {102, 2}},
      {{104, 5}, {100, 1}},
      {{102, 1}, {106, 1}, {108, 2}},
  };
  const qvl::linkage::PrivateLocus at = qvl::linkage::PrivateAllelesAt(pops, factorials);
  EXPECT_EQ(at.g, 4);
  EXPECT_EQ(at.copies, (std::vector<long>{4, 6, 4}));
  EXPECT_EQ(at.count, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(at.list[1].size(), 1u);
  EXPECT_EQ(at.list[1][0].size, 104);
  EXPECT_EQ(at.list[1][0].count, 5);
  ASSERT_EQ(at.list[2].size(), 2u);
  EXPECT_EQ(at.list[2][0].size, 106);
  EXPECT_EQ(at.list[2][1].size, 108);
  EXPECT_EQ(at.list[2][1].count, 2);
  EXPECT_NEAR(at.richness[0], 1.0 / 3, 1e-15);
  EXPECT_NEAR(at.richness[1], 1.0, 1e-15);
  EXPECT_NEAR(at.richness[2], 2.0, 1e-15);
}

// g = 2 from a population of two copies: with N_j = 6 and one copy of an
// allele, Q = C(5,2)/C(6,2) = 10/15 = 2/3; with two copies
// Q = C(4,2)/C(6,2) = 6/15 = 2/5.
//   A {10:1, 20:1}            N = 2  (Q = 0 for both)
//   B {10:1, 30:2, 40:3}      N = 6
// pi_A = (1 - 0) Q_B(10) + (1 - 0) Q_B(20) = 2/3 + 1
// pi_B = (1 - 2/3) Q_A(10) + (1 - 2/5) + (1 - Q_B(40)) with Q_B(40) = C(3,2)/15 = 1/5
//      = 0 + 3/5 + 4/5
// A population without copies carries nothing and does not set g.
TEST(PrivateAlleles, SmallestSampleAndAnEmptyPopulation) {
  CFactorial factorials;
  const std::vector<Table> pops = {{{10, 1}, {20, 1}}, {}, {{10, 1}, {30, 2}, {40, 3}}};
  const qvl::linkage::PrivateLocus at = qvl::linkage::PrivateAllelesAt(pops, factorials);
  EXPECT_EQ(at.g, 2);
  EXPECT_EQ(at.count, (std::vector<int>{1, -1, 2}));
  EXPECT_NEAR(at.richness[0], 2.0 / 3 + 1, 1e-15);
  EXPECT_TRUE(std::isnan(at.richness[1]));
  EXPECT_NEAR(at.richness[2], 3.0 / 5 + 4.0 / 5, 1e-15);
}

// A single copy in one population leaves no sample of two copies: the
// counts stand, the richness is not defined; one population alone holds
// only private alleles; 1,000 alleles take no special path.
TEST(PrivateAlleles, EdgeCases) {
  CFactorial factorials;
  const qvl::linkage::PrivateLocus single = qvl::linkage::PrivateAllelesAt({{{5, 1}}, {{5, 3}, {7, 1}}}, factorials);
  EXPECT_EQ(single.g, 1);
  EXPECT_EQ(single.count, (std::vector<int>{0, 1}));
  EXPECT_TRUE(std::isnan(single.richness[0]));
  EXPECT_TRUE(std::isnan(single.richness[1]));

  const qvl::linkage::PrivateLocus alone = qvl::linkage::PrivateAllelesAt({{{5, 2}, {7, 2}}}, factorials);
  EXPECT_EQ(alone.count, (std::vector<int>{2}));
  EXPECT_NEAR(alone.richness[0], 2.0, 1e-15);

  // Population A has alleles 0 ... 999 once, B the even ones twice: the odd
  // ones are private to A (500), and with g = 1000 every copy of A is drawn.
  Table a, b;
  for (int k = 0; k < 1000; ++k) a.push_back({k, 1});
  for (int k = 0; k < 1000; k += 2) b.push_back({k, 2});
  const qvl::linkage::PrivateLocus many = qvl::linkage::PrivateAllelesAt({a, b}, factorials);
  EXPECT_EQ(many.g, 1000);
  EXPECT_EQ(many.count, (std::vector<int>{500, 0}));
  EXPECT_NEAR(many.richness[0], 500.0, 1e-9);
  EXPECT_NEAR(many.richness[1], 0.0, 1e-12);
}

}  // namespace
