// Individual distances: files, NEXUS form, and the compact pair walk
// against the per-counter walk.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "distance/distancehelpers.h"
#include "distance/indpairs.h"
#include "distfixture.h"
#include "numeric/workers.h"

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

// Random genotypes with missing alleles, single copies and haploid marks:
// `pops` populations of `perPop` individuals at `loci` loci.
std::unique_ptr<Datensatz> RandomIndividuals(int pops, int perPop, int loci, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<disttest::Pop> all;
  for (int p = 0; p < pops; ++p) {
    disttest::Pop pop{"P" + std::to_string(p), {}};
    for (int i = 0; i < perPop; ++i) {
      std::string genotypes;
      for (int l = 0; l < loci; ++l) {
        auto allele = [&]() {
          const int r = static_cast<int>(gen() % 12);
          return r == 0 ? std::string("-") : std::to_string(100 + 2 * (r % 6) + 10 * (l % 2));
        };
        genotypes += allele() + "/" + allele() + " ";
      }
      pop.inds.push_back({2 + static_cast<int>(gen() % 2), genotypes});
    }
    all.push_back(pop);
  }
  return BuildData(std::vector<std::string>(loci, "L"), all);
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

TEST(IndividualDistances, CompactWalkEqualsCounterWalk) {
  const int loci = 9;
  std::mt19937 gen(11);
  DistRun run(RandomIndividuals(3, 12, loci, 11));
  AnalyseDataObj& obj = run.obj();
  obj.CountAllels();
  obj.CountIAllels();
  const qvl::dist::SlotLayout layout(DF_CALC | DF_ALL_MEASURES);
  const std::vector<int> draws = {0, 3, 3, 8, 1, 2, 4, 5, 6, 7, 0};
  qvl::dist::IndProfiles profiles;
  ASSERT_TRUE(profiles.Build(obj.IndCounts, obj.PopCounts[0]));
  const int n = static_cast<int>(obj.IndCounts.size());
  qvl::dist::PairTables fast, slow;
  ASSERT_EQ(0, fast.Allocate(layout.slots, n));
  ASSERT_EQ(0, slow.Allocate(layout.slots, n));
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
        compared += slow.Count(s, t, u) > 0;
      }
  EXPECT_GT(compared, 1000);
  // Every vector width gives the one-by-one counts (draws not a multiple of 8).
  qvl::dist::DrawnProfiles drawn;
  drawn.Gather(profiles, draws);
  int widths = 0;
  for (int lanes : {8, 16}) {
    qvl::dist::IndPairCounts v, o;
    if (!drawn.CountWith(lanes, 0, 1, v)) continue;
    ++widths;
    for (int t = 0; t < n; ++t)
      for (int u = t + 1; u < n; ++u) {
        ASSERT_TRUE(drawn.CountWith(lanes, t, u, v));
        ASSERT_TRUE(drawn.CountWith(1, t, u, o));
        const std::int64_t* pv = &v.eligible;
        const std::int64_t* po = &o.eligible;
        for (std::size_t k = 0; k < sizeof(v) / sizeof(std::int64_t); ++k) ASSERT_EQ(po[k], pv[k]) << lanes << " " << k;
      }
  }
  EXPECT_GE(widths, 1);
  // More draws than one chunk of 16-bit lane counters holds.
  std::vector<int> many;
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
      EXPECT_GT(o.eligible, 32768);
    }
  }
}

// Sums of every pair over the draws, one pair and one locus after another
// with the measures' own terms: the walk that knows nothing of bands.
void ReferencePairs(const qvl::dist::SlotLayout& layout, qvl::dist::PairTables& tables, const CounterTable& counters,
                    const CounterRow& pooled, const std::vector<int>& draws) {
  const int n = tables.size();
  for (int t = 0; t < n; ++t)
    for (int u = t + 1; u < n; ++u)
      for (int l : draws)
        qvl::dist::Accumulate(
            layout, tables, t, u,
            qvl::dist::IndPairTerms(counters[static_cast<std::size_t>(t)][static_cast<std::size_t>(l)],
                                    counters[static_cast<std::size_t>(u)][static_cast<std::size_t>(l)],
                                    pooled[static_cast<std::size_t>(l)]));
}

