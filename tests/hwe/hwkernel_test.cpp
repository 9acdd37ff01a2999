// The Hardy-Weinberg kernel against literal references: hand-enumerated
// tables, the two-allele closed form of Wigginton et al. (2005), the
// chain against the enumeration, the score tests' tie identity, the EM
// null-allele estimate at a known maximum, and bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "hwe/hwkernel.h"
#include "testsupport.h"

namespace {

using qvl::hwe::CellResult;
using qvl::hwe::CellView;
using qvl::hwe::ChainSettings;
using qvl::hwe::GenotypeTable;
using qvl::hwe::Method;
using qvl::hwe::TableOf;
using qvl::hwe::TestValues;

// The enumeration with room for every table of these fixtures (the 6-allele
// one has about 1.6 million, more than a cell of a run enumerates).
TestValues Exact(const GenotypeTable& t) {
  TestValues v;
  long tables = 0;
  EXPECT_TRUE(qvl::hwe::Enumerate(t, 100000000, v, tables));
  return v;
}

// Genotypes of two alleles: AA, AB and BB counts.
GenotypeTable TwoAlleles(int aa, int ab, int bb) {
  std::vector<std::pair<int, int>> g;
  for (int i = 0; i < aa; ++i) g.emplace_back(0, 0);
  for (int i = 0; i < ab; ++i) g.emplace_back(1, 0);
  for (int i = 0; i < bb; ++i) g.emplace_back(1, 1);
  return TableOf(2, g);
}

// Tables small enough to list by hand.
//  AA AB BB: allele counts (3, 3); the tables are {1 AA, 1 AB, 1 BB} with
//   P = 3! 3! 3! 2 / 6! = 0.6 and {3 AB} with P = 3! 3! 3! 8 / (6! 3!) = 0.4.
//  AA BC: counts (2, 1, 1); {AA, BC} P = 2! 2! 2 / 4! = 1/3, {AB, AC} 2/3.
TEST(HardyWeinbergExact, HandEnumeratedTables) {
  struct Case {
    GenotypeTable table;
    double p, deficit, excess, tie;
  };
  const Case cases[] = {
      {TwoAlleles(1, 1, 1), 1.0, 0.6, 1.0, 0.6},
      {TwoAlleles(0, 3, 0), 0.4, 1.0, 0.4, 0.4},
      {TableOf(3, {{0, 0}, {2, 1}}), 1.0 / 3, 1.0 / 3, 1.0, 1.0 / 3},
      {TableOf(3, {{1, 0}, {2, 0}}), 1.0, 1.0, 2.0 / 3, 2.0 / 3},
  };
  for (const Case& c : cases) {
    const TestValues v = Exact(c.table);
    EXPECT_NEAR(v.p, c.p, 1e-12);
    EXPECT_NEAR(v.deficit, c.deficit, 1e-12);
    EXPECT_NEAR(v.excess, c.excess, 1e-12);
    EXPECT_NEAR(v.tie, c.tie, 1e-12);
    EXPECT_EQ(v.pSe, 0.0);
  }
  EXPECT_NEAR(std::exp(qvl::hwe::LogProbability(TwoAlleles(1, 1, 1))), 0.6, 1e-12);
  EXPECT_NEAR(std::exp(qvl::hwe::LogProbability(TableOf(3, {{0, 0}, {2, 1}}))), 1.0 / 3, 1e-12);
}

// The two-allele test of Wigginton, Cutler and Abecasis (2005): the
// heterozygote counts' probabilities by their recurrence from the most
// likely count, the p-value the sum of those at most as likely as the observed.
double WiggintonP(int hets, int homA, int homB) {
  const int rare = 2 * std::min(homA, homB) + hets;
  const int common = 2 * std::max(homA, homB) + hets;
  const int n = hets + homA + homB;
  std::vector<double> prob(static_cast<std::size_t>(rare) + 1, 0.0);
  int mid = static_cast<int>(static_cast<double>(rare) * common / (2.0 * n));
  if ((rare % 2) != (mid % 2)) ++mid;
  prob[static_cast<std::size_t>(mid)] = 1.0;
  double sum = 1.0;
  int homR = (rare - mid) / 2, homC = n - mid - homR;
  for (int h = mid; h > 1; h -= 2) {
    prob[static_cast<std::size_t>(h) - 2] =
        prob[static_cast<std::size_t>(h)] * h * (h - 1.0) / (4.0 * (homR + 1.0) * (homC + 1.0));
    sum += prob[static_cast<std::size_t>(h) - 2];
    ++homR;
    ++homC;
  }
  homR = (rare - mid) / 2;
  homC = n - mid - homR;
  for (int h = mid; h <= rare - 2; h += 2) {
    prob[static_cast<std::size_t>(h) + 2] =
        prob[static_cast<std::size_t>(h)] * 4.0 * homR * homC / ((h + 2.0) * (h + 1.0));
    sum += prob[static_cast<std::size_t>(h) + 2];
    --homR;
    --homC;
  }
  double p = 0;
  for (double x : prob)
    if (x <= prob[static_cast<std::size_t>(hets)] * (1 + 1e-7)) p += x;
  return p / sum;
}

TEST(HardyWeinbergExact, TwoAllelesMatchWiggintonClosedForm) {
  const int cases[][3] = {{10, 20, 70}, {0, 30, 20}, {25, 0, 25}, {3, 40, 7}, {57, 14, 29}, {1, 2, 97}, {0, 1, 0}};
  for (const auto& c : cases) {
    const TestValues v = Exact(TwoAlleles(c[0], c[1], c[2]));
    EXPECT_NEAR(v.p, WiggintonP(c[1], c[0], c[2]), 1e-10) << c[0] << " " << c[1] << " " << c[2];
  }
}

// Deficit and excess both count the ties: their sum is 1 + P(T = Tobs).
TEST(HardyWeinbergExact, DeficitAndExcessAddUpToOnePlusTies) {
  const GenotypeTable tables[] = {
      TwoAlleles(4, 2, 6),
      TableOf(4, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 2}, {3, 1}, {3, 3}, {3, 2}, {0, 0}, {2, 1}}),
      TableOf(3, {{0, 0}, {0, 0}, {1, 1}, {2, 2}, {1, 0}, {2, 0}}),
  };
  for (const GenotypeTable& t : tables) {
    const TestValues v = Exact(t);
    EXPECT_GT(v.tie, 0.0);
    EXPECT_NEAR(v.deficit + v.excess, 1.0 + v.tie, 1e-12);
  }
}

