// Permutation test of the pairwise F-statistics: the drawing of one
// reassignment, the filled mixed counters, the p-value rules and table,
// equality of the fast test with the counter-based reassignment, and
// reproducibility under a fixed seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <vector>

#include "allelmix_reference.h"
#include "fstat/fstathelpers.h"
#include "fstat/pair_fast.h"
#include "fstat/pair_files.h"
#include "fstat/pair_linked.h"
#include "fstat/pair_mix.h"
#include "fstat/pair_pvalues.h"
#include "fstat/pair_unlinked.h"
#include "fstat/wc84.h"
#include "fstat/wc84_exact.h"
#include "numeric/randsci.h"
#include "pair_testdata.h"
#include "testsupport.h"

namespace {

// The reassignment drawn literally: a pool array from which the drawn
// entries are erased, the tail moving down. Genotype mode takes the pair at
// pool positions 2r, 2r + 1; a single entry left over is taken after a draw.
void LiteralMix(int genotypes, double jackknife, int n1, int n2, int popA, int popB, PairSelection& selA,
                PairSelection& selB, qvl::RandomGenerator& random) {
  const int e1 = n1 - (jackknife > 0 ? JackknifeSlots(n1, jackknife) : 0);
  const int e2 = n2 - (jackknife > 0 ? JackknifeSlots(n2, jackknife) : 0);
  std::vector<int> pool;
  for (int i = 0; i < e1 + e2; ++i) pool.push_back(i);
  PairSelection* dest = e1 > 0 ? &selA : &selB;
  int pos = 0;
  int taken = 0;
  auto put = [&](int v) {
    dest->slot[static_cast<std::size_t>(pos)] = v < e1 ? v : v - e1;
    dest->pop[static_cast<std::size_t>(pos)] = v < e1 ? popA : popB;
    ++pos;
    if (++taken == e1 && dest == &selA) {
      dest = &selB;
      pos = 0;
    }
  };
  while (!pool.empty()) {
    const int b = static_cast<int>(pool.size());
    if (genotypes) {
      int r = static_cast<int>(qvl::Scaled(random, static_cast<float>(b / 2)));
      if (r >= b / 2) r = b / 2 - 1;
      if (b == 1) {
        put(pool[0]);
        pool.clear();
        continue;
      }
      const int v1 = pool[static_cast<std::size_t>(2 * r)];
      const int v2 = pool[static_cast<std::size_t>(2 * r + 1)];
      pool.erase(pool.begin() + 2 * r, pool.begin() + 2 * r + 2);
      put(v1);
      put(v2);
    } else {
      int r = static_cast<int>(qvl::Scaled(random, static_cast<float>(b)));
      if (r >= b) r = b - 1;
      const int v = pool[static_cast<std::size_t>(r)];
      pool.erase(pool.begin() + r);
      put(v);
    }
  }
  for (int k = e1; k < n1; ++k) {
    selA.slot[static_cast<std::size_t>(k)] = k;
    selA.pop[static_cast<std::size_t>(k)] = popA;
  }
  for (int k = e2; k < n2; ++k) {
    selB.slot[static_cast<std::size_t>(k)] = k;
    selB.pop[static_cast<std::size_t>(k)] = popB;
  }
}

TEST(MakeMix2, DrawsExactlyTheLiteralPoolRemoval) {
  const int sizes[][2] = {{4, 6}, {40, 36}, {82, 66}, {130, 4}, {5, 7}, {6, 3}, {1, 2}, {0, 4}, {200, 140}};
  for (int genotypes = 0; genotypes <= 1; ++genotypes)
    for (double jackknife : {0.0, 0.1})
      for (const auto& n : sizes) {
        SCOPED_TRACE(testing::Message() << "genotypes " << genotypes << " jackknife " << jackknife << " sizes " << n[0]
                                        << "/" << n[1]);
        for (int round = 0; round < 5; ++round) {
          PairSelection a, b, ra, rb;
          a.Resize(n[0]);
          b.Resize(n[1]);
          ra.Resize(n[0]);
          rb.Resize(n[1]);
          PairPool pool;
          qvl::RandomGenerator random;
          random.Seed(100 + round);
          MakeMix2(1, genotypes, 1, jackknife, n[0], n[1], 3, 7, a, b, pool, random);
          const float next = random.Next();
          random.Seed(100 + round);
          LiteralMix(genotypes, jackknife, n[0], n[1], 3, 7, ra, rb, random);
          ASSERT_EQ(a.slot, ra.slot);
          ASSERT_EQ(a.pop, ra.pop);
          ASSERT_EQ(b.slot, rb.slot);
          ASSERT_EQ(b.pop, rb.pop);
          // The same random numbers were used: the sequences continue alike.
          ASSERT_EQ(next, random.Next());
        }
      }
}

TEST(MakeMix2, KeepsSizesAndWholeGenotypes) {
  const int n1 = 12;
  const int n2 = 8;
  int splits = 0;
  for (int genotypes = 0; genotypes <= 1; ++genotypes) {
    qvl::RandomGenerator random;
    random.Seed(5);
    for (int round = 0; round < 50; ++round) {
      PairSelection a, b;
      a.Resize(n1);
      b.Resize(n2);
      PairPool pool;
      MakeMix2(1, genotypes, 0, 0, n1, n2, 0, 1, a, b, pool, random);
      // Every slot of both populations is used exactly once.
      std::multiset<std::pair<int, int>> used;
      for (int k = 0; k < n1; ++k) used.insert({a.pop[k], a.slot[k]});
      for (int k = 0; k < n2; ++k) used.insert({b.pop[k], b.slot[k]});
      std::multiset<std::pair<int, int>> all;
      for (int s = 0; s < n1; ++s) all.insert({0, s});
      for (int s = 0; s < n2; ++s) all.insert({1, s});
      ASSERT_EQ(used, all);
      for (const PairSelection* sel : {&a, &b}) {
        const int n = sel == &a ? n1 : n2;
        for (int k = 0; k < n; k += 2) {
          const bool whole =
              sel->pop[k] == sel->pop[k + 1] && sel->slot[k] % 2 == 0 && sel->slot[k + 1] == sel->slot[k] + 1;
          if (genotypes)
            ASSERT_TRUE(whole) << "position " << k;
          else if (!whole)
            ++splits;
        }
      }
    }
  }
  // Allele mode pairs random alleles.
  EXPECT_GT(splits, 0);
}

TEST(MakeMix2, WithoutPermutationEverySampleKeepsItsSlots) {
  PairSelection a, b;
  a.Resize(4);
  b.Resize(6);
  PairPool pool;
  qvl::RandomGenerator random;
  MakeMix2(0, 1, 1, 0, 4, 6, 2, 5, a, b, pool, random);
  EXPECT_EQ(a.slot, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(a.pop, (std::vector<int>{2, 2, 2, 2}));
  EXPECT_EQ(b.slot, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(b.pop, (std::vector<int>(6, 5)));
}

TEST(JackknifeSlots, TenthOfTheIndividuals) {
  // 20 individuals keep 36 slots, 6 individuals (e = 0.6) keep 10, 5 slots
  // keep all, 1000 individuals lose 79.
  const int cases[][2] = {{40, 4}, {12, 2}, {5, 0}, {6, 2}, {2000, 158}, {1600, 158}, {1598, 158}, {100, 10}};
  for (const auto& c : cases) EXPECT_EQ(JackknifeSlots(c[0], 0.1), c[1]) << c[0];
}

TEST(JackknifeCut, AtLeastOneAtMostSeventyNine) {
  // Individuals left out of n: the integer part of n * fraction, within 1 ... 79.
  const struct {
    int n;
    double fraction;
    int cut;
  } cases[] = {{20, 0.1, 2},   {6, 0.1, 1},     {9, 0.1, 1},   {10, 0.1, 1}, {0, 0.1, 1},   {799, 0.1, 79},
               {800, 0.1, 79}, {5000, 0.1, 79}, {20, 0.25, 5}, {20, 0.0, 1}, {100, 0.5, 50}};
  for (const auto& c : cases) EXPECT_EQ(JackknifeCut(c.n, c.fraction), c.cut) << c.n << " " << c.fraction;
}

CounterTable MixTable(int rows, int loci) {
  CounterTable mix(static_cast<std::size_t>(rows));
  for (CounterRow& row : mix) row.resize(static_cast<std::size_t>(loci));
  return mix;
}

std::vector<std::pair<int, int>> Content(const AllelCount& c) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < c.numAlleles; ++i) out.push_back({c.alleles[i].size, c.alleles[i].count});
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AllelMix, LinkedLociShareOneReassignment) {
  // twin.dat: two loci with the same genotypes, A with 4 and B with 5 individuals.
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("twin.dat"), obj);
  PairMixState state;
  state.Prepare(10);
  state.slotMap.Create(2, {8, 10});
  CounterTable mix = MixTable(3, 2);
  int differing = 0;
  for (int linked = 1; linked >= 0; --linked) {
    qvl::RandomGenerator random;
    random.Seed(11);
    for (int round = 0; round < 30; ++round) {
      qvltest::AllelMix(*obj.DataSet, obj.PopCounts, mix, 0, 1, state.slotMap, state.selA, state.selB, 1, linked, 1, 0,
                        state.pool, random);
      for (int row = 0; row < 3; ++row) {
        // Sizes kept: 4 and 5 individuals, every position typed.
        const int expected = row == 0 ? 18 : (row == 1 ? 8 : 10);
        EXPECT_EQ(mix[row][0].numCopies, expected);
        EXPECT_EQ(mix[row][0].numPositions, expected);
      }
      const bool same = Content(mix[1][0]) == Content(mix[1][1]) && mix[1][0].numHetero == mix[1][1].numHetero;
      if (linked)
        ASSERT_TRUE(same);
      else if (!same)
        ++differing;
      EXPECT_EQ(Content(mix[0][0]), Content(obj.PopCounts[0][0]));
    }
  }
  EXPECT_GT(differing, 0);
}

