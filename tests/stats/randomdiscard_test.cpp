/*
 * Tests two sampling methods on allele counters. Random discarding draws one chromosome per
 * haploid-flagged individual, repeats this, and keeps the sums of the replicates in the counter;
 * the first call does the work and later ones read the sums. The tests replay the draws with a
 * second generator of the same seed, so the number and order of draws are part of what is checked.
 * Rarefaction gives the expected number of alleles in a smaller sample, in a factorial and a
 * product form, and is compared with an independent log-gamma calculation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/lociclass.h"
#include "numeric/cfactorial.h"
#include "numeric/randsci.h"
#include "stats/rdvalues.h"

namespace {

// Allele sizes of the two chromosomes; -1 stands for an untyped one.
struct Individual {
  int a, b;
};

// One-locus data set; info word 1 (group 0, haploid) for flagged populations.
struct OneLocus {
  Datensatz d;
  CounterTable counters;
  qvl::RandomGenerator random;  // the draws of random discarding

  // Builds the populations from pairs of haploid flag and individuals, numbering them from 1.
  // Counter row 0 pools all populations and row p belongs to population p, so counting has to wait
  // until the last individual is added.
  explicit OneLocus(const std::vector<std::pair<bool, std::vector<Individual>>>& pops) {
    d.init(1);
    d.SetLociName(1, "L1");
    int p = 0;
    for (const auto& pop : pops) {
      d.AddPopulation(("P" + std::to_string(++p)).c_str(), static_cast<int>(pop.second.size()) * 2 + 2);
      for (const Individual& ind : pop.second) d.AddTier(1, p, ind.a, ind.b, pop.first ? 1 : 0);
    }
    counters.resize(static_cast<std::size_t>(p + 1));
    for (int r = 0; r <= p; ++r) {
      counters[static_cast<std::size_t>(r)].resize(1);
      AllelCount& c = counters[static_cast<std::size_t>(r)][0];
      d.Locus(1).AllelCountP(c, r);
      // Sorting comes after the counter is filled; the tests work on sorted counters.
      c.SortAllele();
    }
  }
  AllelCount& counter(int row) { return counters[static_cast<std::size_t>(row)][0]; }
};

// True when the generator is still where Seed(seed) left it.
bool GeneratorUntouchedSince(qvl::RandomGenerator& random, long seed) {
  qvl::RandomGenerator mirror;
  mirror.Seed(seed);
  // The comparison itself takes one number from the tested generator, so a test must seed again
  // before it relies on the generator's position afterwards.
  return random.Next() == mirror.Next();
}

std::string Stdout(const std::function<void()>& f) {
  // GoogleTest allows one stdout capture at a time, so f must not start its own. The flush makes
  // buffered text count as output of f.
  testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(RandomDiscarding, OrdinaryCounterUsesPlainValuesAndDrawsNothing) {
  OneLocus data({{false, {{100, 102}, {100, 100}}}});
  data.random.Seed(11);
  // Without haploid copies there is nothing to discard: the functions return the plain values (2
  // alleles, mean 402 / 4 = 100.5), and rdDone stays 0.
  EXPECT_EQ(data.d.CalcRDHet(data.counters, 1, 1, 200, data.random), data.counter(1).CalcHet());
  EXPECT_EQ(data.d.CalcRDAllele(data.counters, 1, 1, 200, data.random), 2.0L);
  EXPECT_EQ(data.counter(1).rdDone, 0);
  EXPECT_TRUE(GeneratorUntouchedSince(data.random, 11));
  EXPECT_EQ(qvl::RDVar(data.counter(1)), data.counter(1).CalcVar(data.counter(1).CalcMean()));
  EXPECT_EQ(qvl::RDMean(data.counter(1)), 100.5L);
}

TEST(RandomDiscarding, SingleHaploidIndividualIsUndefined) {
  OneLocus data({{true, {{100, 102}}}});
  std::string out = Stdout([&] { EXPECT_EQ(data.d.CalcRDHet(data.counters, 1, 1, 200, data.random), -1.0L); });
  EXPECT_EQ(out, "");
  // One individual leaves one copy per replicate, too few for a variance or an unbiased
  // heterozygosity. rdDone = 1 records that the case is settled, and the RD functions report -1.
  EXPECT_EQ(data.counter(1).rdDone, 1);
  EXPECT_EQ(qvl::RDAlleles(data.counter(1)), -1.0L);
  EXPECT_EQ(qvl::RDVar(data.counter(1)), -1.0L);
  EXPECT_EQ(qvl::RDMean(data.counter(1)), -1.0L);
}

TEST(RandomDiscarding, MonomorphicSampleNeedsOneReplicate) {
  // Whichever chromosomes are drawn, the sample is three copies of 120, so one replicate already
  // gives the exact result. The half-typed third individual does not change that.
  OneLocus data({{true, {{120, 120}, {120, 120}, {120, -1}}}});
  std::string out = Stdout([&] { EXPECT_EQ(data.d.CalcRDHet(data.counters, 1, 1, 200, data.random), 0.0L); });
  EXPECT_EQ(out, "2#");
  EXPECT_EQ(data.counter(1).rdDone, 1);
  EXPECT_EQ(data.d.CalcRDAllele(data.counters, 1, 1, 200, data.random), 1.0L);
  EXPECT_EQ(qvl::RDMean(data.counter(1)), 120.0L);
  EXPECT_EQ(qvl::RDVar(data.counter(1)), 0.0L);
}

// A caller that shows its own progress asks for no marks: the same draws and
// sums, nothing printed.
TEST(RandomDiscarding, WithoutMarksSameSumsAndNoOutput) {
  const std::vector<std::pair<bool, std::vector<Individual>>> polymorphic = {
      {true, {{100, 102}, {102, 104}, {100, 104}, {104, -1}}}};
  const std::vector<std::pair<bool, std::vector<Individual>>> monomorphic = {{true, {{120, 120}, {120, -1}}}};
  // Both paths that print a mark are covered: the full set of replicates ("3#") and the
  // monomorphic shortcut ("2#").
  for (const auto& pops : {polymorphic, monomorphic}) {
    OneLocus marked(pops);
    OneLocus quiet(pops);
    marked.random.Seed(31);
    quiet.random.Seed(31);
    const std::string markedOut = Stdout([&] { marked.d.CalcRDHet(marked.counters, 1, 1, 50, marked.random); });
    const std::string quietOut = Stdout([&] { quiet.d.CalcRDHet(quiet.counters, 1, 1, 50, quiet.random, false); });
    EXPECT_NE(markedOut, "");
    EXPECT_EQ(quietOut, "");
    const AllelCount& a = marked.counter(1);
    const AllelCount& b = quiet.counter(1);
    EXPECT_EQ(a.rdDone, b.rdDone);
    // Exact comparison is right here, since equal seeds lead to the same additions in the same
    // order.
    EXPECT_EQ(a.rdSumHet, b.rdSumHet);
    EXPECT_EQ(a.rdSumVar, b.rdSumVar);
    EXPECT_EQ(a.rdSumMean, b.rdSumMean);
    EXPECT_EQ(a.rdSumAlleles, b.rdSumAlleles);
    // Equal next numbers show that both runs took the same number of draws.
    EXPECT_EQ(marked.random.Next(), quiet.random.Next());
  }
}

TEST(RandomDiscarding, HalfTypedIndividualsGiveExactValues) {
  // Every individual has one typed chromosome, so every replicate takes the
  // same three sizes: H = (1 - 3/9) * 3/2 = 1, mean 102, variance 8/2 = 4.
  OneLocus data({{true, {{100, -1}, {-1, 102}, {104, -1}}}});
  data.random.Seed(5);
  std::string out = Stdout(
      [&] { EXPECT_NEAR(static_cast<double>(data.d.CalcRDHet(data.counters, 1, 1, 200, data.random)), 1.0, 1e-12); });
  EXPECT_EQ(out, "3#");
  // An individual with one typed chromosome leaves no choice, so no number is drawn for it. All
  // 200 replicates are counted nevertheless.
  EXPECT_TRUE(GeneratorUntouchedSince(data.random, 5));
  const AllelCount& c = data.counter(1);
  EXPECT_EQ(c.rdDone, 200);
  EXPECT_NEAR(static_cast<double>(qvl::RDMean(c)), 102.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(qvl::RDVar(c)), 4.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(qvl::RDAlleles(c)), 3.0, 1e-12);
}

TEST(RandomDiscarding, TwoAllelesRunAllReplicatesOnce) {
  std::vector<Individual> inds(40, Individual{100, 102});
  OneLocus data({{true, inds}});
  data.random.Seed(20261218);
  std::string out = Stdout([&] { data.d.CalcRDHet(data.counters, 1, 1, 200, data.random); });
  EXPECT_EQ(out, "3#");
  const AllelCount& c = data.counter(1);
  EXPECT_EQ(c.rdDone, 200);

  // The same replicates recomputed from a mirror of the generator: one draw
  // per individual, the second chromosome taken when the draw exceeds 0.5.
  qvl::RandomGenerator mirror;
  mirror.Seed(20261218);
  double het = 0.0, mean = 0.0, var = 0.0, alleles = 0.0;
  for (int r = 0; r < 200; ++r) {
    int k = 0;  // copies of 102 drawn
    // The mirror must use exactly 40 numbers per replicate; one more or less would shift the
    // replicates that follow.
    for (int i = 0; i < 40; ++i)
      if (mirror.Next() > 0.5f) ++k;
    const double p = k / 40.0;
    // The factor 40/39 removes the small-sample bias, so the expected value is exactly 0.5. A
    // replicate with k = 20 gives 0.5 * 40/39 = 0.512821.
    het += (1.0 - p * p - (1 - p) * (1 - p)) * 40.0 / 39.0;
    const double m = 100.0 + 2.0 * p;
    mean += m;
    // Sum of squares over n - 1: for k = 20 the mean is 101 and the variance 40/39 = 1.025641.
    var += ((40 - k) * (100 - m) * (100 - m) + k * (102 - m) * (102 - m)) / 39.0;
    // Size 102 is present if it was drawn at least once, 100 if it was not displaced by 102 in all
    // 40 individuals.
    alleles += (k > 0 ? 1 : 0) + (k < 40 ? 1 : 0);
  }
  EXPECT_NEAR(static_cast<double>(qvl::RDHet(c)), het / 200, 1e-9);
  EXPECT_NEAR(static_cast<double>(qvl::RDMean(c)), mean / 200, 1e-9);
  EXPECT_NEAR(static_cast<double>(qvl::RDVar(c)), var / 200, 1e-9);
  EXPECT_NEAR(static_cast<double>(qvl::RDAlleles(c)), alleles / 200, 1e-12);
  // Expected heterozygosity of a 1:1 sample is 0.5; 200 replicates come close.
  EXPECT_NEAR(static_cast<double>(qvl::RDHet(c)), 0.5, 0.02);

  // Later calls, with any replicate number, read the stored sums.
  const long double first = qvl::RDHet(c);
  data.random.Seed(99);
  std::string again = Stdout([&] {
    EXPECT_EQ(data.d.CalcRDHet(data.counters, 1, 1, 5, data.random), first);
    data.d.CalcRDAllele(data.counters, 1, 1, 5, data.random);
  });
  EXPECT_EQ(again, "");
  EXPECT_EQ(c.rdDone, 200);
  EXPECT_TRUE(GeneratorUntouchedSince(data.random, 99));
}

TEST(RandomDiscarding, PooledRowDrawsOverEveryPopulation) {
  // Population 1 ordinary 100/102, population 2 haploid 104/104 and 104/106:
  // the pooled counter holds haploid copies, so all three individuals are
  // drawn from; the third draw decides whether 106 is present.
  OneLocus data({{false, {{100, 102}}}, {true, {{104, 104}, {104, 106}}}});
  data.random.Seed(7);
  // Row 0 is the pooled counter, locus 1 the only locus, and 10 the number of replicates.
  Stdout([&] { data.d.CalcRDAllele(data.counters, 0, 1, 10, data.random); });
  qvl::RandomGenerator mirror;
  mirror.Seed(7);
  double alleles = 0.0;
  for (int r = 0; r < 10; ++r) {
    // Individual 100/102 adds one allele whichever way the draw falls, so its value is not needed,
    // but it must be taken to stay in step.
    mirror.Next();
    mirror.Next();  // 104/104 is typed twice: a draw is made all the same
    alleles += mirror.Next() > 0.5f ? 3 : 2;
  }
  EXPECT_EQ(data.counter(0).rdDone, 10);
  EXPECT_NEAR(static_cast<double>(qvl::RDAlleles(data.counter(0))), alleles / 10, 1e-12);
  // Discarding for the pool leaves the counters of the single populations alone.
  EXPECT_EQ(data.counter(1).rdDone, 0);
}

TEST(RandomDiscarding, OutOfRangeRowOrLocus) {
  OneLocus data({{true, {{100, 102}, {104, 104}}}});
  // The indices are row first, then locus counted from 1. Out of range gives -2, distinct from -1
  // for an undefined value; the last case has no rows at all.
  EXPECT_EQ(data.d.CalcRDHet(data.counters, 1, 2, 200, data.random), -2.0L);
  EXPECT_EQ(data.d.CalcRDHet(data.counters, 1, 0, 200, data.random), -2.0L);
  EXPECT_EQ(data.d.CalcRDHet(data.counters, 2, 1, 200, data.random), -2.0L);
  EXPECT_EQ(data.d.CalcRDAllele(data.counters, -1, 1, 200, data.random), -2.0L);
  CounterTable empty;
  EXPECT_EQ(data.d.CalcRDHet(empty, 1, 1, 200, data.random), -2.0L);
}

TEST(RandomDiscarding, RDEndReportsProgress) {
  AllelCount c;
  // Four sizes are entered but just two are drawn below, so the allele count per replicate must
  // come from the drawn copies, not from the sizes known to the counter.
  for (int s : {100, 102, 104, 106}) c.AddAllel(s, 1);
  c.StartRD(3);
  qvl::RandomGenerator random;
  int more = 0;
  std::string out = Stdout([&] {
    for (int r = 0; r < 3; ++r) {
      // One chromosome is untyped, so the set always contributes the given size and the sums can
      // be stated exactly.
      c.AddHaploidSet(100, -1, random);
      c.AddHaploidSet(106, -1, random);
      more += c.RDEnd();
    }
  });
  EXPECT_EQ(more, 2);  // 1, 1, then 0 with "3#"
  EXPECT_EQ(out, "3#");
  // RDEnd clears the drawn copies so that the next replicate starts from zero; what carries over
  // is the sums.
  EXPECT_EQ(c.rdDrawn, 0);
  for (const AlleleEntry& row : c.rdCounts) EXPECT_EQ(row.count, 0);
  // Each replicate: draws 100 and 106: H = 0.5 * 2/1 = 1, mean 103, var 18.
  EXPECT_NEAR(c.rdSumHet, 3.0, 1e-12);
  // Sums, not averages: three replicates give 3 * 103 = 309, 3 * 18 = 54 and 3 * 2 = 6.
  EXPECT_NEAR(c.rdSumMean, 309.0, 1e-9);
  EXPECT_NEAR(c.rdSumVar, 54.0, 1e-9);
  EXPECT_NEAR(c.rdSumAlleles, 6.0, 1e-12);
}

// ---- allelic richness ----

// choose(m, g) / choose(n, g) from log-gamma, independent of both forms.
long double AbsentByLogGamma(int n, int m, int g) {
  // With fewer than g copies of other alleles, a sample of g must contain this one, so the chance
  // of missing it is 0. Returning early also keeps the argument m - g + 1 positive for lgamma.
  if (m < g) return 0.0L;
  // The g! of both binomials cancels. For n = 4, m = 3, g = 3 this is (3! / 0!) * (1! / 4!) = 1/4.
  return std::exp(std::lgamma(static_cast<long double>(m + 1)) - std::lgamma(static_cast<long double>(m - g + 1)) -
                  std::lgamma(static_cast<long double>(n + 1)) + std::lgamma(static_cast<long double>(n - g + 1)));
}

// Richness and variance computed straight from the definition.
std::pair<long double, long double> Rarefy(const std::vector<int>& counts, int g) {
  int n = 0;
  for (int k : counts) n += k;
  std::vector<long double> q;
  long double r = 0.0L;
  for (int k : counts) {
    // q is the chance that a sample of g copies misses the allele; richness adds up the chances 1
    // - q of seeing each one.
    q.push_back(AbsentByLogGamma(n, n - k, g));
    r += 1.0L - q.back();
  }
  long double v = 0.0L;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Variance of a sum of yes/no variables: the q(1 - q) terms plus twice the covariance of each
    // pair. A pair is missed together when all g copies come from the other alleles.
    v += q[i] * (1.0L - q[i]);
    for (std::size_t j = i + 1; j < counts.size(); ++j)
      v += 2.0L * (AbsentByLogGamma(n, n - counts[i] - counts[j], g) - q[i] * q[j]);
  }
  return {r, v};
}

// Turns counts into copies of sizes 100, 102, 104 and so on, without the haploid flag. {3, 1}
// becomes 100, 100, 100, 102.
AllelCount CounterWith(const std::vector<int>& counts) {
  AllelCount c;
  int size = 100;
  std::vector<int> copies;
  for (int k : counts) {
    for (int i = 0; i < k; ++i) copies.push_back(size);
    size += 2;
  }
  for (int s : copies) c.AddAllel(s, 0);
  return c;
}

TEST(Rarefaction, SmallCaseByHand) {
  CFactorial factorials;
  AllelCount c = CounterWith({3, 1});
  long double var = 0;
  // g = 2: q_100 = 0, because one other copy cannot fill the sample, and q_102 =
  // choose(3,2)/choose(4,2) = 1/2. Richness is 1 + 1/2, variance 1/2 * 1/2.
  EXPECT_NEAR(static_cast<double>(c.CalcRarefraction(2, var, factorials)), 1.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(var), 0.25, 1e-15);
  // g = 3: q_100 = 0, q_102 = choose(3,3)/choose(4,3) = 1/4.
  EXPECT_NEAR(static_cast<double>(c.CalcRarefraction(3, var, factorials)), 1.75, 1e-15);
  EXPECT_NEAR(static_cast<double>(var), 0.1875, 1e-15);
}

TEST(Rarefaction, RangeAndSentinels) {
  CFactorial factorials;
  AllelCount c = CounterWith({3, 1});
  long double var = 0;
  // g equal to the sample size takes all copies, so richness is the plain allele count and nothing
  // varies. Above that size or below 2 the result is -2, and the variance is set to -1.
  EXPECT_EQ(c.CalcRarefraction(4, var, factorials), 2.0L);
  EXPECT_EQ(var, 0.0L);
  EXPECT_EQ(c.CalcRarefraction(5, var, factorials), -2.0L);
  EXPECT_EQ(var, -1.0L);
  EXPECT_EQ(c.CalcRarefraction(1, var, factorials), -2.0L);
  EXPECT_EQ(var, -1.0L);
  AllelCount empty;
  EXPECT_EQ(empty.CalcRarefraction(2, var, factorials), -1.0L);
  EXPECT_EQ(var, -1.0L);
  AllelCount light;  // two haploid-flagged copies: weight 2
  // The limit is on weight, not on the number of copies: two flagged copies weigh too little even
  // for g = 2 and give -1, like an empty counter.
  light.AddAllel(100, 1);
  light.AddAllel(102, 1);
  EXPECT_EQ(light.CalcRarefraction(2, var, factorials), -1.0L);
}

TEST(Rarefaction, BothFormsAgreeWhereBothApply) {
  CFactorial factorials;
  for (int n = 2; n <= 122; ++n) {
    // Above 40 copies the grid takes steps of 7 in g and 5 in m instead of testing each
    // combination.
    for (int g = 2; g < n; g += (n > 40 ? 7 : 1)) {
      for (int m = 0; m <= n; m += (n > 40 ? 5 : 1)) {
        const long double a = RareAbsentByFactorials(n, m, g, factorials);
        const long double b = RareAbsentByProducts(n, m, g);
        // The absolute part of the tolerance covers results at or near 0, the relative part the
        // larger ones.
        ASSERT_NEAR(static_cast<double>(a), static_cast<double>(b), 1e-13 + 1e-12 * static_cast<double>(b))
            << "n=" << n << " m=" << m << " g=" << g;
      }
    }
  }
  // Fewer other copies than the sample size: both forms must give exactly 0, not a tiny remainder.
  EXPECT_EQ(RareAbsentByProducts(130, 20, 21), 0.0L);
  EXPECT_EQ(RareAbsentByFactorials(100, 20, 21, factorials), 0.0L);
}

TEST(Rarefaction, ContinuousAcrossTheTableBoundary) {
  CFactorial factorials;
  // Samples of 118 ... 128 copies in eight alleles, rarefied to 30 and 100.
  for (int n = 118; n <= 128; ++n) {
    std::vector<int> counts = {40, 25, 20, 12, 9, 5, 2};
    int used = 0;
    for (int k : counts) used += k;
    // The seven fixed counts add up to 113, so the eighth allele gets n - 113 copies, from 5 to
    // 15.
    counts.push_back(n - used);
    AllelCount c = CounterWith(counts);
    // Confirms the sample size before comparing, since the test depends on n crossing the boundary
    // copy by copy.
    ASSERT_EQ(c.numCopies, n);
    for (int g : {30, 100}) {
      const auto expected = Rarefy(counts, g);
      long double var = 0;
      const long double r = c.CalcRarefraction(g, var, factorials);
      EXPECT_NEAR(static_cast<double>(r), static_cast<double>(expected.first), 1e-10) << "n=" << n << " g=" << g;
      EXPECT_NEAR(static_cast<double>(var), static_cast<double>(expected.second), 1e-10) << "n=" << n << " g=" << g;
    }
  }
}

TEST(Rarefaction, LargeSamplesStayFinite) {
  CFactorial factorials;
  // 6000 copies rarefied to 3000: the falling products alone would be far
  // beyond the floating-point range.
  AllelCount c = CounterWith({3000, 1500, 1000, 499, 1});
  long double var = 0;
  const long double r = c.CalcRarefraction(3000, var, factorials);
  ASSERT_TRUE(std::isfinite(static_cast<double>(r)));
  // Four common alleles are practically certain to be drawn and the singleton adds 3000/6000,
  // hence 4.5.
  EXPECT_NEAR(static_cast<double>(r), 4.5, 1e-9);  // the singleton is drawn with probability 1/2
  EXPECT_GE(var, 0.0L);
  const auto expected = Rarefy({3000, 1500, 1000, 499, 1}, 3000);
  EXPECT_NEAR(static_cast<double>(r), static_cast<double>(expected.first), 1e-9);
  EXPECT_NEAR(static_cast<double>(var), static_cast<double>(expected.second), 1e-9);
}

}  // namespace

TEST(RandomDiscardThreshold, SplitsTheDrawsAtOneHalf) {
  // t is the last integer draw that maps to at most 0.5 and t + 1 lies above it. Comparing raw
  // integers with t therefore splits at the same point as the test Next() > 0.5f used by the
  // mirrors above.
  const std::int32_t t = qvl::HalfDrawThreshold();
  EXPECT_LE(qvl::RandomGenerator::ToUnit(t), 0.5f);
  EXPECT_GT(qvl::RandomGenerator::ToUnit(t + 1), 0.5f);
}
