// Bootstrap confidence intervals over loci of the pairwise and the global
// F-statistics: a replicate summed from cached per-locus components equals
// a recount of its drawn loci bit for bit; the intervals do not depend on
// the thread count and repeat with the seed; on a three-locus fixture they
// are the extremes found by enumerating every draw of three loci.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fstat/fst_ci.h"
#include "fstat/fstathelpers.h"
#include "numeric/locusboot.h"
#include "numeric/streams.h"
#include "pair_testdata.h"
#include "testsupport.h"

namespace {

// The data file with the columns of the loci of `drawn`, in its order.
std::string DrawnLociFile(const std::string& text, const std::vector<std::int32_t>& drawn) {
  const int cf = text[0] - '0';
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> cells = pairtest::SplitTabs(text.substr(at, end - at));
    at = end + 1;
    if (cells.size() < 3) continue;
    std::string line = cells[0] + "\t" + cells[1] + "\t" + cells[2];
    for (std::int32_t l : drawn)
      for (int k = 0; k < cf; ++k) {
        const std::size_t c = static_cast<std::size_t>(3 + l * cf + k);
        line += "\t" + (c < cells.size() ? cells[c] : std::string());
      }
    out += line + "\n";
  }
  return out;
}

struct Recount {
  double pair[3];
  double global[3];
};

// Pair (a, b) and the global values of the drawn loci, counted afresh from
// the genotypes of a data file that holds those loci.
Recount RecountDrawn(const std::string& path, std::uint32_t flags, const std::vector<std::int32_t>& drawn, int a,
                     int b) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("drawn.dat"), DrawnLociFile(qvltest::ReadFile(path), drawn));
  AnalyseDataObj obj;
  pairtest::LoadDat(dir.file("drawn.dat"), obj);
  obj.Settings.FstFlags = flags;
  const int loci = static_cast<int>(drawn.size());
  const int p = obj.PopulationCount;
  CMatrix m[3];
  for (CMatrix& x : m) x.Create(p, p);
  CMatrix perLocus;
  FST_SINGLE_WC84(obj, a, b, m, obj.PopCounts, loci, a, b, nullptr, perLocus);
  Recount r;
  for (int s = 0; s < 3; ++s) r.pair[s] = m[s].Cell(a, b);
  double gst, gstPrime;
  FST_GLOBAL_WC84(obj, r.global[0], r.global[1], r.global[2], gst, gstPrime, nullptr, obj.PopCounts, loci, p);
  return r;
}

void ExpectSameBits(const qvl::fst::PairResult& v, const double* expected, const std::string& what) {
  EXPECT_EQ(expected[0], v.fst) << what;
  EXPECT_EQ(expected[1], v.fit) << what;
  EXPECT_EQ(expected[2], v.fis) << what;
}