TEST(AllelMix, LocusWithoutDataInOnePopulationStaysEmpty) {
  // pair.dat: C holds data at L2 only through one individual; A at both loci.
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("pair.dat"), obj);
  // Make locus 2 of population C untyped.
  for (int k = 0; k < 6; ++k) obj.DataSet->loci[1].popData[2].entries[k] = -1;
  obj.PopCounts[3][1].Clr();
  PairMixState state;
  state.Prepare(6);
  state.slotMap.Create(2, {6, 6, 6});
  CounterTable mix = MixTable(3, 2);
  qvl::RandomGenerator random;
  qvltest::AllelMix(*obj.DataSet, obj.PopCounts, mix, 0, 2, state.slotMap, state.selA, state.selB, 1, 0, 1, 0,
                    state.pool, random);
  EXPECT_GT(mix[1][0].numCopies, 0);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(mix[row][1].numCopies, -1);
}

TEST(PValues, CountsBecomePValuesAndCorrectedValues) {
  // 10 populations (M = 45 pairs), N = 1000.
  CMatrix q[3];
  for (CMatrix& m : q) {
    m.Create(10, 10);
    m.SetZero();
  }
  q[0].Cell(0, 1) = 30;    // 0.03 above, 1.35 below the diagonal
  q[0].Cell(2, 5) = 0;     // never reached: 1/N, M/N
  q[0].Cell(3, 4) = 1000;  // always reached: 1, M
  q[1].Cell(0, 1) = 1;
  pair_pvalues::CountsToPValues(q, 10, [](int, int) { return 1000.0; });
  EXPECT_DOUBLE_EQ(q[0].Cell(0, 1), 0.03);
  EXPECT_DOUBLE_EQ(q[0].Cell(1, 0), 1.35);
  EXPECT_DOUBLE_EQ(q[0].Cell(2, 5), 0.001);
  EXPECT_DOUBLE_EQ(q[0].Cell(5, 2), 0.045);
  EXPECT_DOUBLE_EQ(q[0].Cell(3, 4), 1.0);
  EXPECT_DOUBLE_EQ(q[0].Cell(4, 3), 45.0);
  EXPECT_DOUBLE_EQ(q[1].Cell(0, 1), 0.001);
  EXPECT_DOUBLE_EQ(q[2].Cell(0, 1), 0.001);
  EXPECT_EQ(q[0].Cell(3, 3), 0.0);
}