// 20 individuals with 6 alleles (about 1.6 million tables).
GenotypeTable TwentySixAlleles() {
  return TableOf(6, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 3}, {4, 1}, {4, 4},
                     {5, 0}, {5, 5}, {0, 0}, {1, 0}, {3, 2}, {4, 3}, {5, 4}, {5, 1}, {2, 0}, {0, 0}});
}

// The chain's p-values lie within 4 standard errors of the enumerated ones.
TEST(HardyWeinbergChain, AgreesWithEnumeration) {
  const GenotypeTable tables[] = {
      TwoAlleles(12, 16, 12),
      TableOf(4, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 2}, {3, 1}, {3, 3}, {3, 2}, {0, 0}, {2, 1}, {3, 0}, {1, 1}}),
      TwentySixAlleles(),
      // No homozygote: T_obs = 0, which the chain must meet again exactly.
      TableOf(4, {{1, 0}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {3, 2}, {1, 0}, {3, 2}, {2, 0}, {3, 1}}),
  };
  const ChainSettings settings{20, 20000, 10000};
  std::uint64_t sub = 0;
  for (const GenotypeTable& t : tables) {
    const TestValues exact = Exact(t);
    const TestValues chain = qvl::hwe::RunChain(t, settings, qvl::StreamRandom(17, "hwe test", sub++));
    const std::pair<double, double> pairs[][2] = {{{exact.p, 0}, {chain.p, chain.pSe}},
                                                  {{exact.deficit, 0}, {chain.deficit, chain.deficitSe}},
                                                  {{exact.excess, 0}, {chain.excess, chain.excessSe}}};
    for (const auto& pr : pairs) {
      // A p of 1 (every table as extreme) is 1 in every batch; otherwise the batches vary.
      if (pr[0].first < 1.0 - 1e-12) {
        EXPECT_GT(pr[1].second, 0.0);
      }
      EXPECT_LE(std::fabs(pr[0].first - pr[1].first), 4 * pr[1].second)
          << "exact " << pr[0].first << " chain " << pr[1].first << " se " << pr[1].second;
    }
  }
}

// The chain keeps the allele counts, and the same stream repeats it.
TEST(HardyWeinbergChain, KeepsAlleleCountsAndRepeats) {
  const GenotypeTable start = TwentySixAlleles();
  qvl::hwe::Chain a(start, qvl::StreamRandom(3, "hwe", 7));
  qvl::hwe::Chain b(start, qvl::StreamRandom(3, "hwe", 7));
  a.Run(100000, true);
  b.Run(100000, true);
  EXPECT_EQ(a.Table().Copies(), start.Copies());
  EXPECT_EQ(a.Table().counts, b.Table().counts);
  EXPECT_GT(a.accepted(), 1000);
}