// Both walks on 1, 2 and 5 threads against the reference walk: a band that
// is skipped leaves its pairs at zero (or at the sums of the replicate
// before), one walked twice doubles them, one that writes another's cells
// changes them with the thread count. 41
// individuals: no band count divides the rows evenly.
TEST(IndividualDistances, EveryThreadCountFillsEveryPairOnce) {
  DistRun run(RandomIndividuals(3, 14, 7, 5));
  AnalyseDataObj& obj = run.obj();
  obj.CountAllels();
  obj.CountIAllels();
  obj.IndCounts.pop_back();
  const int n = static_cast<int>(obj.IndCounts.size());
  ASSERT_EQ(41, n);
  const qvl::dist::SlotLayout layout(DF_CALC | DF_ALL_MEASURES);
  const CounterRow& pooled = obj.PopCounts[0];
  qvl::dist::IndProfiles profiles;
  ASSERT_TRUE(profiles.Build(obj.IndCounts, pooled));
  const int dc = layout.slot[qvl::dist::kDc], da = layout.slot[qvl::dist::kDa];
  // Loci drawn with repeats (gathered), and every locus in order (read from
  // the profiles).
  for (const std::vector<int>& draws : {std::vector<int>{6, 0, 3, 3, 1, 5}, std::vector<int>{0, 1, 2, 3, 4, 5, 6}}) {
    qvl::dist::PairTables reference;
    ASSERT_EQ(0, reference.Allocate(layout.slots, n));
    ReferencePairs(layout, reference, obj.IndCounts, pooled, draws);
    for (int threads : {1, 2, 5})
      for (bool compact : {true, false}) {
        SCOPED_TRACE(std::to_string(draws.size()) + " draws, " + std::to_string(threads) +
                     (compact ? " threads, counting walk" : " threads, counter walk"));
        qvl::WorkerPool team(threads);
        qvl::dist::PairTables tables;
        ASSERT_EQ(0, tables.Allocate(layout.slots, n));
        // An earlier replicate in the same tables leaves nothing behind.
        for (const std::vector<int>& walk : {std::vector<int>{2, 2, 4}, draws})
          qvl::dist::AccumulateIndividualPairs(layout, tables, obj.IndCounts, pooled, walk,
                                               compact ? &profiles : nullptr, &team);
        for (int s = 0; s < layout.slots; ++s)
          for (int t = 0; t < n; ++t)
            for (int u = t + 1; u < n; ++u) {
              if (compact && (s == dc || s == da)) {
                ASSERT_NEAR(reference.Sum(s, t, u), tables.Sum(s, t, u), 1e-12) << s << " " << t << " " << u;
              } else {
                ASSERT_EQ(reference.Sum(s, t, u), tables.Sum(s, t, u)) << s << " " << t << " " << u;
              }
              ASSERT_EQ(reference.Count(s, t, u), tables.Count(s, t, u)) << s << " " << t << " " << u;
            }
        EXPECT_GT(tables.Count(layout.slot[qvl::dist::kDps], 0, n - 1), 0);
      }
  }
}

// The bands of rows: contiguous from row 0 to n - 1, none empty, no more
// than asked for, and of about equal pair counts.
TEST(IndividualDistances, PairRowBandsCoverEveryRowOnce) {
  struct Case {
    int n, bands;
  };
  for (const Case c :
       {Case{0, 8}, Case{1, 8}, Case{2, 8}, Case{3, 64}, Case{41, 10}, Case{41, 64}, Case{1350, 128}, Case{1001, 7}}) {
    SCOPED_TRACE(std::to_string(c.n) + " samples, " + std::to_string(c.bands) + " bands");
    const std::vector<int> first = qvl::dist::PairRowBands(c.n, c.bands);
    ASSERT_GE(first.size(), 2u);
    EXPECT_LE(static_cast<int>(first.size()) - 1, c.bands);
    EXPECT_EQ(0, first.front());
    EXPECT_EQ(c.n > 1 ? c.n - 1 : 0, first.back());
    if (c.n < 2) continue;  // one empty band
    const double pairs = 0.5 * c.n * (c.n - 1.0);
    for (std::size_t k = 1; k < first.size(); ++k) {
      EXPECT_LT(first[k - 1], first[k]);
      double inBand = 0;
      for (int i = first[k - 1]; i < first[k]; ++i) inBand += c.n - 1 - i;
      // A band closes once it reaches its share; one row more at most.
      EXPECT_LE(inBand, pairs / c.bands + c.n) << k;
    }
  }
}