TEST(PValues, TableMarksOnlyCorrectedValuesAboveFivePercent) {
  qvltest::KeepCwd keep;
  qvltest::TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("pair.dat"), obj);
  CMatrix f;
  CMatrix q;
  f.Create(3, 3);
  q.Create(3, 3);
  f.SetZero();
  q.SetZero();
  f.Cell(0, 1) = f.Cell(1, 0) = 0.25;
  f.Cell(0, 2) = f.Cell(2, 0) = obj.UndefinedValue;
  f.Cell(1, 2) = f.Cell(2, 1) = -0.125;
  q.Cell(0, 1) = 0.05;
  q.Cell(1, 0) = 0.05;  // exactly the level: printed
  q.Cell(0, 2) = 0.5;
  q.Cell(2, 0) = 1.5;
  q.Cell(1, 2) = 0.06;
  q.Cell(2, 1) = 0.050001;  // above the level: "n.s."
  ASSERT_EQ(pair_files::WritePValueTable(obj, qvl::Folder(dir.path()), "p.xls", f, q), 0);
  EXPECT_EQ(qvltest::ReadFile(dir.file("p.xls")),
            "Fst-values:\n"
            "A\t0.000000\t0.250000\tn.d.\n"
            "B\t0.250000\t0.000000\t-0.125000\n"
            "C\tn.d.\t-0.125000\t0.000000\n"
            "\n\nP-values:\n"
            "A\t0.000000\t0.050000\tn.d.\n"
            "B\t0.050000\t0.000000\t0.060000\n"
            "C\tn.d.\tn.s.\t0.000000\n"
            "\n");
}