// A null allele beside one visible allele: apparent homozygotes a, null
// homozygotes b of N; the likelihood (1 - r^2)^a r^(2b) is largest at r = sqrt(b / N).
TEST(HardyWeinbergNullAlleles, EmReachesKnownMaximum) {
  struct Case {
    int visible, untyped;
  };
  for (const Case c : {Case{96, 4}, Case{75, 25}, Case{99, 1}}) {
    std::vector<std::pair<int, int>> g(static_cast<std::size_t>(c.visible), {0, 0});
    int steps = 0;
    const double r = qvl::hwe::NullAlleleEm(TableOf(1, g), c.untyped, steps);
    EXPECT_NEAR(r, std::sqrt(static_cast<double>(c.untyped) / (c.visible + c.untyped)), 1e-8);
    EXPECT_LT(steps, 1000);
  }
  // No apparent homozygote and no untyped individual: no null allele.
  int steps = 0;
  EXPECT_EQ(qvl::hwe::NullAlleleEm(TwoAlleles(0, 10, 0), 0, steps), 0.0);
}

// The EM estimate is a maximum of the likelihood of the phenotypes.
TEST(HardyWeinbergNullAlleles, EmIsLikelihoodMaximum) {
  const GenotypeTable t = TableOf(3, {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 2}, {1, 0}, {2, 0}, {2, 1}, {0, 0}});
  const int untyped = 1;
  int steps = 0;
  const double r = qvl::hwe::NullAlleleEm(t, untyped, steps);
  ASSERT_GT(r, 0.0);
  // Allele frequencies at the estimate: the profile of p given r by one EM
  // step from the estimate itself is the estimate; the likelihood along r
  // with p rescaled must not rise on either side.
  auto logLik = [&](double rr) {
    // p_i from the counts with apparent homozygotes split at frequency rr.
    std::vector<double> p(3, 1.0 / 3);
    for (int it = 0; it < 2000; ++it) {
      std::vector<double> next(3);
      double total = 0;
      for (int i = 0; i < 3; ++i) {
        const double share = 2 * rr / (p[i] + 2 * rr);
        next[i] = t.Copies()[i] - t.At(i, i) * share;
        total += next[i];
      }
      for (int i = 0; i < 3; ++i) p[i] = next[i] / total * (1 - rr);
    }
    double l = 2 * untyped * std::log(rr);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j)
        l += t.At(i, j) * (i == j ? std::log(p[i] * p[i] + 2 * p[i] * rr) : std::log(2 * p[i] * p[j]));
    return l;
  };
  EXPECT_GE(logLik(r) + 1e-9, logLik(r * 0.9));
  EXPECT_GE(logLik(r) + 1e-9, logLik(std::min(0.99, r * 1.1)));
}

TEST(HardyWeinbergNullAlleles, HeterozygosityEstimators) {
  EXPECT_NEAR(qvl::hwe::NullChakraborty(0.8, 0.6), 0.2 / 1.4, 1e-15);
  EXPECT_NEAR(qvl::hwe::NullBrookfield1(0.8, 0.6), 0.2 / 1.8, 1e-15);
  EXPECT_TRUE(std::isnan(qvl::hwe::NullChakraborty(0, 0)));
  EXPECT_TRUE(std::isnan(qvl::hwe::NullBrookfield1(std::nan(""), 0.5)));
}

// A cell as the data file gives it: sizes per chromosome pair, info words.
struct CellData {
  std::vector<std::int32_t> sizes, info;
  void Add(int a, int b, int haploid = 0) {
    sizes.push_back(a);
    sizes.push_back(b);
    info.push_back(2 + haploid);
    info.push_back(2 + haploid);
  }
  CellResult Test() const {
    const CellView view{sizes.data(), info.data(), static_cast<int>(sizes.size() / 2)};
    return qvl::hwe::TestCell(view, ChainSettings{}, qvl::StreamRandom(1, "hwe", 0));
  }
};

