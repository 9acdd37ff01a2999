// The linked-genotype kernel against the pair estimator on the same first
// samples: every permuted Fst, Fit and Fis with the same bits, for the pass
// every processor runs and for the AVX2 pass where the processor has it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fstat/pair_fast.h"
#include "fstat/pair_linked.h"
#include "fstat/pair_mix.h"
#include "numeric/randsci.h"
#include "pair_testdata.h"
#include "testsupport.h"

namespace {

std::uint64_t Bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The passes this processor can run.
std::vector<pair_fast::LinkedLocusPass> Passes() {
  std::vector<pair_fast::LinkedLocusPass> passes = {pair_fast::kLinkedLocusPassBaseline};
#if defined(__x86_64__) || defined(__i386__)
  if (pair_fast::kLinkedLocusPassAvx2 != nullptr && __builtin_cpu_supports("avx2"))
    passes.push_back(pair_fast::kLinkedLocusPassAvx2);
#endif
  return passes;
}

// For every pair the kernel holds: `count` permutations of random picks,
// evaluated by each pass and, sample by sample, by the estimator.
void ExpectKernelEqualsEstimator(AnalyseDataObj& obj, std::uint32_t flags, int count) {
  pair_fast::PairFastEstimator estimator;
  estimator.Setup(*obj.DataSet, obj.PopCounts, obj.LociCount, flags, obj.UndefinedValue);
  pair_fast::MixedScratch scratch;
  estimator.PrepareScratch(scratch);
  qvl::RandomGenerator random;
  random.Seed(5);
  int held = 0;
  for (int a = 0; a + 1 < estimator.pops(); ++a)
    for (int b = a + 1; b < estimator.pops(); ++b) {
      if (!pair_fast::LinkedPairKernel::Fits(estimator, a, b)) continue;
      ++held;
      const int n1 = estimator.SlotCount(a);
      const int n2 = estimator.SlotCount(b);
      const int individuals = (n1 + n2) / 2;
      const int first = n1 / 2;
      std::vector<std::uint16_t> picks(static_cast<std::size_t>(count) * static_cast<std::size_t>(first));
      for (int r = 0; r < count; ++r)
        for (int k = 0; k < first; ++k)
          picks[static_cast<std::size_t>(r * first + k)] =
              static_cast<std::uint16_t>(random.Next() * static_cast<float>(individuals - k)) %
              static_cast<std::uint16_t>(individuals - k);
      // The estimator's samples: the picked pair-individuals first (whole
      // individuals), the others and a lone last slot of b second.
      std::vector<qvl::fst::PairResult> expected;
      for (int r = 0; r < count; ++r) {
        PairSelection selA;
        PairSelection selB;
        selA.Resize(estimator.MaxSlots() + 2);
        selB.Resize(n1 + n2 + 2);
        std::vector<int> left;
        for (int m = 0; m < individuals; ++m) left.push_back(m);
        int atA = 0;
        auto put = [&](PairSelection& sel, int& at, int m) {
          const bool inA = m < first;
          for (int s = 0; s < 2; ++s) {
            sel.slot[static_cast<std::size_t>(at)] = 2 * (inA ? m : m - first) + s;
            sel.pop[static_cast<std::size_t>(at)] = inA ? a : b;
            ++at;
          }
        };
        for (int k = 0; k < first; ++k) {
          const std::size_t at = picks[static_cast<std::size_t>(r * first + k)];
          put(selA, atA, left[at]);
          left.erase(left.begin() + static_cast<std::ptrdiff_t>(at));
        }
        int atB = 0;
        for (int m : left) put(selB, atB, m);
        if ((n1 + n2) % 2 != 0) {
          selB.slot[static_cast<std::size_t>(atB)] = n2 - 1;
          selB.pop[static_cast<std::size_t>(atB)] = b;
        }
        expected.push_back(estimator.Mixed(a, b, selA, selB, n1, n2, scratch, []() { return false; }));
      }
      for (pair_fast::LinkedLocusPass pass : Passes()) {
        pair_fast::LinkedPairKernel kernel(pass);
        std::vector<qvl::fst::PairResult> values;
        kernel.Values(estimator, a, b, picks.data(), static_cast<std::size_t>(first), count, values);
        ASSERT_EQ(values.size(), expected.size());
        for (std::size_t r = 0; r < values.size(); ++r) {
          SCOPED_TRACE(testing::Message() << "pair " << a << "-" << b << " permutation " << r
                                          << (pass == pair_fast::kLinkedLocusPassBaseline ? " baseline" : " avx2"));
          EXPECT_EQ(Bits(values[r].fst), Bits(expected[r].fst)) << values[r].fst << " " << expected[r].fst;
          EXPECT_EQ(Bits(values[r].fit), Bits(expected[r].fit)) << values[r].fit << " " << expected[r].fit;
          EXPECT_EQ(Bits(values[r].fis), Bits(expected[r].fis)) << values[r].fis << " " << expected[r].fis;
        }
      }
    }
  EXPECT_GT(held, 0);
}

// Two populations of 80 and 70 individuals at three loci: more
// pair-individuals than the pool held in registers.
std::string LargePairFile() {
  std::string text = "2\t\t\t.\t.\t.\t.\t.\t.\n\t\t\tL1\tL1b\tL2\tL2b\tL3\tL3b\n";
  qvl::RandomGenerator random;
  random.Seed(11);
  for (int i = 0; i < 150; ++i) {
    text += i < 80 ? "A\td\t1" : "B\td\t1";
    for (int c = 0; c < 6; ++c) {
      const int v = static_cast<int>(random.Next() * 6.0f);
      text += v == 5 && c % 2 == 0 ? "\t" : "\t" + std::to_string(100 + 2 * (v + (i < 80 ? 0 : c / 2)));
    }
    text += "\n";
  }
  return text;
}

TEST(LinkedPairKernel, SameBitsAsTheEstimatorOnTheSameSamples) {
  // mixed.dat: haploid-flagged individuals and missing genotypes; odd.dat:
  // pairs whose second population has a lone last slot and whose first
  // sample is the larger one; nancycats.dat: many alleles (several lanes
  // per row); the large pair: pools beyond two words.
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("large.dat"), LargePairFile());
  const std::string files[] = {pairtest::FixturePath("mixed.dat"), pairtest::FixturePath("odd.dat"),
                               pairtest::ExampleData("nancycats.dat"), dir.file("large.dat")};
  const std::uint32_t modes[] = {pairtest::kDefaultFst, (pairtest::kDefaultFst & ~FF_H_OBS) | FF_H_EXP,
                                 (pairtest::kDefaultFst & ~FF_H_OBS) | FF_H_AUTO};
  for (const std::string& file : files) {
    AnalyseDataObj obj;
    pairtest::LoadDat(file, obj);
    for (std::uint32_t flags : modes) {
      SCOPED_TRACE(testing::Message() << file << " flags " << std::hex << flags);
      // 7 permutations: one group of four and one padded.
      ExpectKernelEqualsEstimator(obj, flags, 7);
    }
  }
}