// Exact sums of the components of the pair in counter rows r1 and r2 (row
// r0 the pooled sample), over the loci the estimator on counters defines.
qvl::fst::ExactSums ExactFromCounters(const CounterTable& t, std::size_t r0, std::size_t r1, std::size_t r2, int loci,
                                      qvl::fst::HetChoice choice) {
  using namespace qvl::fst;
  ExactSums sums;
  for (std::size_t l = 0; l < static_cast<std::size_t>(loci); ++l) {
    const AllelCount& pooled = t[r0][l];
    const SampleSummary s1 = SummaryOf(t[r1][l]);
    const SampleSummary s2 = SummaryOf(t[r2][l]);
    auto each = [&](auto&& visit) {
      for (int i = 0; i < pooled.numAlleles; ++i) {
        const int size = pooled.alleles[static_cast<std::size_t>(i)].size;
        visit(CountOf(t[r1][l], size), CountOf(t[r2][l], size));
      }
    };
    const bool expected = UseExpected(choice, s1, s2);
    const double h1 = expected ? HetExpectedFromCounts(s1, SquaredCounts(t[r1][l])) : HetObserved(s1);
    const double h2 = expected ? HetExpectedFromCounts(s2, SquaredCounts(t[r2][l])) : HetObserved(s2);
    if (WcLocus(s1, s2, h1, h2, pooled.numAlleles >= 1, each).defined) sums.Add(ExactLocus(choice, s1, s2, each));
  }
  return sums;
}