TEST(FstCi, ReplicateSumEqualsRecountOfTheDrawnLoci) {
  struct Case {
    std::string path;
    std::uint32_t choice;
  };
  const Case cases[] = {{pairtest::ExampleData("nancycats.dat"), FF_H_OBS},
                        {pairtest::FixturePath("mixed.dat"), FF_H_OBS},
                        {pairtest::FixturePath("mixed.dat"), FF_H_EXP},
                        {pairtest::FixturePath("mixed.dat"), FF_H_AUTO},
                        {qvltest::DataPath("p3miss.dat"), FF_H_AUTO}};
  for (const Case& c : cases) {
    AnalyseDataObj obj;
    pairtest::LoadDat(c.path, obj);
    obj.Settings.FstFlags = c.choice;
    const int loci = obj.LociCount;
    const int p = obj.PopulationCount;
    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*obj.DataSet, obj.PopCounts, loci, c.choice, obj.UndefinedValue, 2);
    const qvl::fst::ComponentSource pairs = qvl::fst::PairComponents(estimator, 1);
    const qvl::fst::LocusComponentTable global =
        qvl::fst::GlobalComponents(obj.PopCounts, loci, p, qvl::fst::HetChoiceFromFlags(c.choice), obj.UndefinedValue);
    // Eleven replicates: one block of lanes summed side by side and three alone.
    const qvl::LocusBootstrap boot(loci, 11, qvl::StreamRandom(9, "fst ci"));
    std::vector<std::int32_t> inOrder;
    for (int l = 0; l < loci; ++l) inOrder.push_back(l);
    // The replicates' Fst as the interval run sums them (groups of pairs on two threads).
    const int pairCount = p * (p - 1) / 2;
    std::vector<double> runFst;
    qvl::fst::BootstrapIntervals(pairCount, qvl::fst::PairComponents(estimator, 2), boot, 1u, 2, obj.UndefinedValue,
                                 &runFst);
    ASSERT_EQ(static_cast<std::size_t>(pairCount * boot.replicates()), runFst.size());
    int item = 0;
    auto check = [&](const qvl::fst::LocusComponents* components, int a, int b, bool pair) {
      const std::string what = c.path + (pair ? " pair " + std::to_string(a) + "," + std::to_string(b) : " global");
      auto expected = [&](const Recount& r) { return pair ? r.pair : r.global; };
      // The estimate: the loci in their order.
      ExpectSameBits(qvl::fst::SumComponents(components, inOrder.data(), loci, obj.UndefinedValue),
                     expected(RecountDrawn(c.path, c.choice, inOrder, a, b)), what + " estimate");
      const std::vector<qvl::fst::PairResult> replicates =
          qvl::fst::ReplicateValues(components, boot, obj.UndefinedValue);
      for (int r = 0; r < boot.replicates(); ++r) {
        const std::vector<std::int32_t> drawn(boot.Replicate(r), boot.Replicate(r) + loci);
        const Recount recount = RecountDrawn(c.path, c.choice, drawn, a, b);
        ExpectSameBits(replicates[static_cast<std::size_t>(r)], expected(recount),
                       what + " replicate " + std::to_string(r));
        const double run = runFst[static_cast<std::size_t>(r * pairCount + item)];
        if (pair) {
          EXPECT_TRUE(run == recount.pair[0] || (std::isnan(run) && recount.pair[0] == obj.UndefinedValue)) << what;
        }
      }
    };
    std::vector<qvl::fst::LocusComponents> components(static_cast<std::size_t>(loci));
    for (int a = 0, k = 0; a + 1 < p; ++a)
      for (int b = a + 1; b < p; ++b, ++k) {
        if (k % 11 != 0 && p > 5) continue;  // a spread of the pairs of the larger data set
        pairs(k, 0, components.data());
        item = k;
        check(components.data(), a, b, true);
      }
    check(&global.At(0, 0), 0, 1, false);
  }
}

TEST(FstCi, IntervalsDoNotDependOnTheThreadCount) {
  AnalyseDataObj obj;
  pairtest::LoadDat(pairtest::ExampleData("nancycats.dat"), obj);
  pair_fast::PairFastEstimator estimator;
  estimator.Setup(*obj.DataSet, obj.PopCounts, obj.LociCount, FF_H_OBS, obj.UndefinedValue);
  const int pairs = obj.PopulationCount * (obj.PopulationCount - 1) / 2;
  const qvl::LocusBootstrap boot(obj.LociCount, 500, qvl::StreamRandom(4, "fst ci"));
  std::vector<double> fstOne, fstMore;
  const auto one = qvl::fst::BootstrapIntervals(pairs, qvl::fst::PairComponents(estimator, 1), boot, 7u, 1,
                                                obj.UndefinedValue, &fstOne);
  // The intervals are PercentileInterval's of the item's replicate values.
  std::vector<qvl::fst::LocusComponents> components(static_cast<std::size_t>(obj.LociCount));
  for (int item : {0, 5, pairs - 1}) {
    qvl::fst::PairComponents(estimator, 1)(item, 0, components.data());
    const std::vector<qvl::fst::PairResult> replicates =
        qvl::fst::ReplicateValues(components.data(), boot, obj.UndefinedValue);
    for (int s = 0; s < 3; ++s) {
      std::vector<double> v;
      for (const qvl::fst::PairResult& r : replicates) {
        const double x = s == 0 ? r.fst : s == 1 ? r.fit : r.fis;
        v.push_back(x == obj.UndefinedValue ? NAN : x);
      }
      for (double level : {0.95, 0.99}) {
        const qvl::PercentileBounds expected = qvl::PercentileInterval(v, level);
        const qvl::PercentileBounds& got = level == 0.95
                                               ? one[static_cast<std::size_t>(item)][static_cast<std::size_t>(s)].ci95
                                               : one[static_cast<std::size_t>(item)][static_cast<std::size_t>(s)].ci99;
        EXPECT_EQ(expected.low, got.low) << item << " " << s << " " << level;
        EXPECT_EQ(expected.high, got.high) << item << " " << s << " " << level;
        EXPECT_EQ(expected.used, got.used);
      }
    }
  }
  for (int threads : {2, 7}) {
    const auto more = qvl::fst::BootstrapIntervals(pairs, qvl::fst::PairComponents(estimator, threads), boot, 7u,
                                                   threads, obj.UndefinedValue, &fstMore);
    ASSERT_EQ(fstOne.size(), fstMore.size());
    for (std::size_t i = 0; i < fstOne.size(); ++i)
      if (!std::isnan(fstOne[i]) || !std::isnan(fstMore[i])) {
        ASSERT_EQ(fstOne[i], fstMore[i]) << i;
      }
    ASSERT_EQ(one.size(), more.size());
    for (std::size_t i = 0; i < one.size(); ++i)
      for (int s = 0; s < 3; ++s) {
        const qvl::fst::BootstrapInterval& x = one[i][static_cast<std::size_t>(s)];
        const qvl::fst::BootstrapInterval& y = more[i][static_cast<std::size_t>(s)];
        EXPECT_EQ(x.ci95.low, y.ci95.low);
        EXPECT_EQ(x.ci95.high, y.ci95.high);
        EXPECT_EQ(x.ci99.low, y.ci99.low);
        EXPECT_EQ(x.ci99.high, y.ci99.high);
        EXPECT_EQ(x.ci95.used, y.ci95.used);
      }
  }
}

