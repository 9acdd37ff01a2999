// False-discovery q-values, percentile intervals and the bootstrap draws of
// loci, against hand-worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "numeric/locusboot.h"
#include "numeric/multitest.h"
#include "numeric/streams.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FamilyCase {
  const char* name;
  std::vector<double> p;
  std::vector<double> q;  // worked by hand: m p / rank, then the running minimum from the largest p
};

TEST(BenjaminiHochberg, HandWorkedFamilies) {
  const FamilyCase cases[] = {
      // m = 6 (the NaN is not counted): m p / rank = .06 .09 .08 .06 .24 1 for the sorted
      // p .01 .03 .04 .04 .2 1; the running minimum from the top gives .06 for the first four.
      {"ties, p = 1 and an undefined p",
       {0.01, 0.04, 0.04, 0.03, 1, kNaN, 0.2},
       {0.06, 0.06, 0.06, 0.06, 1, kNaN, 0.24}},
      {"two equal p", {0.02, 0.02}, {0.02, 0.02}},
      {"one test", {0.5}, {0.5}},
      {"capped at 1", {0.9, 0.8}, {0.9, 0.9}},
      {"ascending ranks", {0.001, 0.01, 0.02, 0.5}, {0.004, 0.02, 0.08 / 3, 0.5}},
      {"none", {}, {}},
  };
  for (const FamilyCase& c : cases) {
    const std::vector<double> q = qvl::BenjaminiHochberg(c.p);
    ASSERT_EQ(q.size(), c.q.size()) << c.name;
    for (std::size_t i = 0; i < q.size(); ++i) {
      if (std::isnan(c.q[i])) {
        EXPECT_TRUE(std::isnan(q[i])) << c.name << " " << i;
      } else {
        EXPECT_DOUBLE_EQ(q[i], c.q[i]) << c.name << " " << i;
      }
    }
  }
}

TEST(FisherCombined, HandWorkedCombinations) {
  // p = 0.05 and 0.10: -2 ln(0.005) = 10.596635; with 4 degrees of freedom the
  // tail is e^(-x/2) (1 + x/2) = 0.005 (1 - ln 0.005) = 0.0314915.
  const qvl::FisherResult two = qvl::FisherCombined({0.05, 0.10, kNaN});
  EXPECT_EQ(two.tests, 2);
  EXPECT_NEAR(two.statistic, -2 * std::log(0.005), 1e-12);
  EXPECT_NEAR(two.p, 0.005 * (1 - std::log(0.005)), 1e-15);
  // One p-value comes back as itself (2 degrees of freedom: e^(-x/2) = p).
  EXPECT_NEAR(qvl::FisherCombined({0.3}).p, 0.3, 1e-15);
  // Three p of 1: statistic 0, p 1.
  EXPECT_DOUBLE_EQ(qvl::FisherCombined({1, 1, 1}).p, 1.0);
  // A p of 0 (a chain that never reached the observed table) gives 0.
  EXPECT_EQ(qvl::FisherCombined({0.5, 0, 0.2}).p, 0.0);
  EXPECT_TRUE(std::isnan(qvl::FisherCombined({kNaN}).p));
  // 678 tests of p = 0.5 each: the statistic is 678 * 2 ln 2 = 939.9 against
  // 1,356 degrees of freedom; the tail stays finite and near 1.
  const qvl::FisherResult many = qvl::FisherCombined(std::vector<double>(678, 0.5));
  EXPECT_GT(many.p, 0.999999);
  EXPECT_LE(many.p, 1.0);
  // R: pchisq(50, 10, lower.tail = FALSE) = 2.669083425e-07.
  EXPECT_NEAR(qvl::ChiSquareUpperEvenDf(50, 5), 2.669083425e-07, 1e-16);
}

TEST(PercentileInterval, TypeSevenQuantilesOfTheFiniteValues) {
  std::vector<double> hundred;
  for (int i = 0; i <= 100; ++i) hundred.push_back(i);
  // R: quantile(0:100, c(.025, .975)) gives 2.5 and 97.5.
  const qvl::PercentileBounds b = qvl::PercentileInterval(hundred, 0.95);
  EXPECT_DOUBLE_EQ(b.low, 2.5);
  EXPECT_DOUBLE_EQ(b.high, 97.5);
  EXPECT_EQ(b.used, 101);
  // Undefined replicates are left out; the order of the values does not matter.
  const qvl::PercentileBounds c = qvl::PercentileInterval({5, kNaN, 1, 3, 2, 4, kNaN}, 0.5);
  EXPECT_DOUBLE_EQ(c.low, 2);
  EXPECT_DOUBLE_EQ(c.high, 4);
  EXPECT_EQ(c.used, 5);
  const qvl::PercentileBounds none = qvl::PercentileInterval({kNaN}, 0.95);
  EXPECT_TRUE(std::isnan(none.low) && std::isnan(none.high));
  EXPECT_EQ(none.used, 0);
}

TEST(LocusBootstrap, ReplicatesRepeatForASeedAndDrawEveryLocusEvenly) {
  const int loci = 7, replicates = 20000;
  const qvl::LocusBootstrap a(loci, replicates, qvl::StreamRandom(5, "test"));
  const qvl::LocusBootstrap b(loci, replicates, qvl::StreamRandom(5, "test"));
  const qvl::LocusBootstrap other(loci, replicates, qvl::StreamRandom(5, "other"));
  std::vector<long> count(loci, 0);
  bool differs = false;
  for (int r = 0; r < replicates; ++r)
    for (int l = 0; l < loci; ++l) {
      ASSERT_EQ(a.Replicate(r)[l], b.Replicate(r)[l]);
      ASSERT_GE(a.Replicate(r)[l], 0);
      ASSERT_LT(a.Replicate(r)[l], loci);
      ++count[static_cast<std::size_t>(a.Replicate(r)[l])];
      differs = differs || a.Replicate(r)[l] != other.Replicate(r)[l];
    }
  EXPECT_TRUE(differs) << "another stream name must give other draws";
  // Each locus is drawn with probability 1/7: within 5 standard errors of
  // the expected count of 20,000 draws.
  const double draws = static_cast<double>(loci) * replicates, expected = draws / loci;
  const double se = std::sqrt(draws * (1.0 / loci) * (1 - 1.0 / loci));
  for (int l = 0; l < loci; ++l) EXPECT_NEAR(static_cast<double>(count[l]), expected, 5 * se) << "locus " << l;
}

TEST(StreamRandom, SubStreamsDifferAndBelowStaysInRange) {
  qvl::StreamRandom a(1, "x", 0), b(1, "x", 1), c(2, "x", 0);
  const std::uint64_t first = a.Next();
  EXPECT_NE(first, b.Next());
  EXPECT_NE(first, c.Next());
  std::set<std::uint32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t v = a.Below(3);
    ASSERT_LT(v, 3u);
    seen.insert(v);
    const double u = a.Uniform();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(a.Below(1), 0u);
}

}  // namespace
