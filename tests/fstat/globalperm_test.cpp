/*
 * Checks the permutation test of the global F-statistics, from its smallest parts up to a whole
 * run. Global indices are split into population and entry, a pool of them is drawn empty to
 * reassign the chromosomes, the reassigned samples are counted into allele counters or straight
 * into sums, and p-values follow from how often a permuted statistic reaches the observed one.
 * Fast forms are compared with plain ones for exact equality. Where two runs are compared, both
 * start from the same seed, so changing the number or order of the draws breaks these tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fstat/fstathelpers.h"
#include "fstat/global_mix.h"
#include "fstat/global_sums.h"
#include "fstb_fixture.h"
#include "numeric/randsci.h"
#include "pair_testdata.h"

namespace {

using fstbtest::BuildData;
using fstbtest::Ind;
using fstbtest::Pop;
using fstbtest::Session;

using Table = std::vector<std::vector<int>>;

TEST(ConvertNum, GlobalIndexToPopulationAndEntry) {
  struct Case {
    std::vector<int> c;
    int g, ret, pop, entry;
  };
  // Index 5 with sizes 4 and 6 lies past the first population, so it is entry 5 - 4 = 1 of
  // population 1. With sizes 2, 0, 3 index 2 skips the empty population and lands on population 2.
  // Indices below 0 or at the total return 1.
  const Case cases[] = {
      {{4, 6}, 5, 0, 1, 1}, {{4, 6}, 10, 1, -1, -1}, {{4, 6}, 0, 0, 0, 0},    {{4, 6}, 3, 0, 0, 3},
      {{4, 6}, 4, 0, 1, 0}, {{2, 0, 3}, 2, 0, 2, 0}, {{4, 6}, -1, 1, -1, -1},
  };
  for (const Case& c : cases) {
    // Starting from 99 shows that a failing call really writes -1 to both outputs.
    int pop = 99, entry = 99;
    EXPECT_EQ(c.ret, ConvertNum(static_cast<int>(c.c.size()), c.c, c.g, pop, entry)) << c.g;
    EXPECT_EQ(c.pop, pop) << c.g;
    EXPECT_EQ(c.entry, entry) << c.g;
  }
}

TEST(GlobalPool, MatchesAnArrayWithGapClosingRemoval) {
  // One partial word, exactly two words, and many words with empty
  // populations and a partial last word.
  const std::vector<std::vector<int>> shapes = {{7, 0, 12, 1, 30}, {64, 64}, {300, 0, 1, 2, 500, 200, 9}};
  qvl::RandomGenerator rng;
  rng.Seed(3);
  // The totals are 50, 128 and 1012; the last is 15 words of 64 bits and 52 bits over.
  for (const std::vector<int>& c : shapes) {
    GlobalPool pool;
    pool.Prepare(c);
    int total = 0;
    for (int n : c) total += n;
    ASSERT_EQ(total, pool.Total());
    for (int g = 0; g < total; ++g) {
      int p, e;
      ConvertNum(static_cast<int>(c.size()), c, g, p, e);
      ASSERT_EQ(p, pool.PopOf(g));
      ASSERT_EQ(e, pool.EntryOf(g));
    }
    // The second round starts from a pool that was drawn empty, so Fill has to restore every
    // index.
    for (int round = 0; round < 2; ++round) {
      pool.Fill();
      std::vector<int> array(static_cast<std::size_t>(total));
      for (int i = 0; i < total; ++i) array[static_cast<std::size_t>(i)] = i;
      while (!array.empty()) {
        // All remaining positions are compared after each removal, because taking position j
        // shifts every later one down by one, as the erase below does in the array.
        for (int j = 0; j < static_cast<int>(array.size()); ++j)
          ASSERT_EQ(array[static_cast<std::size_t>(j)], pool.At(j)) << j;
        int j = static_cast<int>(rng.Next() * static_cast<float>(array.size()));
        ASSERT_EQ(array[static_cast<std::size_t>(j)], pool.Take(j));
        array.erase(array.begin() + j);
        ASSERT_EQ(static_cast<int>(array.size()), pool.Remaining());
      }
    }
  }
}

// The redistribution written out plainly: an array pool whose gaps are
// closed by moving the tail, positions found with ConvertNum.
void PlainMakeMix(int nPops, Table& srcEntry, Table& srcPop, const std::vector<int>& c, int total, int genotypes,
                  qvl::RandomGenerator& random) {
  // Genotype mode moves two neighbouring chromosomes as one unit, which keeps an individual whole.
  const int unit = genotypes ? 2 : 1;
  std::vector<int> pool(static_cast<std::size_t>(total));
  for (int i = 0; i < total; ++i) pool[static_cast<std::size_t>(i)] = i;
  int n = total;
  // The last unit is placed without a draw. A total of 22 therefore takes 21 draws for single
  // chromosomes and 10 for whole individuals.
  while (n > unit) {
    int j = static_cast<int>(qvl::Scaled(random, static_cast<float>(n)));
    int sp, se, dp, de;
    ConvertNum(nPops, c, pool[static_cast<std::size_t>(j)], sp, se);
    // Destinations are filled from the last global slot downwards, while the source is whatever
    // the pool holds at the drawn position.
    ConvertNum(nPops, c, n - 1, dp, de);
    // The destination is population p, entry e; the source is population q, entry s.
    auto set = [&](int p, int e, int q, int s) {
      srcEntry[static_cast<std::size_t>(p)][static_cast<std::size_t>(e)] = s;
      srcPop[static_cast<std::size_t>(p)][static_cast<std::size_t>(e)] = q;
    };
    // In genotype mode an odd j hits the second chromosome of an individual and an even j the
    // first; either way both move in their order. With sizes 6, 4, 0, 10, 2 and n = 22, a draw of
    // j = 5 sends entries 4 and 5 of population 0 to entries 0 and 1 of population 4.
    if (unit == 1) {
      set(dp, de, sp, se);
    } else if (j % 2 == 1) {
      set(dp, de, sp, se);
      set(dp, de - 1, sp, se - 1);
      // The erase below has to start at the first chromosome of the pair, or it would remove half
      // of the next individual.
      --j;
    } else {
      set(dp, de, sp, se + 1);
      set(dp, de - 1, sp, se);
    }
    // Removing whole units and keeping the rest in order leaves individuals starting at even
    // positions, which the parity test on j relies on.
    pool.erase(pool.begin() + j, pool.begin() + j + unit);
    n -= unit;
  }
  // What is left in the pool goes to the first slots in its order, without using a random number.
  for (int k = 0; k < n; ++k) {
    int sp, se, dp, de;
    ConvertNum(nPops, c, pool[static_cast<std::size_t>(k)], sp, se);
    ConvertNum(nPops, c, k, dp, de);
    srcEntry[static_cast<std::size_t>(dp)][static_cast<std::size_t>(de)] = se;
    srcPop[static_cast<std::size_t>(dp)][static_cast<std::size_t>(de)] = sp;
  }
}

// Entries start at -1, which is no valid population or entry, so a slot that a reassignment leaves
// out fails the range checks.
Table EmptyTable(const std::vector<int>& c) {
  Table t;
  for (int n : c) t.push_back(std::vector<int>(static_cast<std::size_t>(n), -1));
  return t;
}

// Same seed, same draws, same reassignment as the plain form; and the
// reassignment is a bijection that keeps individuals whole in genotype mode.
TEST(MakeMixGlobal, SameDrawsAsThePlainFormAndAValidReassignment) {
  // The sizes are even, so individuals fill whole pairs of slots, and the empty population must be
  // passed over both as source and as destination.
  const std::vector<int> c = {6, 4, 0, 10, 2};
  const int total = 22;
  for (int genotypes : {0, 1}) {
    GlobalPool pool;
    pool.Prepare(c);
    for (int round = 0; round < 20; ++round) {
      Table e1 = EmptyTable(c), p1 = EmptyTable(c), e2 = EmptyTable(c), p2 = EmptyTable(c);
      qvl::RandomGenerator random;
      random.Seed(100 + round);
      ASSERT_EQ(0, MakeMixGlobal(5, e1, p1, c, total, pool, genotypes, random));
      // The number that follows the reassignment depends on how many were used before it, so
      // comparing it with the plain form's compares the draw counts.
      const float next1 = random.Next();
      random.Seed(100 + round);
      PlainMakeMix(5, e2, p2, c, total, genotypes, random);
      const float next2 = random.Next();
      ASSERT_EQ(e2, e1);
      ASSERT_EQ(p2, p1);
      ASSERT_EQ(next2, next1);  // the same number of draws
      // With all sources in range, as many distinct ones as there are slots means that none was
      // used twice or left out.
      std::set<std::pair<int, int>> sources;
      for (std::size_t p = 0; p < c.size(); ++p) {
        for (int s = 0; s < c[p]; ++s) {
          int q = p1[p][static_cast<std::size_t>(s)], e = e1[p][static_cast<std::size_t>(s)];
          ASSERT_TRUE(q >= 0 && q < 5 && e >= 0 && e < c[static_cast<std::size_t>(q)]);
          sources.insert({q, e});
          // Odd slots are the second chromosome of a destination individual, so the slot before
          // must hold the other chromosome of the same source.
          if (genotypes && s % 2 == 1) {
            // Destination individual s/2 holds one source individual, in order.
            EXPECT_EQ(q, p1[p][static_cast<std::size_t>(s - 1)]);
            EXPECT_EQ(e - 1, e1[p][static_cast<std::size_t>(s - 1)]);
            EXPECT_EQ(1, e % 2);
          }
        }
      }
      EXPECT_EQ(static_cast<std::size_t>(total), sources.size());  // every source exactly once
    }
  }
}

// Every individual carries an allele unique to it; at locus L2 it is the
// L1 allele + 1000, so a shared reassignment shows as L2 = L1 + 1000 in
// every permuted population counter.
std::unique_ptr<Datensatz> UniqueAlleles() {
  std::vector<Pop> pops;
  // The counter runs on across populations: P1 has 100 to 105 at L1 and P2 starts at 106/107. The
  // 14 individuals use 100 to 127, which leaves the L2 sizes from 1100 on clear of them.
  int next = 100;
  const int sizes[] = {3, 2, 5, 4};
  for (int p = 0; p < 4; ++p) {
    Pop pop{"P" + std::to_string(p + 1), {}};
    for (int i = 0; i < sizes[p]; ++i, next += 2) {
      std::string a = std::to_string(next), b = std::to_string(next + 1);
      std::string a2 = std::to_string(next + 1000), b2 = std::to_string(next + 1001);
      pop.inds.push_back(Ind{a + "/" + b + " " + a2 + "/" + b2});
    }
    pops.push_back(pop);
  }
  return BuildData({"L1", "L2"}, pops);
}

// Lists a size once per counted copy, so two counters can be compared by content whatever the
// order of their alleles.
std::multiset<int> SizesOf(const AllelCount& counter) {
  std::multiset<int> sizes;
  for (int i = 0; i < counter.numAlleles; ++i)
    for (int k = 0; k < counter.alleles[static_cast<std::size_t>(i)].count; ++k)
      sizes.insert(counter.alleles[static_cast<std::size_t>(i)].size);
  return sizes;
}

TEST(CountMixGlobal, SizesKeptAndLinkedLociShareOneReassignment) {
  auto data = UniqueAlleles();
  std::vector<int> c;
  for (int p = 1; p <= 4; ++p) c.push_back(data->GetAnzDatenChromosome(p));
  // Two chromosomes for each of the 3, 2, 5 and 4 individuals.
  ASSERT_EQ((std::vector<int>{6, 4, 10, 8}), c);
  const int total = 28;
  for (int linked : {1, 0}) {
    for (int genotypes : {0, 1}) {
      // Row 0 is the pooled sample and rows 1 to 4 the populations.
      CounterTable mix(5);
      for (CounterRow& row : mix) row.resize(2);
      Table srcEntry = EmptyTable(c), srcPop = EmptyTable(c);
      GlobalPool pool;
      pool.Prepare(c);
      qvl::RandomGenerator random;
      random.Seed(5);
      // Both flags gather evidence over ten rounds, since a single reassignment could keep the
      // loci alike or the individuals whole by chance. The fixed seed makes the outcome
      // repeatable.
      bool allShared = true, anyIndividualSplit = false;
      for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(0, CountMixGlobal(*data, mix, srcEntry, srcPop, c, total, pool, linked, genotypes, random));
        for (int l = 0; l < 2; ++l) {
          EXPECT_EQ(total, mix[0][static_cast<std::size_t>(l)].numCopies);
          for (int k = 1; k <= 4; ++k) {
            const AllelCount& counter = mix[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)];
            // No allele is missing in this data, so a population's counter holds exactly as many
            // copies and positions as the population has slots.
            EXPECT_EQ(c[static_cast<std::size_t>(k - 1)], counter.numCopies);
            EXPECT_EQ(c[static_cast<std::size_t>(k - 1)], counter.numPositions);
          }
        }
        for (int k = 1; k <= 4; ++k) {
          std::multiset<int> l1 = SizesOf(mix[static_cast<std::size_t>(k)][0]);
          std::multiset<int> shifted;
          for (int s : l1) shifted.insert(s + 1000);
          if (shifted != SizesOf(mix[static_cast<std::size_t>(k)][1])) allShared = false;
          // Individual i carries the sizes 2i+100 and 2i+101 at L1: an even
          // size without its partner shows a split individual.
          for (int size : l1)
            if (size % 2 == 0 && l1.count(size + 1) == 0) anyIndividualSplit = true;
        }
      }
      EXPECT_EQ(linked == 1, allShared) << "linked " << linked << " genotypes " << genotypes;
      // Individuals stay whole within a locus whether or not the loci share a reassignment, so
      // this expectation does not depend on linked.
      EXPECT_EQ(genotypes == 0, anyIndividualSplit) << "linked " << linked << " genotypes " << genotypes;
    }
  }
}

// ---- the test run ----

// Two populations of 10 individuals fixed for different alleles at L1 and
// sharing both alleles at L2: observed Gst = 1 is reached by no permutation,
// observed Fst is undefined (b = c = 0) and so reached by every defined one.
std::unique_ptr<Datensatz> FixedPair() {
  std::vector<Ind> a, b;
  // At L2 population A carries 15 copies of 120 and 5 of 122, and B the reverse. The two differ
  // there without being fixed.
  for (int i = 0; i < 10; ++i) {
    a.push_back(Ind{std::string("100/100 ") + (i % 2 ? "120/122" : "120/120")});
    b.push_back(Ind{std::string("102/102 ") + (i % 2 ? "122/122" : "120/122")});
  }
  return BuildData({"L1", "L2"}, {{"A", a}, {"B", b}});
}

TEST(GlobalPermutation, PValueRules) {
  Session s(FixedPair());
  AnalyseDataObj& o = s.obj();
  o.Settings.FstFlags = FF_H_OBS;
  o.PermutationCount = 100;
  o.Draws().seed.SetFixedSeed(17);
  CMatrix perLocus;
  // Of the five rows the tests here read row 0 for Fst, row 3 for Gst and row 4 for the second Gst
  // value. The p-value matrix holds the same three in rows 0, 1 and 2.
  perLocus.Create(5, 2);
  double fst, fit, fis, gst, gstP;
  FST_GLOBAL_WC84(o, fst, fit, fis, gst, gstP, &perLocus, o.PopCounts, 2, 2);
  // These two preconditions carry the p-value checks below: an undefined observed Fst and the
  // largest possible Gst at L1.
  ASSERT_EQ(-32767.0, perLocus.Cell(0, 0));
  ASSERT_EQ(1.0, perLocus.Cell(3, 0));
  CMatrix p;
  p.Create(3, 2);
  double pFst, pGst, pGstP;
  ASSERT_EQ(0, FST_GLOBAL_P_WC84(o, fst, gst, gstP, perLocus, pFst, pGst, pGstP, p));
  EXPECT_EQ(0.01, p.Cell(1, 0));  // Gst at L1 never reached: 1/N, not 0
  EXPECT_EQ(0.01, p.Cell(2, 0));
  // The undefined value -32767 lies below any defined statistic, so a comparison by "at least the
  // observed" succeeds each time and the ratio is 1.
  EXPECT_EQ(1.0, p.Cell(0, 0));  // undefined observed Fst: every defined value counts
  for (double v : {pFst, pGst, pGstP, p.Cell(0, 1), p.Cell(1, 1), p.Cell(2, 1)}) {
    EXPECT_GT(v, 0.0);
    EXPECT_LE(v, 1.0);
  }
}

TEST(GlobalPermutation, NoPermutationsLeavePValuesUndefined) {
  Session s(FixedPair());
  AnalyseDataObj& o = s.obj();
  o.PermutationCount = 0;
  CMatrix perLocus, p;
  perLocus.Create(5, 2);
  p.Create(3, 2);
  // Starting at 0 shows that the undefined value was written by the call and not left over.
  double f = 0, g = 0, gp = 0, pf = 0, pg = 0, pgp = 0;
  FST_GLOBAL_P_WC84(o, f, g, gp, perLocus, pf, pg, pgp, p);
  for (double v : {pf, pg, pgp, p.Cell(0, 0), p.Cell(1, 1), p.Cell(2, 1)}) EXPECT_EQ(-32767.0, v);
}

// The generator is seeded once at the start: after N permutations of the
// unlinked single-chromosome test it has made N x loci x (T - 1) draws.
TEST(GlobalPermutation, SeededOnceAndTheSequenceRunsOn) {
  Session s(FixedPair());
  AnalyseDataObj& o = s.obj();
  o.Settings.FstFlags = FF_H_OBS;
  // The flags ask for neither linked loci nor whole genotypes, so each locus gets its own
  // reassignment of the 40 chromosomes with 39 draws: 1001 x 2 x 39 = 78078 in total.
  o.PermutationCount = 1001;
  CMatrix perLocus, p;
  perLocus.Create(5, 2);
  p.Create(3, 2);
  double f, fit, fis, g, gp, pf, pg, pgp;
  FST_GLOBAL_WC84(o, f, fit, fis, g, gp, &perLocus, o.PopCounts, 2, 2);
  o.Draws().seed.SetFixedSeed(4242);
  FST_GLOBAL_P_WC84(o, f, g, gp, perLocus, pf, pg, pgp, p);
  // Reads on from the run's own generator. It matches the replay only if the run seeded once and
  // used exactly the expected count of numbers.
  const float after = o.Draws().random.Next();
  qvl::RandomGenerator replay;
  replay.Seed(4242);
  for (long i = 0; i < 1001L * 2 * 39; ++i) replay.Next();
  EXPECT_EQ(replay.Next(), after);
}

TEST(GlobalPermutation, FixedSeedReproducesTheFile) {
  std::string first;
  for (int run = 0; run < 2; ++run) {
    // Each run has a new session and folder, so the seed is what the two files have in common.
    Session s(FixedPair(), 1, "fixed.dat");
    AnalyseDataObj& o = s.obj();
    o.Settings.FstFlags = FF_H_OBS | FF_GLOBAL | FF_RESAMPLE_GENOTYPES;
    o.PermutationCount = 50;
    o.Draws().seed.SetFixedSeed(99);
    FST_ALLGGLOBAL(o, qvl::Folder(s.path()));
    std::string file = s.Read("GlobFst.xls");
    EXPECT_NE(std::string::npos, file.find("Number of permutations is: 50\n\n\tValues\tp-Values\n"));
    EXPECT_NE(std::string::npos, file.find("L1\tGst:\t1.000000\t0.020000\n"));  // never reached: 1/50
    EXPECT_NE(std::string::npos, file.find("\t\tValues\tp-Values\nLocus: L1\n"));
    if (run == 0)
      first = file;
    else
      EXPECT_EQ(first, file);
  }
}

}  // namespace

namespace {

// Alleles are compared in their stored order, and capacity and the pending allele count too, not
// just the totals. A failed ASSERT leaves this helper but not the calling test.
void ExpectSameCounter(const AllelCount& want, const AllelCount& got, const std::string& where) {
  ASSERT_EQ(want.numAlleles, got.numAlleles) << where;
  for (int i = 0; i < want.numAlleles; ++i) {
    ASSERT_EQ(want.alleles[static_cast<std::size_t>(i)].size, got.alleles[static_cast<std::size_t>(i)].size) << where;
    ASSERT_EQ(want.alleles[static_cast<std::size_t>(i)].count, got.alleles[static_cast<std::size_t>(i)].count) << where;
  }
  ASSERT_EQ(want.capacity(), got.capacity()) << where;
  ASSERT_EQ(want.numCopies, got.numCopies) << where;
  ASSERT_EQ(want.weight, got.weight) << where;
  ASSERT_EQ(want.numHetero, got.numHetero) << where;
  ASSERT_EQ(want.numPositions, got.numPositions) << where;
  ASSERT_EQ(want.pendingAllele, got.pendingAllele) << where;
  ASSERT_EQ(want.minAllele, got.minAllele) << where;
  ASSERT_EQ(want.maxAllele, got.maxAllele) << where;
}

// Genotype "a/b" of individual i of population p at a locus with more
// than 40 sizes, some alleles missing.
std::string ManySizes(int p, int i) {
  // For p = 0, individual 4 gives "128/-" and individual 6 gives "-/118". Below 33 individuals the
  // two gaps do not meet, so every genotype keeps at least one allele.
  const int a = 100 + (i * 7 + p) % 50, b = 100 + (i * 3 + 2 * p) % 45;
  return (i % 11 == 6 ? "-" : std::to_string(a)) + "/" + (i % 9 == 4 ? "-" : std::to_string(b));
}

// Counting through the prepared allele codes leaves every permuted counter
// exactly as counting allele by allele does, for the same draws: on real
// data with missing genotypes, and on data with haploid-marked individuals,
// half-typed individuals and more than 40 sizes at a locus.
TEST(CountMixGlobal, CodedCountingEqualsCountingAlleleByAllele) {
  int columnFormat = 0;
  std::vector<std::unique_ptr<Datensatz>> sets;
  sets.push_back(fstbtest::LoadDataFile(qvltest::ExamplePath("swallowtails.dat"), columnFormat));
  std::vector<Pop> pops(3);
  for (int p = 0; p < 3; ++p) {
    pops[static_cast<std::size_t>(p)].name = "P" + std::to_string(p);
    for (int i = 0; i < 30; ++i)
      pops[static_cast<std::size_t>(p)].inds.push_back(
          Ind{ManySizes(p, i) + " " + std::to_string(200 + i % 3) + "/" + std::to_string(201 + i % 2), i % 4 == 1});
  }
  sets.push_back(BuildData({"L1", "L2"}, pops));
  for (const auto& data : sets) {
    std::vector<int> c;
    for (int p = 1; p <= data->GetPopAnzahl(); ++p) c.push_back(data->GetAnzDatenChromosome(p));
    int total = 0;
    for (int n : c) total += n;
    // Mode 0 moves single chromosomes with a reassignment per locus, mode 1 whole individuals per
    // locus, and mode 2 whole individuals with one reassignment for all loci.
    for (int mode = 0; mode < 3; ++mode) {
      const int linked = mode == 2, genotypes = mode >= 1;
      auto table = [&] {
        CounterTable mix(c.size() + 1);
        for (CounterRow& row : mix) row.resize(static_cast<std::size_t>(data->GetLociAnzahl()));
        return mix;
      };
      CounterTable plain = table(), coded = table();
      Table e1 = EmptyTable(c), p1 = EmptyTable(c), e2 = EmptyTable(c), p2 = EmptyTable(c);
      GlobalPool plainPool, codedPool;
      plainPool.Prepare(c);
      codedPool.Prepare(c);
      // This step is the one difference between the two pools; the calls to CountMixGlobal are
      // otherwise alike.
      codedPool.PrepareAlleles(*data);
      // Without prepared codes both sides could count allele by allele, and the comparison would
      // prove nothing.
      ASSERT_TRUE(codedPool.HasAlleles(data->GetLociAnzahl()));
      // The counters are reused from round to round, so counts left over from an earlier
      // reassignment would show up as a difference.
      for (int round = 0; round < 3; ++round) {
        qvl::RandomGenerator random;
        random.Seed(31 + round);
        CountMixGlobal(*data, plain, e1, p1, c, total, plainPool, linked, genotypes, random);
        random.Seed(31 + round);
        CountMixGlobal(*data, coded, e2, p2, c, total, codedPool, linked, genotypes, random);
        for (std::size_t k = 0; k < plain.size(); ++k)
          for (std::size_t l = 0; l < plain[k].size(); ++l)
            ExpectSameCounter(
                plain[k][l], coded[k][l],
                "row " + std::to_string(k) + " locus " + std::to_string(l) + " mode " + std::to_string(mode));
      }
    }
  }
}

}  // namespace

namespace {

// The global test (the linked one on worker threads): for 1, 2, 7 and 16
// threads its p-values over loci and per locus are those of a plain serial
// loop of reassignment, counting into allele counters and estimator, with
// the same draws, in all four drawing modes.
TEST(GlobalPermutation, TestOnThreadsEqualsTheSerialLoop) {
  AnalyseDataObj o;
  pairtest::LoadDat(pairtest::ExampleData("nancycats.dat"), o);
  const int nLoci = o.LociCount;
  const int nPops = o.PopulationCount;
  const double undef = o.UndefinedValue;
  for (std::uint32_t mode : {FF_LOCI_LINKED | FF_RESAMPLE_GENOTYPES, FF_LOCI_LINKED, FF_RESAMPLE_GENOTYPES, 0u}) {
    SCOPED_TRACE(testing::Message() << "flags " << std::hex << mode);
    o.Settings.FstFlags = FF_H_OBS | FF_GLOBAL | mode;
    o.PermutationCount = 37;
    CMatrix perLocus;
    perLocus.Create(5, nLoci);
    double fst, fit, fis, gst, gstP;
    FST_GLOBAL_WC84(o, fst, fit, fis, gst, gstP, &perLocus, o.PopCounts, nLoci, nPops);

    // The serial loop.
    std::vector<int> c;
    int total = 0;
    Table srcEntry, srcPop;
    for (int q = 0; q < nPops; ++q) {
      c.push_back(o.DataSet->GetAnzDatenChromosome(q + 1));
      total += c.back();
      srcEntry.emplace_back(static_cast<std::size_t>(c.back()), 0);
      srcPop.emplace_back(static_cast<std::size_t>(c.back()), 0);
    }
    CounterTable mix(static_cast<std::size_t>(nPops) + 1);
    for (CounterRow& row : mix) row.resize(static_cast<std::size_t>(nLoci));
    GlobalPool pool;
    pool.Prepare(c);
    pool.PrepareAlleles(*o.DataSet);
    CMatrix permuted;
    permuted.Create(5, nLoci);
    // Cells 0 and 1 belong to Fst and Gst over all loci, and locus l uses the three from 2 + 3l.
    // With three loci that makes 11 cells, locus 2 using 8, 9 and 10. The extra cell at the end of
    // exceeded counts the second Gst value over loci.
    std::vector<double> defined(3 * static_cast<std::size_t>(nLoci) + 2, 0.0);
    std::vector<double> exceeded(defined.size() + 1, 0.0);
    qvl::RandomGenerator random;
    random.Seed(31);
    for (int r = 0; r < o.PermutationCount; ++r) {
      CountMixGlobal(*o.DataSet, mix, srcEntry, srcPop, c, total, pool, (mode & FF_LOCI_LINKED) ? 1 : 0,
                     (mode & FF_RESAMPLE_GENOTYPES) ? 1 : 0, random);
      double pf, pfit, pfis, pg, pgp;
      FST_GLOBAL_WC84(o, pf, pfit, pfis, pg, pgp, &permuted, mix, nLoci, nPops);
      // An undefined permuted value counts neither as defined nor as exceeding, so it leaves the
      // denominator too. A tie with the observed value counts as reached.
      auto tally = [&](std::size_t at, double v, double observed) {
        if (v == undef) return;
        defined[at] += 1.0;
        if (v >= observed) exceeded[at] += 1.0;
      };
      tally(0, pf, fst);
      tally(1, pg, gst);
      // The second Gst value has no count of defined permutations of its own: it is tallied when
      // Gst is defined and later divided by Gst's count.
      if (pg != undef && pgp >= gstP) exceeded[defined.size()] += 1.0;
      for (int l = 0; l < nLoci; ++l) {
        const std::size_t at = 2 + 3 * static_cast<std::size_t>(l);
        tally(at, permuted.Cell(0, l), perLocus.Cell(0, l));
        tally(at + 1, permuted.Cell(3, l), perLocus.Cell(3, l));
        if (permuted.Cell(3, l) != undef && permuted.Cell(4, l) >= perLocus.Cell(4, l)) exceeded[at + 2] += 1.0;
      }
    }
    // With 37 defined permutations, 5 that reach the observed value give 5/37 and none gives 1/37,
    // so a p-value is not 0. Without a defined permutation it is undefined.
    auto pValue = [&](double e, double d) { return d <= 0.0 ? undef : (e > 0.0 ? e / d : 1.0 / d); };

    // 37 permutations cannot be split evenly over 2, 7 or 16 threads, so unequal shares are
    // covered as well.
    for (int threads : {1, 2, 7, 16}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      o.Settings.Threads = threads;
      CMatrix p;
      p.Create(3, nLoci);
      double pFst, pGst, pGstP;
      // Set again for every thread count, with the seed of the serial loop, so that each run
      // repeats the same draws.
      o.Draws().seed.SetFixedSeed(31);
      ASSERT_EQ(0, FST_GLOBAL_P_WC84(o, fst, gst, gstP, perLocus, pFst, pGst, pGstP, p));
      o.Draws().seed.ClearFixedSeed();
      EXPECT_EQ(pFst, pValue(exceeded[0], defined[0]));
      EXPECT_EQ(pGst, pValue(exceeded[1], defined[1]));
      EXPECT_EQ(pGstP, pValue(exceeded[defined.size()], defined[1]));
      for (int l = 0; l < nLoci; ++l) {
        const std::size_t at = 2 + 3 * static_cast<std::size_t>(l);
        EXPECT_EQ(p.Cell(0, l), pValue(exceeded[at], defined[at])) << "locus " << l;
        EXPECT_EQ(p.Cell(1, l), pValue(exceeded[at + 1], defined[at + 1])) << "locus " << l;
        EXPECT_EQ(p.Cell(2, l), pValue(exceeded[at + 2], defined[at + 1])) << "locus " << l;
      }
    }
  }
}

}  // namespace

namespace {

void ExpectSameSums(const GlobalSums& want, const GlobalSums& got, const std::string& where) {
  // The dimensions are checked first because the loops below index both objects by the sizes of
  // want.
  ASSERT_EQ(want.pops, got.pops) << where;
  ASSERT_EQ(want.loci, got.loci) << where;
  for (int l = 0; l < want.loci; ++l) {
    const GlobalPooled& a = want.pooled[static_cast<std::size_t>(l)];
    const GlobalPooled& b = got.pooled[static_cast<std::size_t>(l)];
    ASSERT_EQ(a.alleles, b.alleles) << where << " pooled locus " << l;
    ASSERT_EQ(a.copies, b.copies) << where << " pooled locus " << l;
    ASSERT_EQ(a.squares, b.squares) << where << " pooled locus " << l;
    for (int k = 0; k < want.pops; ++k) {
      const GlobalSample& x = want.At(k, l);
      const GlobalSample& y = got.At(k, l);
      const std::string at = where + " population " + std::to_string(k) + " locus " + std::to_string(l);
      ASSERT_EQ(x.copies, y.copies) << at;
      ASSERT_EQ(x.weight, y.weight) << at;
      ASSERT_EQ(x.hetero, y.hetero) << at;
      ASSERT_EQ(x.positions, y.positions) << at;
      ASSERT_EQ(x.squares, y.squares) << at;
      ASSERT_EQ(x.spread, y.spread) << at;
    }
  }
}

// The sources of a reassignment in destination order, as the counter reads them.
std::vector<int> Sources(const GlobalPool& pool, const Table& srcEntry, const Table& srcPop) {
  std::vector<int> c, out(static_cast<std::size_t>(pool.Total()));
  // The population sizes are taken from the row lengths, so the rows of srcEntry together must
  // have as many slots as the pool's total.
  for (const std::vector<int>& entries : srcEntry) c.push_back(static_cast<int>(entries.size()));
  SourcePositions(pool, srcEntry, srcPop, c, out.data());
  return out;
}

// Counting a reassignment straight into the estimator's sums gives exactly
// the sums of the permuted allele counters, for the same draws: whole
// individuals, single chromosomes, and one locus at a time. The data: real
// data with missing genotypes; haploid-marked, half-typed and untyped
// individuals with more than 40 sizes at a locus, a population without any
// typed copy at a locus, and populations with an odd number of
// chromosomes; sizes spread too widely for a dense table.
TEST(GlobalSumCounter, CountsAsThePermutedCountersDo) {
  int columnFormat = 0;
  std::vector<std::unique_ptr<Datensatz>> sets;
  sets.push_back(fstbtest::LoadDataFile(qvltest::ExamplePath("swallowtails.dat"), columnFormat));
  std::vector<Pop> pops(4);
  for (int p = 0; p < 4; ++p) {
    pops[static_cast<std::size_t>(p)].name = "P" + std::to_string(p);
    // The populations have 30, 31, 32 and 33 individuals, so no two share a size.
    for (int i = 0; i < 30 + p; ++i) {
      // L2: widely spread sizes; L3: population P1 untyped.
      std::string third = p == 1 ? "-/-" : std::to_string(300 + i % 4) + "/" + std::to_string(301 + i % 3);
      pops[static_cast<std::size_t>(p)].inds.push_back(Ind{ManySizes(p, i) + " " +
                                                               std::to_string(200 + (i % 3) * 400000) + "/" +
                                                               std::to_string(201 + (i % 2) * 900000) + " " + third,
                                                           i % 4 == 1});
    }
  }
  sets.push_back(BuildData({"L1", "L2", "L3"}, pops));
  // Single chromosomes: P2 holds an odd number of them.
  std::vector<Pop> odd = pops;
  // One allele per locus in place of a genotype gives this individual a single chromosome, which
  // brings P2 from 64 down to 63.
  odd[2].inds.back().genotypes = "108 200 300";
  sets.push_back(BuildData({"L1", "L2", "L3"}, odd));
  for (const auto& data : sets) {
    const int loci = data->GetLociAnzahl();
    std::vector<int> c;
    for (int p = 1; p <= data->GetPopAnzahl(); ++p) c.push_back(data->GetAnzDatenChromosome(p));
    int total = 0;
    for (int n : c) total += n;
    const int nPops = static_cast<int>(c.size());
    if (data.get() == sets.back().get()) {
      ASSERT_EQ(2 * 32 - 1, c[2]);  // the single chromosome is there
    }
    for (int mode = 0; mode < 4; ++mode) {
      // The four modes cover every combination; mode 3, for example, is linked with whole
      // genotypes.
      const int linked = mode % 2, genotypes = mode / 2;
      SCOPED_TRACE(testing::Message() << "linked " << linked << " genotypes " << genotypes);
      CounterTable mix(c.size() + 1);
      for (CounterRow& row : mix) row.resize(static_cast<std::size_t>(loci));
      Table srcEntry = EmptyTable(c), srcPop = EmptyTable(c);
      GlobalPool pool;
      pool.Prepare(c);
      pool.PrepareAlleles(*data);
      GlobalSumCounter counter;
      counter.Prepare(*data, pool, loci, linked != 0);
      ASSERT_EQ(loci, counter.Loci());
      GlobalSums want, got;
      counter.StartSums(got);
      GlobalSumCounter::Scratch scratch;
      counter.StartScratch(scratch);
      qvl::RandomGenerator random;
      // One seeding is enough here: each reassignment is drawn once and then counted in both ways
      // from the same source tables.
      random.Seed(43);
      for (int round = 0; round < 4; ++round) {
        if (linked) {
          ASSERT_EQ(0, CountMixGlobal(*data, mix, srcEntry, srcPop, c, total, pool, 1, genotypes, random));
          // CountMixGlobal leaves the reassignment it drew in srcEntry and srcPop, and the sums
          // are counted from those, so this call has to follow it.
          counter.CountAll(Sources(pool, srcEntry, srcPop).data(), got, scratch);
        } else {
          for (int l = 0; l < loci; ++l) {
            // Each locus overwrites the source tables, so both ways of counting have to finish
            // locus l before the next draw.
            MakeMixGlobal(nPops, srcEntry, srcPop, c, total, pool, genotypes, random);
            CountMixLocus(*data, mix, l, srcEntry, srcPop, c, pool, false, pool.popRows, pool.pooledRows);
            counter.CountLocus(pool, l, Sources(pool, srcEntry, srcPop).data(), got, scratch);
          }
        }
        // Converted after all loci are counted, since the sums cover the whole table. The sums and
        // scratch space are used again in the next round, which would reveal leftovers.
        SumsFromCounters(mix, loci, nPops, want);
        ExpectSameSums(want, got, "round " + std::to_string(round));
      }
    }
  }
}

}  // namespace
