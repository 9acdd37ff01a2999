// Permutation test after random discarding or jackknifing: the slot map of
// one draw, equality of the fast test with the counter-based one (six-row
// mixed table), means, p-values relative to the draws and the bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "allelmix_reference.h"
#include "fstat/fstathelpers.h"
#include "fstat/pair_mix.h"
#include "fstat/pair_pvalues.h"
#include "numeric/randsci.h"
#include "pair_testdata.h"
#include "testsupport.h"

namespace {

// Checks the slot map that one random draw produces, then the pair test built on such draws. The
// map tests draw repeatedly and look at which source slot fills which destination slot. For the
// pair test, CounterBasedRd works out p-values, means and bounds the slow way from counters, RunRd
// gets them from FST_RD_WC84, and the two are compared for the same seed. Both paths must use
// random numbers in the same order, so a change to the order of draws in one breaks the
// comparison.
void PrepareMap(AnalyseDataObj& obj, PairSlotMap& map) {
  std::vector<int> slots;
  // The data set counts populations from 1, the map from 0.
  for (int q = 0; q < obj.PopulationCount; ++q) slots.push_back(obj.DataSet->GetAnzDatenChromosome(q + 1));
  map.Create(obj.LociCount, slots);
}

TEST(CreateNewDataSheetMix, InbredIndividualKeepsOneAlleleTwice) {
  // pair.dat: the first two individuals of C (slots 0-3) are marked haploid.
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("pair.dat"), obj);
  PairSlotMap map;
  PrepareMap(obj, map);
  obj.Draws().random.Seed(21);
  for (std::uint32_t linked : {FF_LOCI_LINKED, 0u}) {
    obj.Settings.FstFlags = FF_RANDOM_DISCARD | linked;
    int first = 0;
    int lociDiffer = 0;
    // With chance one half, 400 draws give a mean of 200 and a standard deviation of 10, so the
    // margin of 60 below is six deviations.
    const int draws = 400;
    for (int r = 0; r < draws; ++r) {
      CreateNewDataSheetMix(obj, map);
      for (int l = 0; l < 2; ++l) {
        // The index is the destination slot, the value the source slot. A haploid-marked
        // individual has one of its two slots copied into both, so its pair is 0,0 or 1,1; the
        // unmarked individual in slots 4 and 5 maps to itself.
        const int* c = map.Row(l, 2);
        ASSERT_EQ(c[0], c[1]);
        ASSERT_TRUE(c[0] == 0 || c[0] == 1);
        ASSERT_EQ(c[2], c[3]);
        ASSERT_TRUE(c[2] == 2 || c[2] == 3);
        EXPECT_EQ(c[4], 4);
        EXPECT_EQ(c[5], 5);
        // Populations A and B must come through as the identity map, at both loci.
        for (int q = 0; q < 2; ++q)
          for (int s = 0; s < 6; ++s) ASSERT_EQ(map.Row(l, q)[s], s);
      }
      first += map.Row(0, 2)[0] == 0;
      // With linked loci one choice holds for the whole individual, so the two loci may not differ
      // in any draw; unlinked loci choose separately and must differ at least once.
      lociDiffer += map.Row(0, 2)[0] != map.Row(1, 2)[0];
    }
    // Each allele with probability one half.
    EXPECT_GT(first, draws / 2 - 60);
    EXPECT_LT(first, draws / 2 + 60);
    if (linked)
      EXPECT_EQ(lociDiffer, 0);
    else
      EXPECT_GT(lociDiffer, 0);
  }
}

