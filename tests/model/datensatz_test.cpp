/*
 * Exercises Datensatz, which holds a list of loci and passes most calls on to the locus named by
 * number. init must come first, since populations are added to every locus at once and need loci
 * to live on. Loci and populations are numbered from 1, chromosomes from 0. A bad locus number is
 * answered with a code, an empty name or a stand-by value, depending on the call.
 */
#include <gtest/gtest.h>

#include "capture.h"
#include "model/lociclass.h"

namespace {

using modeltest::Capture;

TEST(Datensatz, BuildsPopulationsOnEveryLocus) {
  Datensatz d;
  EXPECT_EQ(d.GetPopAnzahl(), 0);
  // Without loci the population is refused, and 0 cannot be mistaken for a population number
  // because those start at 1.
  EXPECT_EQ(d.AddPopulation("A", 10), 0);
  EXPECT_EQ(d.GetPopName(1), "");
  EXPECT_EQ(d.GetAnzDatenChromosome(1), -1);
  EXPECT_EQ(d.TestGroup(1), 0);
  EXPECT_EQ(d.init(3), 3);
  EXPECT_EQ(d.GetLociAnzahl(), 3);
  EXPECT_EQ(d.AddPopulation("A", 10), 1);
  EXPECT_EQ(d.AddPopulation("B", 10), 2);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d.Locus(i).numPops, 2);
  EXPECT_EQ(d.GetPopAnzahl(), 2);
  EXPECT_EQ(d.GetPopName(2), "B");
  EXPECT_EQ(d.GetPopName(3), "");
  // A new init discards the populations together with the loci.
  EXPECT_EQ(d.init(0), 0);
  EXPECT_EQ(d.GetPopAnzahl(), 0);
  EXPECT_EQ(d.AddPopulation("C", 10), 0);
}

TEST(Datensatz, ChromosomesAndOutOfRangeLoci) {
  Datensatz d;
  d.init(3);
  d.AddPopulation("A", 6);
  // The overloads differ by argument count: five add two chromosomes, four add one, and the last
  // argument is the info word. Locus 2 thus holds 120, 124, 130.
  EXPECT_EQ(d.AddTier(2, 1, 120, 124, 5), 0);
  EXPECT_EQ(d.AddTier(2, 1, 130, 5), 0);
  EXPECT_EQ(d.AddTier(4, 1, 100, 0), -10);
  EXPECT_EQ(d.AddTier(4, 1, 100, 100, 0), -10);
  EXPECT_EQ(d.AddTier(0, 1, 100, 0), -10);
  EXPECT_EQ(d.AddTier(1, 2, 100, 0), -10);  // population 2 does not exist
  EXPECT_EQ(d.Locus(2).GetAnzDatenChromosome(1), 3);
  EXPECT_EQ(d.GetAnzDatenChromosome(1), 0);  // answered from locus 1

  int out = 99;
  EXPECT_EQ(d.GetChromosomDaten(2, 1, 1, out), 0);
  EXPECT_EQ(out, 124);
  // Index 3 lies within the capacity of 6 but is unfilled, so the call succeeds and delivers -1. A
  // bad locus returns -2 and leaves out untouched, hence the 99.
  EXPECT_EQ(d.GetChromosomDaten(2, 1, 3, out), 0);
  EXPECT_EQ(out, -1);
  out = 99;
  EXPECT_EQ(d.GetChromosomDaten(4, 1, 0, out), -2);
  EXPECT_EQ(out, 99);
  EXPECT_EQ(d.GetChromosomInfo(2, 1, 2, out), 0);
  EXPECT_EQ(out, 5);
  out = 99;
  EXPECT_EQ(d.GetChromosomInfo(0, 1, 0, out), -2);
  EXPECT_EQ(out, 99);
  // Here the locus comes last, after population and chromosome. Info word 5 is group 2 with the
  // haploid flag set: 5 = 2 * 2 + 1.
  EXPECT_EQ(d.GetGroupNummer(1, 0, 2), 2);
  EXPECT_EQ(d.GetGroupNummer(1, 0, 4), 0);
  EXPECT_EQ(d.GetGroupNummer(1, 0, 1), 0);
}