// What every test leaves out, and the cells that give n.d. with a reason.
TEST(HardyWeinbergCell, LeavesOutAndRefuses) {
  CellData mixed;
  mixed.Add(120, 124);
  mixed.Add(120, 120);
  mixed.Add(124, 124);
  mixed.Add(128, 128, 1);  // haploid-marked
  mixed.Add(-1, 124);      // one allele missing
  mixed.Add(-1, -1);       // untyped
  const CellResult r = mixed.Test();
  EXPECT_EQ(r.method, Method::Exact);
  EXPECT_EQ(r.individuals, 3);
  EXPECT_EQ(r.alleles, 2);
  EXPECT_EQ(r.haploid, 1);
  EXPECT_EQ(r.halfTyped, 1);
  EXPECT_EQ(r.untyped, 1);
  EXPECT_NEAR(r.tests.p, 1.0, 1e-12);
  EXPECT_NEAR(r.tests.deficit, 0.6, 1e-12);

  CellData oneAllele, oneIndividual, noOne, haploid, many;
  for (int i = 0; i < 10; ++i) oneAllele.Add(130, 130);
  oneIndividual.Add(130, 134);
  for (int i = 0; i < 10; ++i) noOne.Add(-1, -1);
  for (int i = 0; i < 10; ++i) haploid.Add(130 + 2 * (i % 3), 130 + 2 * (i % 3), 1);
  for (int i = 0; i < 500; ++i) many.Add(2 * i, 2 * i + 1);  // 1,000 alleles
  const auto started = std::chrono::steady_clock::now();
  for (const CellData* c : {&oneAllele, &oneIndividual, &noOne, &haploid, &many}) {
    const CellResult bad = c->Test();
    EXPECT_EQ(bad.method, Method::NotDone);
    EXPECT_FALSE(bad.reason.empty());
    EXPECT_TRUE(std::isnan(bad.tests.p));
  }
  EXPECT_EQ(many.Test().alleles, 1000);
  EXPECT_EQ(haploid.Test().haploid, 10);
  // Finishing at all is the point (no hang); the bound only catches a runaway.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 60.0);
}

// More tables than the budget: the chain takes over.
TEST(HardyWeinbergCell, ChainBeyondTheBudget) {
  CellData big;
  for (int i = 0; i < 60; ++i) big.Add(100 + 2 * (i % 9), 100 + 2 * ((i * 7) % 11));
  const CellResult r = big.Test();
  EXPECT_EQ(r.method, Method::Chain);
  EXPECT_EQ(r.work, 10000 + 20 * 5000);
  EXPECT_GT(r.tests.pSe, 0.0);
}

}  // namespace

namespace {

// The same exact test written in R (a recursive listing of the genotype
// tables of the allele counts), on tables of three and four alleles;
// skipped when R is not installed.
TEST(HardyWeinbergPeer, ExactTestAgreesWithR) {
  if (std::system("Rscript --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "Rscript is not installed";
  const GenotypeTable tables[] = {
      TableOf(3, {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}}),
      TableOf(4, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 2}, {3, 1}, {3, 3}, {3, 2}, {0, 0}, {2, 1}}),
  };
  for (const GenotypeTable& t : tables) {
    std::string obs;
    for (int i = 0; i < t.alleles; ++i)
      for (int j = 0; j < t.alleles; ++j) obs += (obs.empty() ? "" : ",") + std::to_string(t.At(i, j));
    const std::string script =
        "k <- " + std::to_string(t.alleles) + "; obs <- matrix(c(" + obs +
        "), k, k)\n"
        "logp <- function(m) { n <- sum(m[lower.tri(m, diag = TRUE)]); cp <- rowSums(m) + diag(m)\n"
        "  h <- sum(m[lower.tri(m)]); lfactorial(n) + sum(lfactorial(cp)) + h * log(2) - lfactorial(2 * n) -\n"
        "  sum(lfactorial(m[lower.tri(m, diag = TRUE)])) }\n"
        "lp0 <- logp(obs); left <- rowSums(obs) + diag(obs); total <- 0; ext <- 0\n"
        "walk <- function(m, i, j, left) {\n"
        "  if (i > k) { p <- exp(logp(m)); total <<- total + p; if (logp(m) <= lp0 + 1e-7) ext <<- ext + p; return() "
        "}\n"
        "  if (j > k) { if (left[i] %% 2 == 1) return(); m[i, i] <- left[i] / 2; walk(m, i + 1, i + 2, left); return() "
        "}\n"
        "  for (v in 0:min(left[i], left[j])) { m2 <- m; m2[i, j] <- v; m2[j, i] <- v; l2 <- left; l2[i] <- l2[i] - "
        "v;\n"
        "    l2[j] <- l2[j] - v; walk(m2, i, j + 1, l2) } }\n"
        "walk(matrix(0, k, k), 1, 2, left)\n"
        "cat(sprintf('%.15g %.15g\\n', ext / total, total))\n";
    const qvltest::TempDir dir;
    const std::string path = dir.file("exact.R");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    FILE* r = popen(("Rscript " + path).c_str(), "r");
    ASSERT_NE(r, nullptr);
    double p = -1, total = -1;
    EXPECT_EQ(std::fscanf(r, "%lf %lf", &p, &total), 2);
    pclose(r);
    EXPECT_NEAR(total, 1.0, 1e-9);
    EXPECT_NEAR(Exact(t).p, p, 1e-10);
  }
}

}  // namespace