// The whole run on 1, 2 and 5 threads writes the same files, with NEXUS
// blocks (one replicate, every locus in order, read from the profiles) and
// with bootstrap replicates (gathered loci).
TEST(IndividualDistances, FilesDoNotDependOnTheThreadCount) {
  const std::vector<std::string> prefixes = {"POSA", "FSS", "ADA", "KSC", "DMS", "ASD", "CAS", "DAN", "DSG"};
  for (long replicates : {1L, 3L}) {
    std::vector<std::string> first;
    for (int threads : {1, 2, 5}) {
      SCOPED_TRACE(std::to_string(replicates) + " replicates, " + std::to_string(threads) + " threads");
      DistRun run(RandomIndividuals(2, 19, 11, 3));
      AnalyseDataObj& obj = run.obj();
      obj.Settings.PopDistFlags = DF_CALC | DF_ALL_MEASURES | DF_NEXUS;
      obj.Settings.Threads = threads;
      obj.Draws().seed.SetFixedSeed(17);
      ASSERT_EQ(0, obj.CalcDistancesInd(replicates));
      std::vector<std::string> files;
      for (const std::string& prefix : prefixes) files.push_back(run.Read("Distance_data/" + prefix + "_Ind.txt"));
      ASSERT_EQ(replicates == 1, files[0].rfind("#NEXUS", 0) == 0);
      for (const std::string& file : files) ASSERT_FALSE(file.empty());
      if (first.empty())
        first = files;
      else
        for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(first[k], files[k]) << prefixes[k];
    }
  }
}

// What the run tells the memory guard beside the pair tables is what the
// counting walk holds: the profiles, and the gathered columns only for
// bootstrap replicates. The individual counters are released once the
// profiles exist, so that they are not held beside the tables.
TEST(IndividualDistances, StatedMemoryIsWhatTheWalkHolds) {
  DistRun run(RandomIndividuals(3, 7, 21, 9));
  AnalyseDataObj& obj = run.obj();
  obj.CountAllels();
  obj.CountIAllels();
  const int n = static_cast<int>(obj.IndCounts.size());
  const int loci = 21;
  qvl::dist::IndProfiles profiles;
  ASSERT_TRUE(profiles.Build(obj.IndCounts, obj.PopCounts[0]));
  qvl::dist::DrawnProfiles drawn;
  std::vector<int> all;
  for (int l = 0; l < loci; ++l) all.push_back(l);
  drawn.Gather(profiles, all);
  EXPECT_EQ(qvl::dist::IndividualColumnBytes(n, loci, loci, false),
            static_cast<double>(profiles.bytes() + drawn.bytes()));
  EXPECT_EQ(0u, drawn.bytes());
  for (const std::vector<int>& draws : {std::vector<int>{3, 3, 0}, std::vector<int>(40, 2)}) {
    drawn.Gather(profiles, draws);
    const int count = static_cast<int>(draws.size());
    EXPECT_EQ(qvl::dist::IndividualColumnBytes(n, loci, count, true),
              static_cast<double>(profiles.bytes() + drawn.bytes()))
        << count;
  }
  const qvl::dist::SlotLayout layout(DF_CALC | DF_ALL_MEASURES);
  qvl::dist::PairTables tables;
  ASSERT_EQ(0, tables.Allocate(layout.slots, n));
  EXPECT_EQ(qvl::dist::PairTables::BytesFor(layout.slots, n), static_cast<double>(tables.bytes()));

  obj.Settings.PopDistFlags = DF_CALC | DF_DPS;
  ASSERT_EQ(0, obj.CalcDistancesInd(1));
  EXPECT_TRUE(obj.IndCounts.empty());
}

// The menu may run the individual distances again on the same data: the
// released counters are counted anew without the marks and the log line
// that a run still holding them would not have shown, and the files are the
// same.
TEST(IndividualDistances, SecondRunCountsTheReleasedCountersQuietly) {
  DistRun run(RandomIndividuals(2, 6, 4, 5));
  AnalyseDataObj& obj = run.obj();
  obj.Settings.PopDistFlags = DF_CALC | DF_DPS | DF_DS;
  ASSERT_EQ(0, obj.CalcDistancesInd(1));
  ASSERT_TRUE(obj.IndCounts.empty());
  const std::string first = run.Read("Distance_data/POSA_Ind.txt") + run.Read("Distance_data/DSG_Ind.txt");
  const std::string log = run.Log();
  const std::string counted = "Count Allels per Individual ...";
  ASSERT_NE(std::string::npos, log.find(counted));
  ASSERT_EQ(0, obj.CalcDistancesInd(1));
  EXPECT_EQ(first, run.Read("Distance_data/POSA_Ind.txt") + run.Read("Distance_data/DSG_Ind.txt"));
  const std::string added = run.Log().substr(log.size());
  EXPECT_EQ(std::string::npos, added.find(counted)) << added;
  EXPECT_NE(std::string::npos, added.find("Calculate Individual Distances..."));
}