// The file of a whole run.
std::string CiFile(const std::vector<std::string>& words, const std::string& data = "p3miss.dat") {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("d.dat"),
                     qvltest::ReadFile(data == "p3miss.dat" ? qvltest::DataPath(data) : pairtest::ExampleData(data)));
  std::vector<std::string> args = {"-i", "d.dat", "-fst", "pairwise", "global", "n=0"};
  args.insert(args.end(), words.begin(), words.end());
  const qvltest::RunResult run = qvltest::RunQvl(args, dir.path());
  EXPECT_EQ(1, run.status) << run.output;
  return qvltest::ReadFile(dir.file("d.dat_QVLresult00/F-Statistic/FST_WC84-CI.xls"));
}

TEST(FstCi, RunsRepeatWithTheSeedOnAnyThreadCount) {
  const std::string first = CiFile({"ci=300", "-seed", "5", "-threads", "1"}, "nancycats.dat");
  ASSERT_NE(std::string::npos, first.find("Number of bootstrap replicates is: 300\n"));
  EXPECT_EQ(first, CiFile({"ci=300", "-seed", "5", "-threads", "2"}, "nancycats.dat"));
  EXPECT_EQ(first, CiFile({"ci=300", "-seed", "5", "-threads", "7"}, "nancycats.dat"));
  EXPECT_NE(first, CiFile({"ci=300", "-seed", "6", "-threads", "7"}, "nancycats.dat"));
}

// p3miss.dat has three loci: a replicate is one of 27 equally likely
// ordered draws. Fst, Fit and Fis of a draw are ratios of summed
// components, so their extremes are draws of one locus three times, each
// of chance 1/27 > 2.5 %: with 4000 replicates both ends of the 95 % and
// the 99 % intervals are, but for a chance far below 1e-6, the smallest and
// the largest value of the 27 draws, each recounted from the counters. Mid
// has no data at M2: its pairs are undefined in the draw M2 M2 M2 alone.
TEST(FstCi, ThreeLociIntervalsAreTheEnumeratedExtremes) {
  // The command line's heterozygosity is the observed one.
  const double undefined = AnalyseDataObj().UndefinedValue;
  // [item][statistic]: pairs 0-1, 0-2, 1-2, then global.
  std::vector<std::vector<std::vector<double>>> values(4, std::vector<std::vector<double>>(3));
  for (int x = 0; x < 27; ++x) {
    const std::vector<std::int32_t> drawn = {x % 3, x / 3 % 3, x / 9};
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int k = 0; k < 3; ++k) {
      const Recount r = RecountDrawn(qvltest::DataPath("p3miss.dat"), FF_H_OBS, drawn, pairs[k][0], pairs[k][1]);
      for (int s = 0; s < 3; ++s)
        if (r.pair[s] != undefined)
          values[static_cast<std::size_t>(k)][static_cast<std::size_t>(s)].push_back(r.pair[s]);
      if (k == 0)
        for (int s = 0; s < 3; ++s) values[3][static_cast<std::size_t>(s)].push_back(r.global[s]);
    }
  }
  EXPECT_EQ(26u, values[0][0].size());
  EXPECT_EQ(27u, values[1][0].size());
  EXPECT_EQ(26u, values[2][0].size());

  const std::string text = CiFile({"ci=4000", "-seed", "3"});
  // Rows: three pairs, then Fst, Fit, Fis of the global values.
  std::vector<std::vector<std::string>> rows;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::vector<std::string> cells = pairtest::SplitTabs(text.substr(at, end - at));
    if (cells.size() >= 7 && cells.back() != "Replicates") rows.push_back(cells);
    at = end + 1;
  }
  ASSERT_EQ(6u, rows.size()) << text;
  auto fixed = [](double v) {
    char cell[64];
    std::snprintf(cell, sizeof cell, "%f", v);
    return std::string(cell);
  };
  for (int row = 0; row < 6; ++row) {
    const bool pair = row < 3;
    const std::vector<double>& v =
        values[static_cast<std::size_t>(pair ? row : 3)][static_cast<std::size_t>(pair ? 0 : row - 3)];
    const std::vector<std::string>& cells = rows[static_cast<std::size_t>(row)];
    const std::size_t first = pair ? 3 : 2;  // the 95 % low cell
    const std::string low = fixed(*std::min_element(v.begin(), v.end()));
    const std::string high = fixed(*std::max_element(v.begin(), v.end()));
    EXPECT_EQ(low, cells[first]) << text;
    EXPECT_EQ(high, cells[first + 1]) << text;
    EXPECT_EQ(low, cells[first + 2]) << text;
    EXPECT_EQ(high, cells[first + 3]) << text;
  }
}

}  // namespace