TEST(CreateNewDataSheetMix, JackknifeLeavesOutATenthOfTheIndividuals) {
  qvltest::TempDir dir;
  std::string text = "2\t\t\t\t\n\t\t\tL1\tL1b\n";
  const int sizes[] = {20, 3, 2};
  const char* names[] = {"A", "B", "C"};
  // The first allele is 100 plus the individual's number.
  for (int q = 0; q < 3; ++q)
    for (int i = 0; i < sizes[q]; ++i) text += std::string(names[q]) + "\td\t1\t" + std::to_string(100 + i) + "\t200\n";
  qvltest::WriteFile(dir.file("jack.dat"), text);
  AnalyseDataObj obj;
  pairtest::LoadDat(dir.file("jack.dat"), obj);
  obj.Settings.FstFlags = FF_JACKKNIFE | FF_LOCI_LINKED;
  PairSlotMap map;
  PrepareMap(obj, map);
  obj.Draws().random.Seed(8);
  std::vector<int> leftOutA(20, 0);
  // If two of 20 are left out evenly, an individual stays in through 300 draws with a chance of
  // 0.9^300, about 2e-14, so the final check does not hang on the seed.
  for (int r = 0; r < 300; ++r) {
    CreateNewDataSheetMix(obj, map);
    // 20 individuals: 2 left out, the last 4 destination slots are empty;
    // 3 individuals: 1 left out; 2 individuals: nobody.
    const int leave[] = {2, 1, 0};
    for (int q = 0; q < 3; ++q) {
      const int m = 2 * sizes[q];
      const int* row = map.Row(0, q);
      // Number of filled destination slots: 40 - 4 = 36 for A, 6 - 2 = 4 for B and 4 for C. The
      // kept individuals close up to the front and -1 marks the rest.
      const int kept = m - 2 * leave[q];
      std::vector<int> sources;
      for (int b = 0; b < m; b += 2) {
        if (b >= kept) {
          ASSERT_EQ(row[b], -1);
          ASSERT_EQ(row[b + 1], -1);
          continue;
        }
        // Without random discarding an individual moves whole: its source starts at an even slot
        // and the partner slot follows directly.
        ASSERT_EQ(row[b] % 2, 0);
        ASSERT_EQ(row[b + 1], row[b] + 1);
        sources.push_back(row[b] / 2);
      }
      // The kept individuals are distinct and keep their order.
      ASSERT_TRUE(std::is_sorted(sources.begin(), sources.end()));
      // Looking at neighbours is enough to find a duplicate because the list was just shown to be
      // sorted.
      ASSERT_EQ(std::adjacent_find(sources.begin(), sources.end()), sources.end());
      ASSERT_EQ(static_cast<int>(sources.size()), sizes[q] - leave[q]);
      if (q == 0) {
        std::vector<char> present(20, 0);
        for (int s : sources) present[static_cast<std::size_t>(s)] = 1;
        for (int i = 0; i < 20; ++i) leftOutA[static_cast<std::size_t>(i)] += !present[static_cast<std::size_t>(i)];
      }
    }
  }
  // Every individual of A is left out now and then.
  for (int i = 0; i < 20; ++i) EXPECT_GT(leftOutA[static_cast<std::size_t>(i)], 0) << i;
}

// The plain reassignment with the six-row table and the estimator on
// counters; returns the p-values, means and (with FF_CI_TEST) the bounds.
struct RdOutcome {
  // Index 0 is Fst, the statistic that also decides whether a draw counts and that the bounds are
  // taken from. Both triangles are filled.
  CMatrix p[3];
  CMatrix mean[3];
  CMatrix lower;
  CMatrix upper;
};