// Counts of permuted values at least the observed ones, drawn with the
// counter-based reassignment (AllelMix) and the estimator on counters.
// Except for whole individuals on linked loci, a defined permuted value is
// compared with a defined observed one in exact fractions: a tie counts
// whatever the last bits of the two doubles.
void CounterBasedCounts(AnalyseDataObj& obj, CMatrix* observed, long seed, CMatrix* counts) {
  const std::uint32_t flags = obj.Settings.FstFlags;
  const int genotypes = (flags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  const int linked = (flags & FF_LOCI_LINKED) ? 1 : 0;
  const int p = obj.PopulationCount;
  CounterTable mix = MixTable(3, obj.LociCount);
  PairMixState state;
  state.Prepare(obj.MaxChromosomes);
  std::vector<int> slots;
  for (int q = 0; q < p; ++q) slots.push_back(obj.DataSet->GetAnzDatenChromosome(q + 1));
  state.slotMap.Create(obj.LociCount, slots);
  CMatrix local[3];
  for (CMatrix& m : local) m.Create(p, p);
  for (int m = 0; m < 3; ++m) {
    counts[m].Create(p, p);
    counts[m].SetZero();
  }
  CMatrix perLocus;
  qvl::RandomGenerator random;
  random.Seed(seed);
  for (int r = 0; r < obj.PermutationCount; ++r)
    for (int j = 0; j < p - 1; ++j)
      for (int k = j + 1; k < p; ++k) {
        qvltest::AllelMix(*obj.DataSet, obj.PopCounts, mix, j, k, state.slotMap, state.selA, state.selB, genotypes,
                          linked, 1, 0, state.pool, random);
        FST_SINGLE_WC84(obj, j, k, local, mix, obj.LociCount, 0, 1, nullptr, perLocus);
        const qvl::fst::HetChoice choice = qvl::fst::HetChoiceFromFlags(flags);
        for (int m = 0; m < 3; ++m) {
          const double v = local[m].Cell(j, k);
          const double o = observed[m].Cell(j, k);
          qvl::Fraction ev, eo;
          const bool exact =
              !(genotypes && linked) && v != obj.UndefinedValue && o != obj.UndefinedValue &&
              qvl::fst::ExactStatistic(ExactFromCounters(mix, 0, 1, 2, obj.LociCount, choice), m, ev) &&
              qvl::fst::ExactStatistic(ExactFromCounters(obj.PopCounts, 0, static_cast<std::size_t>(j) + 1,
                                                         static_cast<std::size_t>(k) + 1, obj.LociCount, choice),
                                       m, eo);
          if (exact ? qvl::Compare(ev, eo) >= 0 : v >= o) counts[m].Cell(j, k) += 1.0;
        }
      }
  pair_pvalues::CountsToPValues(counts, p, [&](int, int) { return static_cast<double>(obj.PermutationCount); });
}

void ExpectSameMatrices(const CMatrix* a, const CMatrix* b, int p) {
  for (int m = 0; m < 3; ++m)
    for (int i = 0; i < p; ++i)
      for (int j = 0; j < p; ++j) ASSERT_EQ(a[m].Cell(i, j), b[m].Cell(i, j)) << m << " " << i << " " << j;
}

// FST_P_WC84 with the flags of obj against the counter-based reassignment
// from the same seed, on 1, 2, 7 and 16 threads: the same p-values, bit for bit.
void ExpectCounterBasedOnEveryThreadCount(AnalyseDataObj& obj) {
  pairtest::PairMatrices observed;
  pairtest::RunPairs(obj, observed);
  CMatrix reference[3];
  CounterBasedCounts(obj, observed.m, 77, reference);
  // The linked-genotype test runs on worker threads: the same values for every count.
  for (int threads : {1, 2, 7, 16}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    obj.Settings.Threads = threads;
    CMatrix fast[3];
    for (CMatrix& m : fast) m.Create(obj.PopulationCount, obj.PopulationCount);
    obj.Draws().seed.SetFixedSeed(77);
    ASSERT_EQ(FST_P_WC84(obj, fast, observed.m, obj.PopCounts, observed.perLocus), 0);
    obj.Draws().seed.ClearFixedSeed();
    ExpectSameMatrices(fast, reference, obj.PopulationCount);
  }
}

TEST(FstPWc84, EqualsTheCounterBasedReassignment) {
  struct Case {
    const char* file;
    int permutations;
  };
  // mixed.dat: haploid-flagged individuals, missing and half-missing
  // genotypes, a locus without data in one population. odd.dat: one
  // chromosome per line, populations of odd slot counts.
  const Case files[] = {{"pair.dat", 200}, {"twin.dat", 200},     {"mixed.dat", 300},
                        {"odd.dat", 150},  {"nancycats.dat", 15}, {"swallowtails.dat", 3}};
  const std::uint32_t modes[] = {
      pairtest::kDefaultFst,                                                      // genotypes, linked, Hobs
      pairtest::kDefaultFst & ~(FF_LOCI_LINKED | FF_RESAMPLE_GENOTYPES),          // alleles, unlinked
      pairtest::kDefaultFst & ~FF_LOCI_LINKED,                                    // genotypes, unlinked
      (pairtest::kDefaultFst & ~FF_H_OBS) | FF_H_EXP,                             // Hexp
      (pairtest::kDefaultFst & ~(FF_H_OBS | FF_RESAMPLE_GENOTYPES)) | FF_H_AUTO,  // alleles, linked, AUTO
      (pairtest::kDefaultFst & ~FF_H_OBS) | FF_H_AUTO};                           // genotypes, linked, AUTO
  for (const Case& c : files) {
    AnalyseDataObj obj;
    const std::string name = c.file;
    const std::string path = name == "nancycats.dat" || name == "swallowtails.dat" ? pairtest::ExampleData(c.file)
                                                                                   : pairtest::FixturePath(c.file);
    pairtest::LoadDat(path, obj);
    obj.PermutationCount = c.permutations;
    for (std::uint32_t flags : modes) {
      SCOPED_TRACE(testing::Message() << c.file << " flags " << std::hex << flags);
      obj.Settings.FstFlags = flags;
      ExpectCounterBasedOnEveryThreadCount(obj);
    }
  }
}

TEST(FstPWc84, PairsTheLinkedKernelCannotHoldAmongOthers) {
  // odd.dat, one chromosome per line: A (5 slots) and C (7) have no whole
  // individuals only, so every pair with A or C first is evaluated apart
  // from the kernel, on the drawing thread while the workers run; B (10)
  // with C or D (6) is held, B with C leaving C's lone slot to the second
  // sample and B's sums taken from the pair-individuals left out.
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("odd.dat"), obj);
  obj.PermutationCount = 301;  // more than one block of permutations
  const std::uint32_t modes[] = {pairtest::kDefaultFst, (pairtest::kDefaultFst & ~FF_H_OBS) | FF_H_EXP,
                                 (pairtest::kDefaultFst & ~FF_H_OBS) | FF_H_AUTO};
  for (std::uint32_t flags : modes) {
    SCOPED_TRACE(testing::Message() << "flags " << std::hex << flags);
    obj.Settings.FstFlags = flags;
    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*obj.DataSet, obj.PopCounts, obj.LociCount, flags, obj.UndefinedValue);
    const bool held[4][4] = {{}, {false, false, true, true}, {}, {}};
    for (int a = 0; a < 4; ++a)
      for (int b = a + 1; b < 4; ++b)
        ASSERT_EQ(pair_fast::LinkedPairKernel::Fits(estimator, a, b), held[a][b]) << a << " " << b;
    ExpectCounterBasedOnEveryThreadCount(obj);
  }
}

