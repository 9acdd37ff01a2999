/*
 * Feeds small hand-made samples to AllelCount and compares its public fields with exact numbers.
 * Alleles enter singly and two consecutive AddAllel calls form one individual, so most tests go
 * through Count. StartRD then opens a second tally over the same rows, which AddHaploidSet fills
 * with at most one allele per pair, so it has to come after the counting. In the input -1 means a
 * missing allele; in many fields it means that nothing has been counted yet.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "capture.h"
#include "model/lociclass.h"
#include "numeric/randsci.h"

namespace {

// Counts individuals given as (first, second) pairs with one haploid flag.
void Count(AllelCount& c, const std::vector<std::pair<int, int>>& individuals, int flag = 0) {
  // Both alleles go in back to back because pairing depends on call order. A missing allele is
  // passed as -1 too, otherwise the next individual's first allele would complete this pair.
  for (const auto& ind : individuals) {
    c.AddAllel(ind.first, flag);
    c.AddAllel(ind.second, flag);
  }
}

TEST(AllelCount, IsMoveOnly) {
  static_assert(!std::is_copy_constructible<AllelCount>::value, "counters are never copied");
  static_assert(!std::is_copy_assignable<AllelCount>::value, "counters are never copied");
  static_assert(std::is_nothrow_move_constructible<AllelCount>::value,
                "vectors of counters must move, not copy, when they grow");
}

TEST(AllelCount, NewCounterIsEmpty) {
  AllelCount c;
  EXPECT_EQ(c.capacity(), 40);
  EXPECT_EQ(c.numAlleles, 0);
  // The first typed allele has to replace this -1 by 1, not add to it and give 0.
  EXPECT_EQ(c.numCopies, -1);
  EXPECT_EQ(c.weight, -1);
  EXPECT_EQ(c.pendingAllele, -1);
  EXPECT_EQ(c.minAllele, -1);
  EXPECT_EQ(c.maxAllele, -1);
  EXPECT_TRUE(c.rdCounts.empty());
  EXPECT_EQ(c.rdSumHet, -1.0);
  EXPECT_EQ(c.GetFrequenz(0), -1.0L);
  // Emptiness wins over a bad index: -1 gives -1.0 here but -3.0 once something has been counted.
  EXPECT_EQ(c.GetFrequenz(-1), -1.0L);
  EXPECT_FALSE(c.isHaploid());
  EXPECT_EQ(c.GetAllelNummer(100), 0);
  // The zero-filled spare rows must not answer for size 0.
  EXPECT_EQ(c.GetAllelNummer(0), 0);
}

TEST(AllelCount, CountsTwoOrdinaryIndividuals) {
  AllelCount c;
  Count(c, {{100, 102}, {100, 100}});
  ASSERT_EQ(c.numAlleles, 2);
  EXPECT_EQ(c.alleles[0].size, 100);
  EXPECT_EQ(c.alleles[0].count, 3);
  EXPECT_EQ(c.alleles[1].size, 102);
  EXPECT_EQ(c.alleles[1].count, 1);
  EXPECT_EQ(c.numCopies, 4);
  // An ordinary copy weighs 2 and a haploid-flagged copy 1, so these four copies give 8, and 4 in
  // the next test.
  EXPECT_EQ(c.weight, 8);
  EXPECT_EQ(c.numHetero, 1);
  EXPECT_EQ(c.numPositions, 4);
  EXPECT_EQ(c.minAllele, 100);
  EXPECT_EQ(c.maxAllele, 102);
  EXPECT_FALSE(c.isHaploid());
  EXPECT_EQ(c.GetFrequenz(0), 0.75L);
  EXPECT_EQ(c.GetFrequenz(1), 0.25L);
  // Row indices are zero-based, with -3.0 below the range and -2.0 above it. GetAllelNummer is
  // one-based, which leaves 0 free for "no such size".
  EXPECT_EQ(c.GetFrequenz(-1), -3.0L);
  EXPECT_EQ(c.GetFrequenz(2), -2.0L);
  EXPECT_EQ(c.GetAllelNummer(102), 2);
}

TEST(AllelCount, HaploidFlagHalvesTheWeight) {
  AllelCount c;
  Count(c, {{100, 102}, {100, 100}}, 1);
  EXPECT_EQ(c.numCopies, 4);
  EXPECT_EQ(c.weight, 4);
  EXPECT_TRUE(c.isHaploid());
}

// An individual with at least one typed allele adds 2 to numPositions, a fully missing one adds
// nothing. A heterozygote needs two typed, different sizes. The positions therefore run 0, 2, 4, 6
// while numCopies ends at 4: 104, 106, 104 and 106.
TEST(AllelCount, MissingAllelesAndPairing) {
  AllelCount c;
  Count(c, {{-1, -1}});
  EXPECT_EQ(c.numPositions, 0);
  EXPECT_EQ(c.numHetero, 0);
  EXPECT_EQ(c.numCopies, -1);
  Count(c, {{104, -1}});
  EXPECT_EQ(c.numPositions, 2);
  EXPECT_EQ(c.numHetero, 0);
  EXPECT_EQ(c.numCopies, 1);
  Count(c, {{-1, 106}});  // missing first: still no heterozygote
  EXPECT_EQ(c.numPositions, 4);
  EXPECT_EQ(c.numHetero, 0);
  Count(c, {{-1, -1}, {104, 106}});
  EXPECT_EQ(c.numPositions, 6);
  EXPECT_EQ(c.numHetero, 1);
  EXPECT_EQ(c.numCopies, 4);
  EXPECT_EQ(c.minAllele, 104);
  EXPECT_EQ(c.maxAllele, 106);
}

TEST(AllelCount, MinAndMaxFollowNewSizesInAnyOrder) {
  AllelCount c;
  Count(c, {{150, 120}, {180, 90}});
  EXPECT_EQ(c.minAllele, 90);
  EXPECT_EQ(c.maxAllele, 180);
}

TEST(AllelCount, TableGrowsBy40AndKeepsRows) {
  AllelCount c;
  // The table grows as soon as it is full, not when a further size arrives, so one spare row
  // remains: 39 sizes leave 40 rows, the 40th makes 80.
  for (int i = 0; i < 39; ++i) c.AddAllel(200 + i, 0);
  EXPECT_EQ(c.capacity(), 40);
  c.AddAllel(300, 0);  // the 40th distinct size fills the table
  EXPECT_EQ(c.numAlleles, 40);
  EXPECT_EQ(c.capacity(), 80);
  c.AddAllel(205, 0);
  for (int i = 0; i < 39; ++i) {
    EXPECT_EQ(c.alleles[static_cast<std::size_t>(i)].size, 200 + i);
    EXPECT_EQ(c.alleles[static_cast<std::size_t>(i)].count, i == 5 ? 2 : 1);
  }
  EXPECT_EQ(c.alleles[39].size, 300);
  for (int i = 0; i < 40; ++i) c.AddAllel(400 + i, 0);
  EXPECT_EQ(c.numAlleles, 80);
  EXPECT_EQ(c.capacity(), 120);
  // 39 + 1 + 1 + 40 copies; the repeated 205 adds a copy but no row.
  EXPECT_EQ(c.numCopies, 81);
  EXPECT_GT(c.capacity(), c.numAlleles);
}

TEST(AllelCount, SortAlleleOrdersRowsAndRenumbers) {
  AllelCount c;
  Count(c, {{130, 110}, {120, 110}, {140, 100}});
  // Before sorting, rows stand in order of first appearance: 130, 110, 120, 140, 100. Sorting
  // moves 130 from number 1 to 4, so a number obtained earlier must not be used afterwards.
  EXPECT_EQ(c.GetAllelNummer(130), 1);
  c.SortAllele();
  const std::vector<int> expected = {100, 110, 120, 130, 140};
  ASSERT_EQ(c.numAlleles, 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(c.alleles[static_cast<std::size_t>(i)].size, expected[static_cast<std::size_t>(i)]);
  EXPECT_EQ(c.alleles[1].count, 2);
  EXPECT_EQ(c.GetAllelNummer(130), 4);
  EXPECT_EQ(c.GetAllelNummer(100), 1);
}

TEST(AllelCount, CellWriters) {
  AllelCount c;
  Count(c, {{100, 102}, {100, 104}});
  c.SortAllele();
  using modeltest::Capture;
  EXPECT_EQ(Capture([&](std::FILE* f) { c.AllelZahl(f, 0); }), "100\t2\t");
  // An index without a row still writes both tabs, which keeps the columns of a printed table
  // aligned. Index 3 is the first one past the three sizes.
  EXPECT_EQ(Capture([&](std::FILE* f) { c.AllelZahl(f, 5); }), "\t\t");
  EXPECT_EQ(Capture([&](std::FILE* f) { c.AllelZahl(f, -1); }), "\t\t");
  EXPECT_EQ(Capture([&](std::FILE* f) { c.AllelZahl(f, 3); }), "\t\t");
  EXPECT_EQ(Capture([&](std::FILE* f) { c.AllelFreq(f, 2); }), "104\t0.250000\t");
  EXPECT_EQ(Capture([&](std::FILE* f) { c.AllelFreq(f, 3); }), "\t\t");
  AllelCount empty;
  EXPECT_EQ(Capture([&](std::FILE* f) { empty.AllelFreq(f, 0); }), "\t\t");
}

TEST(AllelCount, ClrAndInitResetEverything) {
  AllelCount c;
  // 45 calls push the table past 40 rows and, being odd, leave an allele waiting for its partner.
  // Clr has to drop that one as well but may keep the enlarged capacity.
  for (int i = 0; i < 45; ++i) c.AddAllel(100 + i, 1);
  c.StartRD(10);
  ASSERT_EQ(c.capacity(), 80);
  c.Clr();
  EXPECT_EQ(c.capacity(), 80);
  EXPECT_EQ(c.numAlleles, 0);
  EXPECT_EQ(c.numCopies, -1);
  EXPECT_EQ(c.weight, -1);
  EXPECT_EQ(c.numPositions, 0);
  EXPECT_EQ(c.pendingAllele, -1);
  EXPECT_EQ(c.minAllele, -1);
  EXPECT_EQ(c.rdReplicates, 0);
  EXPECT_EQ(c.rdSumHet, -1.0);
  EXPECT_TRUE(c.rdCounts.empty());
  EXPECT_TRUE(c.alleles.empty());  // no row in use holds an old size
  // Reuse after Clr counts from scratch, pairing included.
  Count(c, {{100, 102}});
  EXPECT_EQ(c.numCopies, 2);
  // With a leftover pending allele, 100 would have closed the old pair and 102 opened a new one,
  // giving a wrong heterozygote count.
  EXPECT_EQ(c.numHetero, 1);
  EXPECT_EQ(c.minAllele, 100);

  c.init(10);
  EXPECT_EQ(c.capacity(), 10);
  EXPECT_EQ(c.numCopies, -1);
  EXPECT_EQ(c.numHetero, 0);
  // Growth adds 40 rows to whatever size init chose, so the tenth size takes 10 to 50.
  for (int i = 0; i < 10; ++i) c.AddAllel(10 + i, 0);
  EXPECT_EQ(c.capacity(), 50);
  EXPECT_EQ(c.numAlleles, 10);
}

// Growth by a fixed step, unlike doubling, also works from a capacity of 0.
TEST(AllelCount, InitWithZeroRowsStillCounts) {
  AllelCount c;
  c.init(0);
  EXPECT_EQ(c.capacity(), 0);
  c.AddAllel(100, 0);
  EXPECT_EQ(c.numAlleles, 1);
  EXPECT_GT(c.capacity(), c.numAlleles);
}

TEST(AllelCount, AddHaploidSetTakesTypedAlleleWithoutDrawing) {
  AllelCount c;
  Count(c, {{100, 102}}, 1);
  c.StartRD(5);
  qvl::RandomGenerator random;
  random.Seed(77);
  // With a single typed allele there is no choice to make, and with none there is nothing to
  // count: three calls, two draws recorded.
  c.AddHaploidSet(100, -1, random);
  c.AddHaploidSet(-1, 102, random);
  c.AddHaploidSet(-1, -1, random);
  EXPECT_EQ(c.rdDrawn, 2);
  EXPECT_EQ(c.rdCounts[0].count, 1);
  EXPECT_EQ(c.rdCounts[1].count, 1);
  // No draw was used: the generator continues exactly where the seed put it.
  qvl::RandomGenerator fresh;
  fresh.Seed(77);
  EXPECT_EQ(random.Next(), fresh.Next());
}

TEST(AllelCount, AddHaploidSetDrawsOnePerTypedPair) {
  AllelCount c;
  Count(c, {{100, 102}}, 1);
  c.StartRD(5);
  qvl::RandomGenerator random;
  random.Seed(3);
  // The mirror generator runs in step with the tested one, one Next per pair. A value above 0.5
  // selects the second allele; an extra or skipped draw would shift all later choices.
  qvl::RandomGenerator mirror;
  mirror.Seed(3);
  int expect100 = 0, expect102 = 0;
  for (int i = 0; i < 50; ++i) {
    c.AddHaploidSet(100, 102, random);
    (mirror.Next() > 0.5f ? expect102 : expect100) += 1;
  }
  EXPECT_EQ(c.rdDrawn, 50);
  EXPECT_EQ(c.rdCounts[0].count, expect100);
  EXPECT_EQ(c.rdCounts[1].count, expect102);
  EXPECT_GT(expect100, 0);
  EXPECT_GT(expect102, 0);
}

TEST(AllelCount, AddHaploidSetIgnoresSizesWithoutRow) {
  AllelCount c;
  Count(c, {{100, 100}}, 1);
  c.StartRD(5);
  qvl::RandomGenerator random;
  c.AddHaploidSet(150, -1, random);  // not in the table: not a draw of this sample
  EXPECT_EQ(c.rdDrawn, 0);
  AllelCount empty;
  empty.StartRD(5);
  empty.AddHaploidSet(100, -1, random);
  EXPECT_EQ(empty.rdDrawn, 0);
}

TEST(AllelCount, VectorOfCountersMovesWithoutLosingTables) {
  std::vector<AllelCount> row(3);
  row[1].AddAllel(120, 0);
  row.emplace_back();
  // Growing to 200 elements relocates the counters, and row[1] must bring its table along.
  row.resize(200);
  EXPECT_EQ(row[1].numCopies, 1);
  EXPECT_EQ(row[1].alleles[0].size, 120);
  EXPECT_EQ(row[199].capacity(), 40);
}

}  // namespace