namespace {

std::vector<std::vector<std::string>> TabRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(pairtest::SplitTabs(line));
  return rows;
}

std::string Fixed(const std::string& number) {
  char cell[64];
  std::snprintf(cell, sizeof cell, "%f", std::stod(number));
  return cell;
}

// The 95 % intervals of the CI file stand in results.tsv (the pairs' Fst
// rows and the global Fst, Fit and Fis rows over loci), the pairs' q-values
// are there, and the report's Fst tree carries support from the replicates.
TEST(FstCi, IntervalsReachTheTidyTableAndTheTree) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("d.dat"), qvltest::ReadFile(pairtest::ExampleData("nancycats.dat")));
  const qvltest::RunResult run =
      qvltest::RunQvl({"-i", "d.dat", "-fst", "pairwise", "global", "n=50", "ci=200", "-seed", "5"}, dir.path());
  ASSERT_EQ(1, run.status) << run.output;
  const std::string folder = dir.file("d.dat_QVLresult00/");
  std::map<std::string, std::vector<std::string>> tidy;
  for (const std::vector<std::string>& row : TabRows(qvltest::ReadFile(folder + "results.tsv")))
    if (row.size() == 13 && row[4] == "all") tidy[row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3]] = row;
  int pairs = 0, global = 0;
  bool inPairs = false;
  for (const std::vector<std::string>& row : TabRows(qvltest::ReadFile(folder + "F-Statistic/FST_WC84-CI.xls"))) {
    if (row.size() == 1 && row[0] == "Pairwise Fst:") inPairs = true;
    if (row.size() != 8 && row.size() != 7) continue;
    if (row.back() == "Replicates") continue;
    const bool pair = row.size() == 8;
    const std::string key = pair ? "pairwise F|Fst|" + row[0] + "|" + row[1] : "global F|" + row[0] + "|all|NA";
    ASSERT_EQ(1u, tidy.count(key)) << key;
    const std::vector<std::string>& t = tidy[key];
    const std::size_t low = pair ? 3 : 2;
    EXPECT_EQ(row[low - 1], Fixed(t[5])) << key;
    EXPECT_EQ(row[low], Fixed(t[9])) << key;
    EXPECT_EQ(row[low + 1], Fixed(t[10])) << key;
    if (pair) {
      EXPECT_NE("NA", t[12]) << key << ": the pair's q-value";
    }
    ++(pair ? pairs : global);
  }
  EXPECT_TRUE(inPairs);
  EXPECT_EQ(136, pairs);
  EXPECT_EQ(3, global);
  // Inner node labels: support in whole percentages after ")".
  const std::string tree = qvltest::ReadFile(folder + "tree_fst.nwk");
  std::size_t labelled = 0;
  for (std::size_t at = tree.find(')'); at != std::string::npos; at = tree.find(')', at + 1))
    if (at + 1 < tree.size() && std::isdigit(static_cast<unsigned char>(tree[at + 1]))) ++labelled;
  EXPECT_GT(labelled, 10u) << tree;
  EXPECT_TRUE(qvltest::FileExists(folder + "tree_fst_consensus.nwk"));
}

}  // namespace