TEST(FstPWc84, ChunksOfTheDrawsDoNotChangeTheCounts) {
  // The modes that record every reassignment's positions: one
  // pair-permutation per chunk (chunks ending inside a permutation) gives
  // the counts and the progress calls of the default chunks.
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("mixed.dat"), obj);
  const std::uint32_t modes[] = {pairtest::kDefaultFst & ~(FF_LOCI_LINKED | FF_RESAMPLE_GENOTYPES),
                                 pairtest::kDefaultFst & ~FF_LOCI_LINKED,
                                 (pairtest::kDefaultFst & ~(FF_H_OBS | FF_RESAMPLE_GENOTYPES)) | FF_H_AUTO};
  for (std::uint32_t flags : modes) {
    SCOPED_TRACE(testing::Message() << "flags " << std::hex << flags);
    obj.Settings.FstFlags = flags;
    pairtest::PairMatrices observed;
    pairtest::RunPairs(obj, observed);
    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*obj.DataSet, obj.PopCounts, obj.LociCount, flags, obj.UndefinedValue);
    const int genotypes = (flags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
    const int linked = (flags & FF_LOCI_LINKED) ? 1 : 0;
    std::vector<std::array<std::int64_t, 3>> counts[2];
    std::vector<int> reported[2];
    for (int run = 0; run < 2; ++run) {
      qvl::RandomGenerator random;
      random.Seed(21);
      pair_fast::CountPermutations(
          estimator, genotypes, linked, observed.m, 50, 3, random, [&](int r) { reported[run].push_back(r); },
          counts[run], run == 0 ? std::size_t{4} << 20 : 1);
    }
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_EQ(reported[0], reported[1]);
    ASSERT_EQ(reported[0].size(), 50u);
    std::int64_t total = 0;
    for (const auto& c : counts[0]) total += c[0];
    EXPECT_GT(total, 0);
  }
}

