// Individual distances: files, NEXUS form, and the compact pair walk
// against the per-counter walk.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "distance/indpairs.h"
#include "distfixture.h"

using disttest::BuildData;
using disttest::DistRun;

namespace {

// Population Ab: 180/180, 184/184 and an untyped individual; repeat unit 4.
std::unique_ptr<Datensatz> ThreeIndividuals() {
  return BuildData({"L1"}, {{"Ab", {{2, "180/180"}, {2, "184/184"}, {2, "-/-"}}}}, {4});
}

// The value v fills both mirrored cells and must already be eight characters wide, like " 1.00000"
// or "16.00000". The untyped third individual shares no locus with the others, so its cells hold
// -32767 except for the zero on the diagonal. The last row has no line feed of its own; end
// supplies it or the NEXUS closing text.
std::string Rows(const std::string& v, const std::string& end) {
  return "   Ab001  0.00000 " + v + " -32767.00000\n   Ab002 " + v + "  0.00000 -32767.00000\n" +
         "   Ab003 -32767.00000 -32767.00000  0.00000" + end;
}

const std::string kPaup =
    ";\nend;\n[! nj with user defined distances]\nBegin paup;\ndset distance=user;\nnj;\nend;\n\n";

}  // namespace

// The sizes 180 and 184 differ by 4, so the expected entries are 4 and 4 * 4 = 16 although the
// data set has repeat unit 4. Dividing by that unit would turn them all into 1.
TEST(IndividualDistances, PlainFilesWithoutRepeatUnit) {
  DistRun run(ThreeIndividuals());
  run.obj().Settings.PopDistFlags = DF_CALC | DF_DPS | DF_DAD | DF_DMU | DF_D1 | DF_PER_LOCUS;
  EXPECT_EQ(0, run.obj().CalcDistancesInd(1));
  EXPECT_EQ("3\n" + Rows(" 1.00000", "\n") + "\n", run.Read("Distance_data/POSA_Ind.txt"));
  EXPECT_EQ("3\n" + Rows(" 4.00000", "\n") + "\n", run.Read("Distance_data/ADA_Ind.txt"));
  EXPECT_EQ("3\n" + Rows("16.00000", "\n") + "\n", run.Read("Distance_data/DMS_Ind.txt"));
  EXPECT_EQ("3\n" + Rows("16.00000", "\n") + "\n", run.Read("Distance_data/ASD_Ind.txt"));
  EXPECT_FALSE(run.Exists("Distance_data/POSA_Pop_Loci.xls"));  // no per-locus tables for individuals
  EXPECT_NE(std::string::npos, run.Log().find("\nCalculate Individual Distances...\n"));
}

TEST(IndividualDistances, NexusOnlyWithOneReplicate) {
  const std::string head =
      "#NEXUS\n[!user defined distances]\nBegin distances;\nDimensions ntax=3;\nformat triangle = both;\nmatrix\n";
  DistRun run(ThreeIndividuals());
  run.obj().Settings.PopDistFlags = DF_CALC | DF_DPS | DF_DC_DA | DF_NEXUS;
  run.obj().CalcDistancesInd(1);
  const std::string posa = run.Read("Distance_data/POSA_Ind.txt");
  EXPECT_EQ(head + "   Ab001  0.00000  1.00000 -32767.00000\n   Ab002  1.00000  0.00000 -32767.00000\n" +
                "   Ab003 -32767.00000 -32767.00000  0.00000" + kPaup,
            posa);
  EXPECT_EQ(head + Rows(" 1.00000", kPaup), run.Read("Distance_data/DAN_Ind.txt"));
  // Two replicates: plain count-line matrices, no NEXUS lines at all.
  run.obj().CalcDistancesInd(2);
  const std::string plain = "3\n" + Rows(" 1.00000", "\n") + "\n";
  // The comparison covers the whole file, so the second run must replace the NEXUS text left by
  // the first one and write its two matrices one after the other.
  EXPECT_EQ(plain + plain, run.Read("Distance_data/POSA_Ind.txt"));
}

TEST(IndividualDistances, SingleCopyCountsForEverythingButDs) {
  // Locus 1 typed once in individual 1: Ds uses only locus 2.
  DistRun run(BuildData({"L1", "L2"}, {{"P", {{2, "100/- 200/200"}, {2, "100/100 200/202"}}}}));
  run.obj().Settings.PopDistFlags = DF_CALC | DF_DPS | DF_DS;
  run.obj().CalcDistancesInd(1);
  // Dps = 1 - (1 + .5) / 2; Ds = 1 - Jxy / sqrt(Jx' Jy') at locus 2 = 1 - .5 / sqrt(1 * 0): undefined.
  EXPECT_EQ("2\n    P001  0.00000  0.25000\n    P002  0.25000  0.00000\n\n", run.Read("Distance_data/POSA_Ind.txt"));
  // Individual 2 is heterozygous at locus 2, so Jy' = (2 * .5 - 1) / 1 = 0. The denominator
  // vanishes and the entry becomes -32767, while the diagonal stays 0.
  EXPECT_EQ("2\n    P001  0.00000 -32767.00000\n    P002 -32767.00000  0.00000\n\n",
            run.Read("Distance_data/DSG_Ind.txt"));
}