TEST(Datensatz, LocusValuesAndStandByValue) {
  Datensatz d;
  d.init(2);
  EXPECT_EQ(d.SetLociName(1, "A"), 0);
  EXPECT_EQ(d.SetLociName(3, "X"), -10);
  EXPECT_EQ(d.SetLociName2(2, "b"), 0);
  EXPECT_EQ(d.SetLociName2(3, "x"), -10);
  EXPECT_EQ(d.GetLociName(1), "A");
  EXPECT_EQ(d.GetLociName(3), "");
  EXPECT_EQ(d.GetLociName2(1), "");
  EXPECT_FALSE(d.Locus(1).HasName2());
  EXPECT_EQ(d.GetLociName2(2), "b");
  EXPECT_EQ(d.SetLociRepeatMuster(1, 2), -1);
  // The setters for repeat values return the previous value, with -1 for "not set yet"; -2 reports
  // a bad locus.
  EXPECT_EQ(d.SetLociRepeatMuster(1, 3), 2);
  EXPECT_EQ(d.SetLociRepeatMuster(3, 3), -2);
  EXPECT_EQ(d.SetLociRepeatRest(2, 7), -1);
  EXPECT_EQ(d.SetLociRepeatRest(3, 7), -2);
  EXPECT_EQ(d.GetLociRepeatMuster(1), 3);
  EXPECT_EQ(d.GetLociRepeatRest(2), 7);
  EXPECT_EQ(d.GetLociRepeatRest(1), -1);
  EXPECT_EQ(d.GetLociRepeatMuster(3), -2);

  d.AccessMutationRate(2) = 0.0005;
  d.AccessInheritanceScalar(1) = 0.25;
  EXPECT_EQ(d.Locus(2).mutationRate, 0.0005);
  EXPECT_EQ(d.Locus(1).inheritanceScalar, 0.25);
  // Both accessors share one stand-by variable for bad loci and set it back to -2.0 on each such
  // call, so a stray write is lost and no locus changes.
  double& bad = d.AccessMutationRate(3);
  EXPECT_EQ(&bad, &d.AccessInheritanceScalar(0));
  EXPECT_EQ(bad, -2.0);
  bad = 5.0;
  EXPECT_EQ(d.AccessMutationRate(3), -2.0);
  d.AccessInheritanceScalar(7) = 9.0;
  EXPECT_EQ(d.AccessInheritanceScalar(0), -2.0);
  EXPECT_EQ(d.Locus(1).inheritanceScalar, 0.25);
}

TEST(Datensatz, HeaderLines) {
  Datensatz d;
  d.init(2);
  d.SetLociName(1, "A");
  d.SetLociName(2, "B");
  d.SetLociName2(1, "a");
  d.SetLociName2(2, "b");
  EXPECT_EQ(Capture([&](std::FILE* f) { d.LociNamenK(f); }), "\tA\tB\t\n");
  EXPECT_EQ(Capture([&](std::FILE* f) { d.LociNamenK2(f); }), "\ta\tb\t\n");
  EXPECT_EQ(Capture([&](std::FILE* f) { d.LociNamen(f, 1); }), "\tA\ta\tB\tb\n");
  // With 0 the second name is left blank but its tab stays, so the header keeps two columns per
  // locus.
  EXPECT_EQ(Capture([&](std::FILE* f) { d.LociNamen(f, 0); }), "\tA\t\tB\t\n");
  Datensatz none;
  EXPECT_EQ(Capture([&](std::FILE* f) { none.LociNamenK(f); }), "\t\n");
  EXPECT_EQ(Capture([&](std::FILE* f) { none.LociNamen(f, 0); }), "\n");
}

TEST(Datensatz, TestGroupAnswersFromLocusOne) {
  Datensatz d;
  d.init(2);
  d.AddPopulation("A", 4);
  d.AddPopulation("B", 4);
  // Info word 6 is group 3 without the flag. It sits in population 2, so the search covers more
  // than the first population.
  d.AddTier(1, 2, 100, 102, 6);  // group 3
  EXPECT_EQ(d.TestGroup(3), 3);
  EXPECT_EQ(d.TestGroup(2), 0);
  d.AddTier(2, 1, 100, 102, 4);  // group 2 only on locus 2
  EXPECT_EQ(d.TestGroup(2), 0);
}

}  // namespace