TEST(FstPWc84, TiesCount) {
  // tie.dat: A and B each hold 100/100 and 102/102 (no heterozygote). A
  // reassignment either gives each sample one individual of each kind, the
  // observed samples again (a tie), or fixes the samples for different
  // alleles, where b = c = 0 leaves Fst undefined (not counted). The p-value
  // is therefore the share of ties, replayed here from the same seed.
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("tie.dat"), obj);
  obj.Settings.FstFlags = pairtest::kDefaultFst;
  obj.PermutationCount = 60;
  pairtest::PairMatrices observed;
  pairtest::RunPairs(obj, observed);
  CMatrix q[3];
  for (CMatrix& m : q) m.Create(2, 2);
  obj.Draws().seed.SetFixedSeed(3);
  FST_P_WC84(obj, q, observed.m, obj.PopCounts, observed.perLocus);
  obj.Draws().seed.ClearFixedSeed();

  qvl::RandomGenerator random;
  random.Seed(3);
  int ties = 0;
  for (int r = 0; r < obj.PermutationCount; ++r) {
    PairSelection a, b;
    a.Resize(4);
    b.Resize(4);
    PairPool pool;
    MakeMix2(1, 1, 1, 0, 4, 4, 0, 1, a, b, pool, random);
    // Slot 0 of either population is a 100/100 individual, slot 2 a 102/102 one.
    if (a.slot[0] != a.slot[2]) ++ties;
  }
  ASSERT_GT(ties, 1);
  ASSERT_LT(ties, obj.PermutationCount);
  EXPECT_DOUBLE_EQ(q[0].Cell(0, 1), ties / 60.0);
  EXPECT_DOUBLE_EQ(q[0].Cell(1, 0), ties / 60.0);
}

TEST(FstPWc84, FixedSeedReproducesThePValues) {
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::ExampleData("nancycats.dat"), obj);
  obj.Settings.FstFlags = pairtest::kDefaultFst;
  obj.PermutationCount = 40;
  pairtest::PairMatrices observed;
  pairtest::RunPairs(obj, observed);
  CMatrix runs[3][3];
  const long seeds[3] = {9, 9, 10};
  for (int r = 0; r < 3; ++r) {
    for (CMatrix& m : runs[r]) m.Create(obj.PopulationCount, obj.PopulationCount);
    obj.Draws().seed.SetFixedSeed(seeds[r]);
    obj.Draws().random.Seed(12345);  // whatever ran before: the test seeds itself
    FST_P_WC84(obj, runs[r], observed.m, obj.PopCounts, observed.perLocus);
  }
  obj.Draws().seed.ClearFixedSeed();
  ExpectSameMatrices(runs[0], runs[1], obj.PopulationCount);
  bool differs = false;
  for (int i = 0; i < obj.PopulationCount; ++i)
    for (int j = 0; j < obj.PopulationCount; ++j) differs |= runs[0][0].Cell(i, j) != runs[2][0].Cell(i, j);
  EXPECT_TRUE(differs);
}

}  // namespace