// Runs the same pairs and draws through the prepared profiles and through the counters and
// compares the tables, then compares the vector counts of DrawnProfiles with its one-by-one
// counts, first for a few draws and then for very many.
TEST(IndividualDistances, CompactWalkEqualsCounterWalk) {
  // Random genotypes with missing alleles, single copies and haploid marks.
  std::mt19937 gen(11);
  std::vector<disttest::Pop> pops;
  const int loci = 9;
  for (int p = 0; p < 3; ++p) {
    disttest::Pop pop{"P" + std::to_string(p), {}};
    for (int i = 0; i < 12; ++i) {
      std::string genotypes;
      for (int l = 0; l < loci; ++l) {
        auto allele = [&]() {
          const int r = static_cast<int>(gen() % 12);
          // One allele in twelve is missing. Sizes run from 100 to 110 at even loci and from 110
          // to 120 at odd ones, few enough for individuals to share alleles often.
          return r == 0 ? std::string("-") : std::to_string(100 + 2 * (r % 6) + 10 * (l % 2));
        };
        genotypes += allele() + "/" + allele() + " ";
      }
      pop.inds.push_back({2 + static_cast<int>(gen() % 2), genotypes});
    }
    pops.push_back(pop);
  }
  DistRun run(BuildData(std::vector<std::string>(loci, "L"), pops));
  AnalyseDataObj& obj = run.obj();
  // Both counts have to run before the profiles are built, as IndCounts and PopCounts[0] are read
  // from here on.
  obj.CountAllels();
  obj.CountIAllels();
  const qvl::dist::SlotLayout layout(DF_CALC | DF_ALL_MEASURES);
  // Eleven draws from nine loci: 0 and 3 come twice, out of order, so a locus must be added once
  // for each time it is drawn.
  const std::vector<int> draws = {0, 3, 3, 8, 1, 2, 4, 5, 6, 7, 0};
  qvl::dist::IndProfiles profiles;
  ASSERT_TRUE(profiles.Build(obj.IndCounts, obj.PopCounts[0]));
  const int n = static_cast<int>(obj.IndCounts.size());
  qvl::dist::PairTables fast, slow;
  ASSERT_EQ(0, fast.Allocate(layout.slots, n));
  ASSERT_EQ(0, slow.Allocate(layout.slots, n));
  // The last argument selects the walk: the profiles here, and a null pointer in the next call for
  // the walk over the counters.
  qvl::dist::AccumulateIndividualPairs(layout, fast, obj.IndCounts, obj.PopCounts[0], draws, &profiles);
  qvl::dist::AccumulateIndividualPairs(layout, slow, obj.IndCounts, obj.PopCounts[0], draws, nullptr);
  // Every sum is exact but those of the chord and Q, which are formed from
  // counts of their few values rather than one locus after another.
  const int dc = layout.slot[qvl::dist::kDc], da = layout.slot[qvl::dist::kDa];
  int compared = 0;
  for (int s = 0; s < layout.slots; ++s)
    for (int t = 0; t < n; ++t)
      for (int u = t + 1; u < n; ++u) {
        if (s == dc || s == da)
          ASSERT_NEAR(slow.Sum(s, t, u), fast.Sum(s, t, u), 1e-12) << s << " " << t << " " << u;
        else
          ASSERT_EQ(slow.Sum(s, t, u), fast.Sum(s, t, u)) << s << " " << t << " " << u;
        ASSERT_EQ(slow.Count(s, t, u), fast.Count(s, t, u)) << s << " " << t << " " << u;
        // Counts the compared cells that hold at least one locus. The 36 individuals form 36 * 35
        // / 2 = 630 pairs per slot, so the check for more than 1000 below shows that the
        // equalities were not met by empty tables.
        compared += slow.Count(s, t, u) > 0;
      }
  EXPECT_GT(compared, 1000);
  // Every vector width gives the one-by-one counts (draws not a multiple of 8).
  qvl::dist::DrawnProfiles drawn;
  drawn.Gather(profiles, draws);
  int widths = 0;
  for (int lanes : {8, 16}) {
    qvl::dist::IndPairCounts v, o;
    // A first call on one pair tests whether this width can be used at all; if it returns false
    // the width is skipped, not failed.
    if (!drawn.CountWith(lanes, 0, 1, v)) continue;
    ++widths;
    for (int t = 0; t < n; ++t)
      for (int u = t + 1; u < n; ++u) {
        ASSERT_TRUE(drawn.CountWith(lanes, t, u, v));
        ASSERT_TRUE(drawn.CountWith(1, t, u, o));
        // The counts are read as a row of 64-bit integers starting at eligible. This needs
        // eligible to be the first member and all members to be of that type; a further one of the
        // same type is then compared without a change here.
        const std::int64_t* pv = &v.eligible;
        const std::int64_t* po = &o.eligible;
        for (std::size_t k = 0; k < sizeof(v) / sizeof(std::int64_t); ++k) ASSERT_EQ(po[k], pv[k]) << lanes << " " << k;
      }
  }
  // Without this the loop could skip both widths and the test would pass without comparing
  // anything.
  EXPECT_GE(widths, 1);
  // More draws than one chunk of 16-bit lane counters holds.
  std::vector<int> many;
  // 70001 exceeds 65535, the largest 16-bit value, so the lane counters must be added up in
  // between. It also leaves one draw over after groups of 8 or 16.
  for (int d = 0; d < 70001; ++d) many.push_back(static_cast<int>(gen() % loci));
  drawn.Gather(profiles, many);
  for (int lanes : {8, 16}) {
    qvl::dist::IndPairCounts v, o;
    for (int u = 1; u < 6; ++u) {
      if (!drawn.CountWith(lanes, 0, u, v)) continue;
      ASSERT_TRUE(drawn.CountWith(1, 0, u, o));
      const std::int64_t* pv = &v.eligible;
      const std::int64_t* po = &o.eligible;
      for (std::size_t k = 0; k < sizeof(v) / sizeof(std::int64_t); ++k) ASSERT_EQ(po[k], pv[k]) << lanes << " " << k;
      // Shows that the count really left the signed 16-bit range, so a counter that wrapped could
      // not go unnoticed.
      EXPECT_GT(o.eligible, 32768);
    }
  }
}
