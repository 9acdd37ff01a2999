/*
 * Tests LociObj, one locus with its populations, each a fixed-capacity list of allele sizes with a
 * parallel list of info words. AddTier appends to both lists, the getters read them back by
 * population (from 1) and chromosome (from 0), and AllelCountP feeds them to an AllelCount.
 */
#include <gtest/gtest.h>

#include "model/lociclass.h"

namespace {

TEST(LociObj, NewLocusAndEmptyPopulation) {
  LociObj l;
  EXPECT_EQ(l.repeatMotif, -1);
  EXPECT_EQ(l.repeatRest, -1);
  EXPECT_EQ(l.inheritanceScalar, -1.0);
  EXPECT_EQ(l.mutationRate, -1.0);
  EXPECT_FALSE(l.HasName2());
  EXPECT_EQ(l.GetLociName2(), "");
  EXPECT_EQ(l.AddPopulation("Pop A", 6), 1);
  EXPECT_EQ(l.GetAnzDatenChromosome(1), 0);
  EXPECT_EQ(l.popData[0].capacity(), 6);
  // Unused entries are preset to -1 for the allele and 0 for the info word, so reading ahead of
  // the data gives "missing" and group 0.
  EXPECT_EQ(l.popData[0].entries[0], -1);
  EXPECT_EQ(l.popInfo[0].entries[0], 0);
  EXPECT_EQ(l.GetGroupNummer(1, 0), 0);
  EXPECT_EQ(l.TestGroup(0), 0);
  EXPECT_EQ(l.GetPopName(1), "Pop A");
  EXPECT_EQ(l.GetPopName(0), "");
  EXPECT_EQ(l.GetPopName(2), "");
  EXPECT_EQ(l.AddPopulation("Pop B", 0), 2);
  // A population of capacity 0 exists but is full from the start: -20 means no room, -10 no such
  // population.
  EXPECT_EQ(l.AddTier(2, 100, 0), -20);
  EXPECT_EQ(l.TestGroup(1), 0);
}

TEST(LociObj, AddTierFillsUpToCapacity) {
  LociObj l;
  l.AddPopulation("P", 6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l.AddTier(1, 120, 124, 7), 0);
  EXPECT_EQ(l.AddTier(1, 130, 132, 7), -20);
  EXPECT_EQ(l.AddTier(1, 130, 7), -20);
  EXPECT_EQ(l.GetAnzDatenChromosome(1), 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(l.GetDataChromosom(1, k), k % 2 == 0 ? 120 : 124);
    EXPECT_EQ(l.GetInfoChromosom(1, k), 7);
  }
  EXPECT_EQ(l.GetDataChromosom(1, 6), -1);
  EXPECT_EQ(l.GetDataChromosom(1, -1), -1);
  EXPECT_EQ(l.GetDataChromosom(0, 0), -1);
  EXPECT_EQ(l.GetInfoChromosom(2, 0), -1);
  EXPECT_EQ(l.AddTier(0, 1, 0), -10);
  EXPECT_EQ(l.AddTier(2, 1, 1, 0), -10);
  EXPECT_EQ(l.GetAnzDatenChromosome(2), -1);
}

TEST(LociObj, TwoChromosomeAddTierNeedsTwoFreeEntries) {
  LociObj l;
  l.AddPopulation("P", 3);
  EXPECT_EQ(l.AddTier(1, 100, 102, 0), 0);
  // One entry is free, but the pair is refused as a whole and the count stays at 2. Storing half
  // of it would shift the pairing of later individuals.
  EXPECT_EQ(l.AddTier(1, 104, 106, 0), -20);
  EXPECT_EQ(l.GetAnzDatenChromosome(1), 2);
  EXPECT_EQ(l.AddTier(1, 104, 0), 0);
  EXPECT_EQ(l.GetAnzDatenChromosome(1), 3);
}

TEST(LociObj, InfoWordGivesGroupAndFlag) {
  LociObj l;
  l.AddPopulation("P", 4);
  l.AddPopulation("Q", 4);
  // The info word is group * 2 + flag: 7 gives group 3, haploid, and 4 gives group 2, not haploid.
  l.AddTier(1, 100, 102, 7);
  l.AddTier(2, 100, 102, 4);
  EXPECT_EQ(l.isHaploid(1, 0), 1);
  EXPECT_EQ(l.isHaploid(2, 1), 0);
  EXPECT_EQ(l.isHaploid(1, 2), 0);
  EXPECT_EQ(l.GetGroupNummer(1, 1), 3);
  EXPECT_EQ(l.GetGroupNummer(2, 0), 2);
  EXPECT_EQ(l.GetGroupNummer(3, 0), 0);
  EXPECT_EQ(l.TestGroup(3), 3);
  EXPECT_EQ(l.TestGroup(2), 2);
  EXPECT_EQ(l.TestGroup(1), 0);
}

TEST(LociObj, NamesAndRepeatValues) {
  LociObj l;
  l.SetLociName("fca8");
  EXPECT_EQ(l.GetLociName(), "fca8");
  l.SetLociName2("fca8b");
  EXPECT_TRUE(l.HasName2());
  EXPECT_EQ(l.GetLociName2(), "fca8b");
  EXPECT_EQ(l.SetLociRepeatMuster(2), -1);
  EXPECT_EQ(l.SetLociRepeatMuster(4), 2);
  EXPECT_EQ(l.SetLociRepeatRest(11), -1);
  EXPECT_EQ(l.repeatRest, 11);
}

TEST(LociObj, AllelCountPCountsPopulationsInOrder) {
  LociObj l;
  l.AddPopulation("P", 4);
  l.AddPopulation("Q", 6);
  l.AddTier(1, 100, 102, 0);
  l.AddTier(2, 104, 104, 1);
  l.AddTier(2, 100, -1, 0);

  AllelCount all;
  // Population 0 means all of them.
  EXPECT_EQ(l.AllelCountP(all, 0), 0);
  EXPECT_EQ(all.numCopies, 5);
  // By copy: 100 and 102 weigh 2 each, the two flagged 104 weigh 1 each, the last 100 weighs 2, in
  // total 8. The missing allele adds no weight, though its individual still fills two positions.
  EXPECT_EQ(all.weight, 2 + 2 + 1 + 1 + 2);
  EXPECT_EQ(all.numPositions, 6);
  EXPECT_EQ(all.numHetero, 1);
  ASSERT_EQ(all.numAlleles, 3);
  EXPECT_EQ(all.alleles[0].size, 100);  // population 1 came first
  EXPECT_EQ(all.alleles[0].count, 2);
  EXPECT_EQ(all.alleles[2].size, 104);
  // A single flagged individual is enough, even among ordinary ones.
  EXPECT_TRUE(all.isHaploid());

  AllelCount second;
  l.AllelCountP(second, 2);
  EXPECT_EQ(second.numCopies, 3);
  EXPECT_EQ(second.numPositions, 4);
  EXPECT_EQ(second.numHetero, 0);

  AllelCount none;
  l.AllelCountP(none, 3);
  // An unknown population leaves the counter as it was.
  EXPECT_EQ(none.numCopies, -1);
}

}  // namespace