// Pairs that the lane table cannot hold (a first population with an odd
// slot count) are drawn and evaluated on the drawing thread, with scratch
// space of their own, while the workers evaluate the others. With no pair
// held, the counts are those of the serial loop over permutations and
// pairs (one reassignment each, evaluated by the estimator); with some
// held (odd.dat), 16 threads give the counts of 1.
TEST(LinkedPermutations, PairsTheLaneTableCannotHold) {
  qvltest::TempDir dir;
  std::string none = "1\t\t\t.\t.\n\t\t\tL1\tL2\n";
  const char* const pops[] = {"A", "A", "A", "A", "A", "B", "B", "B", "C", "C", "C", "C"};
  for (int i = 0; i < 12; ++i)
    none += std::string(pops[i]) + "\td\t1\t" + std::to_string(100 + 2 * (i * 7 % 4)) + "\t" +
            std::to_string(120 + 4 * (i * 5 % 3)) + "\n";
  qvltest::WriteFile(dir.file("none.dat"), none);
  const std::uint32_t flags = pairtest::kDefaultFst;
  const int permutations = 200;
  for (const std::string& file : {dir.file("none.dat"), pairtest::FixturePath("odd.dat")}) {
    SCOPED_TRACE(file);
    AnalyseDataObj obj;
    pairtest::LoadDat(file, obj);
    obj.Settings.FstFlags = flags;
    pairtest::PairMatrices observed;
    pairtest::RunPairs(obj, observed);
    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*obj.DataSet, obj.PopCounts, obj.LociCount, flags, obj.UndefinedValue);
    int held = 0;
    for (int a = 0; a + 1 < estimator.pops(); ++a)
      for (int b = a + 1; b < estimator.pops(); ++b) held += pair_fast::LinkedPairKernel::Fits(estimator, a, b);
    const int pairs = estimator.pops() * (estimator.pops() - 1) / 2;
    ASSERT_LT(held, pairs) << "every pair fits the lane table";
    std::vector<std::array<std::int64_t, 3>> counts[2];
    const int threads[2] = {1, 16};
    for (int run = 0; run < 2; ++run) {
      PairMixState state;
      state.Prepare(estimator.MaxSlots());
      qvl::RandomGenerator random;
      random.Seed(31);
      pair_fast::CountLinkedGenotypePermutations(
          estimator, state, observed.m, permutations, threads[run], random, [](int) {}, counts[run]);
    }
    EXPECT_EQ(counts[0], counts[1]);
    if (held > 0) continue;
    std::vector<std::array<std::int64_t, 3>> serial(static_cast<std::size_t>(pairs), {0, 0, 0});
    PairMixState state;
    state.Prepare(estimator.MaxSlots());
    pair_fast::MixedScratch scratch;
    estimator.PrepareScratch(scratch);
    qvl::RandomGenerator random;
    random.Seed(31);
    for (int r = 0; r < permutations; ++r) {
      std::size_t pair = 0;
      for (int a = 0; a + 1 < estimator.pops(); ++a)
        for (int b = a + 1; b < estimator.pops(); ++b, ++pair) {
          const int n1 = estimator.SlotCount(a);
          const int n2 = estimator.SlotCount(b);
          MakeMix2(1, 1, 1, 0.0, n1, n2, a, b, state.selA, state.selB, state.pool, random);
          const qvl::fst::PairResult v =
              estimator.Mixed(a, b, state.selA, state.selB, n1, n2, scratch, []() { return false; });
          const double permuted[3] = {v.fst, v.fit, v.fis};
          for (int m = 0; m < 3; ++m)
            serial[pair][static_cast<std::size_t>(m)] += permuted[m] >= observed.m[m].Cell(a, b);
        }
    }
    EXPECT_EQ(counts[0], serial);
    std::int64_t total = 0;
    for (const auto& c : serial) total += c[0];
    EXPECT_GT(total, 0);
    EXPECT_LT(total, static_cast<std::int64_t>(pairs) * permutations);
  }
}

}  // namespace