// Reference for FST_RD_WC84. Each draw makes one slot map shared by all pairs, then reassigns pair
// after pair with j < k, and evaluates both the permuted and the merely reduced sample from the
// same table.
void CounterBasedRd(AnalyseDataObj& obj, long seed, RdOutcome& out) {
  const std::uint32_t flags = obj.Settings.FstFlags;
  const int genotypes = (flags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  const int linked = (flags & FF_LOCI_LINKED) ? 1 : 0;
  const double jackknife = (flags & FF_JACKKNIFE) ? obj.Settings.JackknifeFraction : 0.0;
  const int p = obj.PopulationCount;
  const int n = obj.PermutationCount;
  // Rows 0-2 hold the permuted sample and rows 3-5 the reduced, unpermuted one.
  CounterTable mix(6);
  for (CounterRow& row : mix) row.resize(static_cast<std::size_t>(obj.LociCount));
  PairMixState state;
  state.Prepare(obj.MaxChromosomes);
  PrepareMap(obj, state.slotMap);
  CMatrix red[3];
  CMatrix perm[3];
  for (int m = 0; m < 3; ++m) {
    red[m].Create(p, p);
    perm[m].Create(p, p);
    out.p[m].Create(p, p);
    out.p[m].SetZero();
    out.mean[m].Create(p, p);
    out.mean[m].SetZero();
  }
  // Indexed by j * p + k; only cells with j < k are used.
  std::vector<std::vector<double>> tracked(static_cast<std::size_t>(p * p));
  std::vector<double> defined(static_cast<std::size_t>(p * p), 0.0);
  CMatrix perLocus;
  obj.Draws().random.Seed(seed);
  for (int r = 0; r < n; ++r) {
    CreateNewDataSheetMix(obj, state.slotMap);
    for (int j = 0; j < p - 1; ++j)
      for (int k = j + 1; k < p; ++k) {
        qvltest::AllelMixE(*obj.DataSet, obj.PopCounts, mix, j, k, state.slotMap, state.selA, state.selB, genotypes,
                           linked, 1, jackknife, state.pool, obj.Draws().random);
        FST_SINGLE_WC84(obj, j, k, perm, mix, obj.LociCount, 0, 1, nullptr, perLocus);
        // Brings the reduced sample to the front rows, where the estimator reads; the second swap
        // restores the layout before the next reassignment.
        for (int row = 0; row < 3; ++row)
          std::swap(mix[static_cast<std::size_t>(row)], mix[static_cast<std::size_t>(row + 3)]);
        FST_SINGLE_WC84(obj, j, k, red, mix, obj.LociCount, 0, 1, nullptr, perLocus);
        for (int row = 0; row < 3; ++row)
          std::swap(mix[static_cast<std::size_t>(row)], mix[static_cast<std::size_t>(row + 3)]);
        // A draw whose reduced Fst is undefined counts for none of the three statistics of this
        // pair. The skip comes after the reassignment, so the random numbers are used up either
        // way and later pairs stay in step.
        if (red[0].Cell(j, k) == obj.UndefinedValue) continue;
        const std::size_t cell = static_cast<std::size_t>(j * p + k);
        defined[cell] += 1.0;
        for (int m = 0; m < 3; ++m) {
          out.mean[m].Cell(j, k) += red[m].Cell(j, k);
          // A permuted value equal to the reduced one counts as reaching it.
          if (perm[m].Cell(j, k) >= red[m].Cell(j, k)) out.p[m].Cell(j, k) += 1.0;
        }
        // An undefined permuted Fst is no value of the interval.
        const double v = (flags & FF_CI_PERMUTED) ? perm[0].Cell(j, k) : red[0].Cell(j, k);
        if (v != obj.UndefinedValue) tracked[cell].push_back(v);
      }
  }
  // For n = 200 and an alpha of 0.05 this gives 6, so the fifth value from each end is the bound.
  // For n = 12 it gives 1, raised to 2, so that the rank u - 1 is at least 1 and the extremes are
  // taken.
  int u = static_cast<int>(n * obj.Settings.ConfidenceAlpha * 0.5 + 1.0);
  if (u < 2) u = 2;
  out.lower.Create(p, p);
  out.upper.Create(p, p);
  out.lower.SetZero();
  out.upper.SetZero();
  for (int j = 0; j < p - 1; ++j)
    for (int k = j + 1; k < p; ++k) {
      const std::size_t cell = static_cast<std::size_t>(j * p + k);
      for (int m = 0; m < 3; ++m) {
        // The divisor is the number of defined draws of this pair, not n.
        const double v = defined[cell] > 0 ? out.mean[m].Cell(j, k) / defined[cell] : obj.UndefinedValue;
        out.mean[m].Cell(j, k) = out.mean[m].Cell(k, j) = v;
      }
      // A pair that was never defined keeps the bounds at zero.
      if (defined[cell] > 0) {
        std::vector<double> v = tracked[cell];
        std::sort(v.begin(), v.end());
        // The (U-1)-th largest and smallest, or the start values when fewer were tracked.
        const std::size_t rank = static_cast<std::size_t>(u - 1);
        // With 200 tracked values and rank 5 the upper bound is v[195] and the lower v[4].
        out.upper.Cell(j, k) = out.upper.Cell(k, j) = v.size() >= rank ? v[v.size() - rank] : -100000.0;
        out.lower.Cell(j, k) = out.lower.Cell(k, j) = v.size() >= rank ? v[rank - 1] : 100000.0;
      }
    }
  // The p-values use the same divisor per pair as the means.
  pair_pvalues::CountsToPValues(out.p, p, [&](int j, int k) { return defined[static_cast<std::size_t>(j * p + k)]; });
}

void RunRd(AnalyseDataObj& obj, long seed, RdOutcome& out) {
  const int p = obj.PopulationCount;
  for (int m = 0; m < 3; ++m) {
    out.p[m].Create(p, p);
    out.mean[m].Create(p, p);
  }
  out.lower.Create(p, p);
  out.upper.Create(p, p);
  // The bounds start at zero because a pair without a defined draw is expected to leave them
  // untouched.
  out.lower.SetZero();
  out.upper.SetZero();
  CMatrix perLocus;
  // Fixes the seed to the one the reference passes to its generator; it is cleared afterwards so
  // that later runs on this object are not tied to it.
  obj.Draws().seed.SetFixedSeed(seed);
  ASSERT_EQ(FST_RD_WC84(obj, out.p, out.mean, obj.PopCounts, out.lower, out.upper, perLocus), 0);
  obj.Draws().seed.ClearFixedSeed();
}

TEST(FstRdWc84, EqualsTheCounterBasedReassignment) {
  struct Case {
    const char* file;
    std::uint32_t flags;
    int permutations;
  };
  // The heterozygosity choices are cleared here so that each case can set exactly one.
  const std::uint32_t base = pairtest::kDefaultFst & ~(FF_H_OBS | FF_H_EXP | FF_H_AUTO);
  const Case cases[] = {
      {"pair.dat", base | FF_H_OBS | FF_RANDOM_DISCARD | FF_CI_TEST, 200},
      {"pair.dat", base | FF_H_AUTO | FF_RANDOM_DISCARD | FF_JACKKNIFE | FF_CI_TEST | FF_CI_PERMUTED, 200},
      {"pair.dat", (base & ~(FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED)) | FF_H_EXP | FF_RANDOM_DISCARD | FF_CI_TEST, 150},
      {"twin.dat", (base & ~FF_LOCI_LINKED) | FF_H_OBS | FF_JACKKNIFE | FF_CI_TEST, 200},
      {"nancycats.dat", base | FF_H_OBS | FF_JACKKNIFE | FF_CI_TEST, 12},
      // mixed.dat: haploid-flagged individuals, missing and half-missing
      // genotypes, a locus without data in one population.
      {"mixed.dat", base | FF_H_AUTO | FF_RANDOM_DISCARD | FF_CI_TEST, 120},
      {"mixed.dat", (base & ~(FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED)) | FF_H_OBS | FF_RANDOM_DISCARD | FF_CI_TEST, 80},
      {"mixed.dat", (base & ~FF_LOCI_LINKED) | FF_H_EXP | FF_JACKKNIFE | FF_CI_TEST | FF_CI_PERMUTED, 80},
      // Without haploid-flagged individuals random discarding reduces nothing.
      {"twin.dat", base | FF_H_OBS | FF_RANDOM_DISCARD | FF_CI_TEST, 150},
      {"nancycats.dat", base | FF_H_OBS | FF_RANDOM_DISCARD | FF_CI_TEST, 20},
      {"nancycats.dat", base | FF_H_OBS | FF_RANDOM_DISCARD | FF_CI_TEST | FF_CI_PERMUTED, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " flags " << std::hex << c.flags);
    AnalyseDataObj obj;
    const std::string path =
        std::string(c.file) == "nancycats.dat" ? pairtest::ExampleData(c.file) : pairtest::FixturePath(c.file);
    pairtest::LoadDat(path, obj);
    obj.Settings.FstFlags = c.flags;
    obj.PermutationCount = c.permutations;
    RdOutcome reference;
    CounterBasedRd(obj, 31, reference);
    const int p = obj.PopulationCount;
    // The draws are evaluated on worker threads: the same bits for every count.
    RdOutcome serial;
    // One thread has to come first: its result becomes the serial one that the other counts are
    // compared with.
    for (int threads : {1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      obj.Settings.Threads = threads;
      RdOutcome fast;
      RunRd(obj, 31, fast);
      for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) {
          for (int m = 0; m < 3; ++m) {
            ASSERT_EQ(fast.p[m].Cell(i, j), reference.p[m].Cell(i, j)) << m << " " << i << " " << j;
            // The means may differ from the reference by rounding, hence the tolerance, while the
            // p-values rest on whole counts and must be equal. Between thread counts the means
            // must agree bit for bit as well.
            ASSERT_NEAR(fast.mean[m].Cell(i, j), reference.mean[m].Cell(i, j), 1e-12) << m << " " << i << " " << j;
            if (threads > 1) {
              ASSERT_EQ(fast.p[m].Cell(i, j), serial.p[m].Cell(i, j)) << m << " " << i << " " << j;
              ASSERT_EQ(fast.mean[m].Cell(i, j), serial.mean[m].Cell(i, j)) << m << " " << i << " " << j;
            }
          }
          // A bound is a picked value, not a sum, so it must match the reference exactly.
          ASSERT_EQ(fast.upper.Cell(i, j), reference.upper.Cell(i, j)) << i << " " << j;
          ASSERT_EQ(fast.lower.Cell(i, j), reference.lower.Cell(i, j)) << i << " " << j;
        }
      // The move comes last, after the comparisons that still read the result.
      if (threads == 1) serial = std::move(fast);
    }
  }
}

TEST(FstRdWc84, WithoutInbredIndividualsFollowsThePlainTest) {
  // Random discarding changes nothing without haploid-marked individuals:
  // the means are the observed values and every pair counts every draw, so
  // the p-values are those of the plain test with the same seed.
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::FixturePath("twin.dat"), obj);
  obj.Settings.FstFlags = pairtest::kDefaultFst | FF_RANDOM_DISCARD | FF_CI_TEST;
  obj.PermutationCount = 100;
  pairtest::PairMatrices observed;
  pairtest::RunPairs(obj, observed);
  RdOutcome rd;
  RunRd(obj, 4, rd);
  CMatrix plain[3];
  for (CMatrix& m : plain) m.Create(2, 2);
  obj.Draws().seed.SetFixedSeed(4);
  FST_P_WC84(obj, plain, observed.m, obj.PopCounts, observed.perLocus);
  obj.Draws().seed.ClearFixedSeed();
  for (int m = 0; m < 3; ++m) {
    // The mean is a sum of 100 equal values divided by 100, which may round, so it is not compared
    // exactly.
    EXPECT_NEAR(rd.mean[m].Cell(0, 1), observed.m[m].Cell(0, 1), 1e-12);
    EXPECT_EQ(rd.p[m].Cell(0, 1), plain[m].Cell(0, 1));
    EXPECT_EQ(rd.p[m].Cell(1, 0), plain[m].Cell(1, 0));
  }
  // The reduced Fst is the same in every draw: both bounds are that value.
  EXPECT_DOUBLE_EQ(rd.upper.Cell(0, 1), observed.m[0].Cell(0, 1));
  // Read from the mirrored cell, which also checks that the bounds are symmetric.
  EXPECT_DOUBLE_EQ(rd.lower.Cell(1, 0), observed.m[0].Cell(0, 1));
}

TEST(FstRdWc84, PairNeverDefinedKeepsZeroPValues) {
  // A and B fixed for the same allele: the reduced Fst is undefined in every draw.
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("fixed.dat"),
                     "2\t\t\t\t\n\t\t\tL1\tL1b\nA\td\t1\t100\t100\nA\td\t1\t100\t100\nA\td\t1\t100\t100\n"
                     "B\td\t1\t100\t100\nB\td\t1\t100\t100\nB\td\t1\t100\t100\n");
  AnalyseDataObj obj;
  pairtest::LoadDat(dir.file("fixed.dat"), obj);
  obj.Settings.FstFlags = pairtest::kDefaultFst | FF_JACKKNIFE | FF_CI_TEST;
  obj.PermutationCount = 20;
  RdOutcome rd;
  RunRd(obj, 2, rd);
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(rd.mean[m].Cell(0, 1), obj.UndefinedValue);
    EXPECT_EQ(rd.mean[m].Cell(1, 0), obj.UndefinedValue);
    // No draw counts for this pair, so the p-value must come out as zero and not as a division of
    // zero by zero.
    EXPECT_EQ(rd.p[m].Cell(0, 1), 0.0);
    EXPECT_EQ(rd.p[m].Cell(1, 0), 0.0);
  }
  // These are the zeros set in RunRd, not the start values of 100000 and -100000.
  EXPECT_EQ(rd.upper.Cell(0, 1), 0.0);
  EXPECT_EQ(rd.lower.Cell(0, 1), 0.0);
}

}  // namespace
