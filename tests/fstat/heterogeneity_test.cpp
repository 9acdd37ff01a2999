/*
 * Checks resampled confidence intervals for F-statistics at three levels: the accumulator that
 * keeps the extreme values, the pairwise and global functions fed with hand-filled per-locus
 * matrices, and the complete analysis step. Results are read back from LocusFHeterogeneity.xls
 * and, where a test creates a report object, from its rows as well. An accumulator has to be
 * initialised with the number of values before it takes any, and it answers once all of them have
 * arrived. The later tests recompute the replicas with a plain reference routine; this works
 * because reference and session start from the same seed and must consume random numbers in the
 * same order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fstat/cconfidenz.h"
#include "fstat/fstathelpers.h"
#include "fstat/global_replica.h"
#include "fstb_fixture.h"
#include "numeric/ordering.h"
#include "numeric/randsci.h"

namespace {

using fstbtest::BuildData;
using fstbtest::Pop;
using fstbtest::Session;

// Marks a locus without a defined value. The number is exactly representable as a double, so
// comparing with == is reliable.
constexpr double kUndef = -32767.0;

// 1 ... n in a fixed shuffled order.
std::vector<double> Shuffled(int n) {
  // Because the values are 1 to n, each value equals its own rank, and an expected bound can be
  // read directly as a rank.
  std::vector<double> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  qvl::RandomGenerator g;
  g.Seed(11);
  for (int i = n - 1; i > 0; --i) {
    int j = static_cast<int>(g.Next() * (i + 1));
    // The clamp keeps the index inside the unshuffled part even if the float product rounds up to
    // i + 1.
    std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(std::min(j, i))]);
  }
  return v;
}

TEST(CConfidenz, RanksOfTheBounds) {
  struct Case {
    int n;
    double lower95, upper95, lower99, upper99, mean;
  };
  // The bounds lie symmetrically, lower + upper = n + 1. For n = 1000 the 95% pair is rank 1000/40
  // = 25 from either end, so 25 and 976; the 99% pair is rank 1000/200 + 1 = 6 from either end, so
  // 6 and 995. For 200 the same arithmetic gives 5 and 196, then 2 and 199.
  for (const Case& c : {Case{1000, 25, 976, 6, 995, 500.5}, Case{200, 5, 196, 2, 199, 100.5}}) {
    CConfidenz conf;
    EXPECT_EQ(10, conf.Init(c.n));
    for (double x : Shuffled(c.n)) ASSERT_EQ(0, conf.DatenUebergabe(x));
    double up = 0, lo = 0;
    ASSERT_EQ(0, conf.GetIntervall95(up, lo));
    EXPECT_EQ(c.lower95, lo) << c.n;
    EXPECT_EQ(c.upper95, up) << c.n;
    ASSERT_EQ(0, conf.GetIntervall99(up, lo));
    EXPECT_EQ(c.lower99, lo) << c.n;
    EXPECT_EQ(c.upper99, up) << c.n;
    // Exact equality is fair here, since sums of small integers carry no rounding error: (1 +
    // 1000) / 2 = 500.5.
    EXPECT_EQ(c.mean, conf.Mean());
    // One value too many is refused and changes nothing.
    EXPECT_EQ(-2, conf.DatenUebergabe(1e9));
    ASSERT_EQ(0, conf.GetIntervall95(up, lo));
    EXPECT_EQ(c.upper95, up);
  }
}

// Pins the return codes: 10 for a successful Init, -10 for a count of zero, 0 for a negative count
// that empties the object, and -1 for a value or a query that comes too early.
TEST(CConfidenz, PreparationAndIncompleteStreams) {
  CConfidenz conf;
  EXPECT_EQ(-1, conf.DatenUebergabe(1.0));
  EXPECT_EQ(-10, conf.Init(0));
  EXPECT_EQ(10, conf.Init(100));
  conf.DatenUebergabe(3.0);
  // Both outputs start at 7 so that the check on up below can show that a failed query leaves it
  // untouched.
  double up = 7, lo = 7;
  EXPECT_EQ(-1, conf.GetIntervall95(up, lo));  // 1 of 100 values
  EXPECT_EQ(7, up);
  EXPECT_EQ(-1.0, conf.Mean());
  EXPECT_EQ(0, conf.Init(-1));  // emptied
  EXPECT_EQ(0, conf.size);
  EXPECT_EQ(-1, conf.DatenUebergabe(1.0));
  // Below 40 values the arrays have one entry: no rank to report, nothing
  // read outside them.
  EXPECT_EQ(10, conf.Init(39));
  for (int i = 0; i < 39; ++i) EXPECT_EQ(0, conf.DatenUebergabe(i));
  EXPECT_EQ(-1, conf.GetIntervall95(up, lo));
  EXPECT_EQ(-1, conf.GetIntervall99(up, lo));
  // The mean needs no ranks, so it is available although both intervals are refused: (0 + 38) / 2
  // = 19.
  EXPECT_EQ(19.0, conf.Mean());
}

// The arrays after every value, as the whole-array insertion sort by
// qvl::CompareAscending leaves them: streams with many ties, both zeros
// and (from some point on) NaN, whose order is not a total one.
TEST(CConfidenz, ArraysEqualTheWholeSortAfterEveryValue) {
  // Elements move only on a strictly positive comparison, so values that compare equal keep their
  // present order. That order is part of the expected result, because the arrays are compared byte
  // by byte.
  auto sortAll = [](std::vector<double>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
      const double x = v[i];
      std::size_t j = i;
      while (j > 0 && qvl::CompareAscending(v[j - 1], x) > 0) {
        v[j] = v[j - 1];
        --j;
      }
      v[j] = x;
    }
  };
  // A byte comparison tells -0.0 from 0.0 and lets a NaN match an identical NaN; == on doubles
  // would do neither.
  auto sameBits = [](const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
  };
  // -1 means no NaN at all; the other starts put the first possible NaN at the very beginning, in
  // mid-stream and among the last ten values.
  for (int nanFrom : {-1, 0, 150, 390}) {
    SCOPED_TRACE(testing::Message() << "NaN from value " << nanFrom);
    const int n = 400;
    CConfidenz conf;
    conf.Init(n);
    // The model starts from copies taken after Init, so slots that have not been filled yet agree
    // as well.
    std::vector<double> upper(conf.upper), lower(conf.lower);
    const int last = conf.last;
    qvl::RandomGenerator g;
    g.Seed(3);
    for (int i = 0; i < n; ++i) {
      const int k = static_cast<int>(g.Next() * 9.0f);
      // Nine outcomes at most in normal draws make ties frequent: k = 0 gives -0.0, k = 1 and k =
      // 4 both give 0.0, k = 2 gives -0.5 and k = 8 gives 1.0, or NaN once nanFrom is reached.
      double x = k == 0 ? -0.0 : k == 1 ? 0.0 : 0.25 * (k - 4);
      if (nanFrom >= 0 && i >= nanFrom && k == 8) x = std::nan("");
      ASSERT_EQ(0, conf.DatenUebergabe(x));
      // While filling, upper is written from its top end downwards and lower from its start
      // upwards. From then on each value overwrites upper[0] and lower[last], which after sorting
      // hold the least extreme entries. These two slots therefore act as scratch space, and the
      // other last entries of each array are the true extremes as long as no NaN is involved.
      const int filled = i < last ? i : last;
      upper[static_cast<std::size_t>(last - filled)] = x;
      lower[static_cast<std::size_t>(filled)] = x;
      // Sorting starts with the value that fills the final slot; until then the arrays stay in
      // arrival order.
      if (i >= last) {
        sortAll(upper);
        sortAll(lower);
      }
      ASSERT_TRUE(sameBits(upper, conf.upper)) << i;
      ASSERT_TRUE(sameBits(lower, conf.lower)) << i;
    }
  }
}

TEST(Heterogeneity, LociPerReplica) {
  struct Case {
    int setting, loci, expected;
  };
  // Zero selects all loci and -1 one fewer than all. A setting above the number of loci also ends
  // at one fewer, so 12 of 10 gives 9, while exactly 10 of 10 is accepted. Large negative settings
  // stop at 2 here, and with one locus or none the result is still 1, which keeps it usable as a
  // divisor.
  for (const Case& c : {Case{0, 10, 10}, Case{-1, 10, 9}, Case{3, 10, 3}, Case{12, 10, 9}, Case{-20, 10, 2},
                        Case{-1, 1, 1}, Case{10, 10, 10}, Case{0, 0, 1}})
    EXPECT_EQ(c.expected, LociPerReplica(c.setting, c.loci)) << c.setting << " of " << c.loci;
}

// Three populations, four loci; the per-locus matrix is filled by hand.
std::vector<Pop> ThreePops() {
  // The genotypes merely give the session its names and four loci; the expected numbers come from
  // the matrix that each test fills.
  return {{"P1", {{"100/102 100/102 100/102 100/102"}}},
          {"P2", {{"100/102 100/102 100/102 100/102"}}},
          {"Population3", {{"100/102 100/102 100/102 100/102"}}}};
}

std::string PairHeader(int replicas) {
  // There is no newline at the end, because each pair row begins with its own. The 3 of 4 loci
  // come from tests that leave ReplicaLoci at its default.
  return "Heterogeneity in F-Statistics among loci\n"
         "calculated by resampling (with replacement) over all loci\n\n"
         "Analysis takes 3 Loci out of 4 Loci total.\n"
         "QVL made " +
         std::to_string(replicas) +
         " replikas.\n\n"
         "\t\t\tFst\t\t\t\tFst\n"
         "\t\t95% lower\tmean\t95% upper\t\t99% lower\tmean\t99% upper";
}

// Pair 1-2: one defined locus only (0.25, drawn every time); pair 1-3:
// every locus 0.1; pair 2-3: no defined locus at all.
void FillPairs(CMatrix& m) {
  // Loci are the rows and population pairs the columns, in the order 1-2, 1-3, 2-3. The global
  // matrix is laid out the other way round, with loci as columns.
  m.Create(4, 3);
  for (int l = 0; l < 4; ++l) {
    m.Cell(l, 0) = l == 2 ? 0.25 : kUndef;
    m.Cell(l, 1) = 0.1;
    m.Cell(l, 2) = kUndef;
  }
}

// A column whose usable loci share one value has identical replicas, so both bounds and the mean
// equal that value whatever is drawn. This makes the text predictable without fixing a seed.
TEST(Heterogeneity, PairRowsIncludingDegenerateColumns) {
  Session s(BuildData({"A", "B", "C", "D"}, ThreePops()));
  AnalyseDataObj& o = s.obj();
  o.Settings.FstFlags = FF_HETEROGENEITY;
  o.Settings.ReplicaCount = 200;
  CMatrix m;
  FillPairs(m);
  ASSERT_EQ(0, LocusHeterogeneityPairs(o, qvl::Folder(s.path()), m));
  const std::string nd = "n.d.\tn.d.\tn.d.\t\tn.d.\tn.d.\tn.d.\t";
  EXPECT_EQ(PairHeader(200) +
                "\nP1\tP2\t0.250000\t0.250000\t0.250000\t\t0.250000\t0.250000\t0.250000\t"
                "\nP1\tPopulation3\t0.100000\t0.100000\t0.100000\t\t0.100000\t0.100000\t0.100000\t"
                "\nP2\tPopulation3\t" +
                nd,
            s.Read("LocusFHeterogeneity.xls"));
}

// The report receives the intervals the file holds, one row per bound and
// pair, NaN where the file says "n.d.".
TEST(Heterogeneity, PairIntervalsGoToTheReport) {
  Session s(BuildData({"A", "B", "C", "D"}, ThreePops()));
  AnalyseDataObj& o = s.obj();
  o.Settings.FstFlags = FF_HETEROGENEITY;
  o.Settings.ReplicaCount = 200;
  // The report is optional: the tests that leave it unset check the file alone.
  o.Report = std::make_unique<qvl::report::Results>();
  CMatrix m;
  FillPairs(m);
  ASSERT_EQ(0, LocusHeterogeneityPairs(o, qvl::Folder(s.path()), m));
  std::vector<std::string> rows;
  for (const qvl::report::Row& r : o.Report->rows()) {
    char line[128];
    std::snprintf(line, sizeof line, "%s|%s|%d|%d|%d|%g", r.analysis, r.statistic, r.population, r.population2, r.locus,
                  r.value);
    rows.push_back(line);
  }
  const char* const bounds[6] = {"95% lower", "95% mean", "95% upper", "99% lower", "99% mean", "99% upper"};
  std::vector<std::string> expected;
  // Pairs vary slowest and bounds fastest, giving 3 x 6 = 18 rows. Populations are numbered from
  // zero, and -2 stands in the locus field of these rows, which cover no single locus.
  for (const char* pair : {"0|1", "0|2", "1|2"})
    for (const char* b : bounds)
      expected.push_back(std::string("heterogeneity|Fst ") + b + "|" + pair + "|-2|" +
                         (pair[2] == '1'   ? "0.25"
                          : pair[0] == '0' ? "0.1"
                                           : "nan"));
  EXPECT_EQ(expected, rows);
}

TEST(Heterogeneity, FewReplicasGiveNoBounds) {
  // 39 lies just under the 40 values needed for a rank, so the mean is printed but the bounds are
  // not. With zero replicas there is no mean either.
  for (int replicas : {39, 1, 0}) {
    Session s(BuildData({"A", "B", "C", "D"}, ThreePops()));
    AnalyseDataObj& o = s.obj();
    o.Settings.FstFlags = FF_HETEROGENEITY;
    o.Settings.ReplicaCount = replicas;
    CMatrix m;
    FillPairs(m);
    ASSERT_EQ(0, LocusHeterogeneityPairs(o, qvl::Folder(s.path()), m));
    const std::string mean = replicas > 0 ? "0.100000" : "n.d.";
    const std::string mean12 = replicas > 0 ? "0.250000" : "n.d.";
    EXPECT_EQ(PairHeader(replicas) + "\nP1\tP2\tn.d.\t" + mean12 + "\tn.d.\t\tn.d.\t" + mean12 + "\tn.d.\t" +
                  "\nP1\tPopulation3\tn.d.\t" + mean + "\tn.d.\t\tn.d.\t" + mean + "\tn.d.\t" +
                  "\nP2\tPopulation3\tn.d.\tn.d.\tn.d.\t\tn.d.\tn.d.\tn.d.\t",
              s.Read("LocusFHeterogeneity.xls"))
        << replicas;
  }
}

TEST(Heterogeneity, FileOnlyBitWritesNothing) {
  Session s(BuildData({"A", "B", "C", "D"}, ThreePops()));
  // This flag without FF_HETEROGENEITY gets the file created, yet neither function puts text in
  // it.
  s.obj().Settings.FstFlags = FF_HETEROGENEITY_FILE;
  CMatrix m;
  FillPairs(m);
  LocusHeterogeneityPairs(s.obj(), qvl::Folder(s.path()), m);
  CMatrix g;
  g.Create(5, 4);
  LocusHeterogeneityGlobal(s.obj(), qvl::Folder(s.path()), g);
  EXPECT_TRUE(s.Exists("LocusFHeterogeneity.xls"));
  EXPECT_EQ("", s.Read("LocusFHeterogeneity.xls"));
}

const char kGlobalHeader[] =
    "\t\tFst\t\t\t\tFit\t\t\t\tFis\t\t\t\tFst\t\t\t\tFit\t\t\t\tFis\n"
    "\t95% lower\tmean\t95% upper\t\t95% lower\tmean\t95% upper\t\t95% lower\tmean\t95% upper"
    "\t\t99% lower\tmean\t99% upper\t\t99% lower\tmean\t99% upper\t\t99% lower\tmean\t99% upper\n"
    "Global:\t";

// Global scheme after the pairwise one: an empty line, the two header
// lines and the "Global:" line. Loci with an undefined Fst never enter.
TEST(Heterogeneity, GlobalAfterPairwise) {
  Session s(BuildData({"A", "B", "C", "D"}, ThreePops()));
  AnalyseDataObj& o = s.obj();
  o.Settings.FstFlags = FF_HETEROGENEITY;
  o.Settings.ReplicaCount = 1000;
  CMatrix pairs;
  FillPairs(pairs);
  LocusHeterogeneityPairs(o, qvl::Folder(s.path()), pairs);
  const std::string before = s.Read("LocusFHeterogeneity.xls");
  CMatrix g;
  // Rows 0, 1 and 2 carry Fst, Fit and Fis and the columns are loci. The remaining two rows are
  // left unfilled because the expected output does not depend on them.
  g.Create(5, 4);
  for (int l = 0; l < 4; ++l) {
    // The three usable loci agree and their values are exact binary fractions, so each replica
    // mean is exact too, as in 1.5 / 3 = 0.5.
    g.Cell(0, l) = l == 1 ? kUndef : 0.5;
    g.Cell(1, l) = l == 1 ? kUndef : 0.25;
    g.Cell(2, l) = l == 1 ? kUndef : -0.125;
  }
  ASSERT_EQ(0, LocusHeterogeneityGlobal(o, qvl::Folder(s.path()), g));
  auto t = [](const char* v) { return std::string(v) + "\t" + v + "\t" + v + "\t"; };
  // The first newline closes the last pair row, which has none of its own, and the second makes
  // the empty line.
  EXPECT_EQ(before + "\n\n" + kGlobalHeader + t("0.500000") + "\t" + t("0.250000") + "\t" + t("-0.125000") + "\t" +
                t("0.500000") + "\t" + t("0.250000") + "\t" + t("-0.125000") + "\n",
            s.Read("LocusFHeterogeneity.xls"));
}

TEST(Heterogeneity, GlobalAloneAndWithoutDefinedLoci) {
  Session s(BuildData({"A", "B", "C", "D"}, ThreePops()));
  AnalyseDataObj& o = s.obj();
  // Without a pairwise pass the global function has to write the title block itself. Its wording
  // differs from the pairwise one, "makes" instead of "made", so PairHeader cannot be reused here.
  o.Settings.FstFlags = FF_HETEROGENEITY | FF_NO_PAIRWISE;
  o.Settings.ReplicaLoci = 0;
  CMatrix g;
  g.Create(5, 4);
  // With no usable locus there is nothing to draw, and the call must still finish and print "n.d."
  // in all 18 places.
  for (int row = 0; row < 5; ++row)
    for (int l = 0; l < 4; ++l) g.Cell(row, l) = kUndef;
  ASSERT_EQ(0, LocusHeterogeneityGlobal(o, qvl::Folder(s.path()), g));
  const std::string nd = "n.d.\tn.d.\tn.d.\t";
  EXPECT_EQ(std::string("Heterogeneity in F-Statistics among loci\n"
                        "calculated by resampling (with replacement) over all loci\n\n"
                        "Analysis takes 4 Loci out of 4 Loci total.\n"
                        "QVL makes 1000 replikas.\n\n") +
                kGlobalHeader + nd + "\t" + nd + "\t" + nd + "\t" + nd + "\t" + nd + "\t" + nd + "\n",
            s.Read("LocusFHeterogeneity.xls"));
}

}  // namespace

namespace {

// A trailing tab yields a final empty cell, so "a\tb\t" gives three cells. The cell counts checked
// below include it.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

// The whole F-statistics step with three copies of the same locus: every
// replica mean is that locus's value, so each row's six numbers are the
// value itself: the pair's Fst, and the global Fst, Fit, Fis of GlobFst.xls.
TEST(Heterogeneity, WholeStepWithIdenticalLoci) {
  // Each string is one individual with the same genotype at all three loci.
  const std::string a = "100/102 100/102 100/102", b = "100/100 100/100 100/100", c = "102/104 102/104 102/104";
  const std::string d = "104/104 104/104 104/104", e = "100/104 100/104 100/104";
  Session s(BuildData({"A", "B", "C"}, {{"P1", {{a}, {b}, {b}}}, {"P2", {{c}, {d}, {a}}}, {"P3", {{e}, {b}, {d}}}}));
  AnalyseDataObj& o = s.obj();
  o.Settings.FstFlags = FF_H_OBS | FF_HETEROGENEITY | FF_GLOBAL;
  ASSERT_EQ(0, o.CalcDistancesSpecial(0));
  const std::string het = s.Read("F-Statistic/LocusFHeterogeneity.xls");
  const std::string glob = s.Read("F-Statistic/GlobFst.xls");
  std::vector<std::string> lines;
  // The <= keeps the text after the last newline as a line of its own, even when it is empty.
  for (std::size_t start = 0; start <= het.size();) {
    std::size_t end = het.find('\n', start);
    if (end == std::string::npos) end = het.size();
    lines.push_back(het.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ("Analysis takes 2 Loci out of 3 Loci total.", lines[3]);
  // Pair rows: names, then lower, mean, upper, empty, lower, mean, upper.
  const char* pairs[3][2] = {{"P1", "P2"}, {"P1", "P3"}, {"P2", "P3"}};
  for (int r = 0; r < 3; ++r) {
    // Eight lines of title and column headings, 0 to 7, come before the pair rows. Each row splits
    // into 2 names + 3 + 1 empty + 3 + 1 empty from the trailing tab = 10 cells.
    std::vector<std::string> cells = SplitTabs(lines[static_cast<std::size_t>(8 + r)]);
    ASSERT_EQ(10u, cells.size()) << lines[static_cast<std::size_t>(8 + r)];
    EXPECT_EQ(pairs[r][0], cells[0]);
    EXPECT_EQ(pairs[r][1], cells[1]);
    for (int k : {3, 4, 6, 7, 8}) EXPECT_EQ(cells[2], cells[static_cast<std::size_t>(k)]) << r;
    EXPECT_EQ("", cells[5]);
  }
  EXPECT_EQ("", lines[11]);
  EXPECT_EQ(0u, lines[14].rfind("Global:\t", 0));
  std::vector<std::string> global = SplitTabs(lines[14]);
  // One label plus six groups of three values and an empty cell: 1 + 6 x 4 = 25. Value k of group
  // t is therefore cell 1 + 4t + k; the mean of the third group is cell 10.
  ASSERT_EQ(25u, global.size());
  // Returns the printed text between the label and the end of its line, so the two files are
  // compared digit for digit without parsing numbers.
  auto value = [&](const std::string& label) {
    std::size_t at = glob.find(label);
    return glob.substr(at + label.size(), glob.find('\n', at) - at - label.size());
  };
  const std::string fst = value("global Fst over all loci:\t"), fit = value("global Fit over all loci:\t"),
                    fis = value("global Fis over all loci:\t");
  const std::string expected[6] = {fst, fit, fis, fst, fit, fis};
  for (int t = 0; t < 6; ++t)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(expected[t], global[static_cast<std::size_t>(1 + 4 * t + k)]) << t;
}

}  // namespace

namespace {

// The replicas as the design defines them, locus by locus: loci drawn one
// at a time, an unusable one passed over, the sum taken over the loci in
// their order, each as often as drawn.
void ReferenceReplicas(const std::vector<std::vector<double>>& rows, int perReplica, int replicas,
                       qvl::RandomGenerator& random, std::vector<CConfidenz>& out) {
  const int nLoci = static_cast<int>(rows[0].size());
  // A locus must be defined in all rows, since one set of draws serves them together; a gap in Fit
  // alone also removes the locus from Fst and Fis.
  auto usable = [&](int l) {
    for (const std::vector<double>& r : rows)
      if (r[static_cast<std::size_t>(l)] == kUndef) return false;
    return true;
  };
  out.assign(rows.size(), CConfidenz());
  for (CConfidenz& c : out) c.Init(replicas);
  bool any = false;
  for (int l = 0; l < nLoci; ++l) any = any || usable(l);
  // Returning here avoids an endless search for a usable locus and consumes no random numbers. The
  // accumulators stay incomplete, which Bounds turns into NaN.
  if (!any) return;
  std::vector<int> times(static_cast<std::size_t>(nLoci));
  for (int rep = 0; rep < replicas; ++rep) {
    std::fill(times.begin(), times.end(), 0);
    for (int got = 0; got < perReplica;) {
      int l = static_cast<int>(qvl::Scaled(random, static_cast<float>(nLoci)));
      if (l >= nLoci) l = nLoci - 1;
      // A rejected draw has already advanced the generator but does not count towards perReplica.
      // Code under test must reject in the same way, or all later draws would shift.
      if (!usable(l)) continue;
      ++times[static_cast<std::size_t>(l)];
      ++got;
    }
    // Draws are turned into counts first so that the sum runs in locus order. Floating-point
    // addition depends on order, and adding in draw order could change the last bits.
    for (std::size_t row = 0; row < rows.size(); ++row) {
      double sum = 0.0;
      for (int l = 0; l < nLoci; ++l)
        for (int t = 0; t < times[static_cast<std::size_t>(l)]; ++t) sum += rows[row][static_cast<std::size_t>(l)];
      out[row].DatenUebergabe(sum / perReplica);
    }
  }
}

// The six report values of one statistic: 95 % lower, mean, upper, then 99 %.
std::vector<double> Bounds(const CConfidenz& c) {
  double up95 = 0, lo95 = 0, up99 = 0, lo99 = 0;
  // Completeness is tested explicitly, because Mean reports an unfinished stream with -1.0, which
  // could be taken for a value.
  const bool have = c.expected > 0 && c.given == c.expected;
  const bool b95 = c.GetIntervall95(up95, lo95) == 0 && have;
  const bool b99 = c.GetIntervall99(up99, lo99) == 0 && have;
  const double na = qvl::report::kNA;
  return {b95 ? lo95 : na, have ? c.Mean() : na, b95 ? up95 : na,
          b99 ? lo99 : na, have ? c.Mean() : na, b99 ? up99 : na};
}

std::vector<double> ReportValues(const qvl::report::Results& report) {
  std::vector<double> v;
  for (const qvl::report::Row& r : report.rows()) v.push_back(r.value);
  return v;
}

// Values are compared with == and no tolerance, so a difference in the last bit between two
// nonzero numbers fails. NaN has to meet NaN, and 0.0 matches -0.0. A size mismatch ends this
// helper but not the calling test.
void ExpectSameBits(const std::vector<double>& expected, const std::vector<double>& got) {
  ASSERT_EQ(expected.size(), got.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!(std::isnan(expected[i]) && std::isnan(got[i]))) {
      EXPECT_EQ(expected[i], got[i]) << i;
    }
}

// Twelve populations (66 pairs, more than one chunk of pairs for every
// thread count), seven loci; the per-locus values carry repeats, undefined
// loci in some pairs, a pair with a single defined locus and one with none.
std::vector<Pop> SamePops(int count, int loci) {
  std::string genotypes = "100/102";
  for (int l = 1; l < loci; ++l) genotypes += " 100/102";
  std::vector<Pop> pops;
  for (int q = 0; q < count; ++q) pops.push_back({"Q" + std::to_string(q), {{genotypes}}});
  return pops;
}

// Columns 5 and 9 are the degenerate pairs. Elsewhere one or two of the seven loci are undefined,
// such as loci 0 and 5 in column 0. Defined values run from -0.03 to 0.13; locus 1 in column 2
// gives 27 % 17 = 10, hence 0.07.
double PairValue(int l, int column) {
  if (column == 5) return kUndef;
  if (column == 9) return l == 4 ? 0.75 : kUndef;
  if ((l * 7 + column) % 5 == 0) return kUndef;
  return 0.01 * ((l * 13 + column * 7) % 17) - 0.03;
}

TEST(Heterogeneity, PairReplicasEqualTheLocusByLocusFormOnEveryThreadCount) {
  const int nLoci = 7;
  const int nPairs = 66;
  for (int setting : {-1, 0, 3, 12}) {
    SCOPED_TRACE(testing::Message() << "loci per replica setting " << setting);
    const int perReplica = LociPerReplica(setting, nLoci);
    const int replicas = 203;  // not a multiple of the replicas summed side by side
    // One generator runs through all columns in order, so the draws of a pair depend on how many
    // the earlier pairs consumed. Dividing the pairs among threads must not alter this sequence.
    qvl::RandomGenerator random;
    random.Seed(17);
    std::vector<double> expected;
    for (int column = 0; column < nPairs; ++column) {
      std::vector<std::vector<double>> rows(1);
      for (int l = 0; l < nLoci; ++l) rows[0].push_back(PairValue(l, column));
      std::vector<CConfidenz> c;
      ReferenceReplicas(rows, perReplica, replicas, random, c);
      for (double v : Bounds(c[0])) expected.push_back(v);
    }
    const float next = random.Next();  // the generator is left where the design leaves it
    std::string serialFile;
    // One thread has to come first, because its file is the reference for the other counts.
    for (int threads : {1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      Session s(BuildData({"A", "B", "C", "D", "E", "F", "G"}, SamePops(12, nLoci)));
      AnalyseDataObj& o = s.obj();
      o.Settings.FstFlags = FF_HETEROGENEITY;
      o.Settings.ReplicaCount = replicas;
      o.Settings.ReplicaLoci = setting;
      o.Settings.Threads = threads;
      o.Report = std::make_unique<qvl::report::Results>();
      CMatrix m;
      m.Create(nLoci, nPairs);
      for (int l = 0; l < nLoci; ++l)
        for (int column = 0; column < nPairs; ++column) m.Cell(l, column) = PairValue(l, column);
      // Seeding directly before the call gives the session the same starting point as the
      // reference, whatever the setup did with the generator.
      o.Draws().random.Seed(17);
      ASSERT_EQ(0, LocusHeterogeneityPairs(o, qvl::Folder(s.path()), m));
      EXPECT_EQ(next, o.Draws().random.Next());
      ExpectSameBits(expected, ReportValues(*o.Report));
      const std::string file = s.Read("LocusFHeterogeneity.xls");
      if (threads == 1)
        serialFile = file;
      else
        EXPECT_EQ(serialFile, file);
    }
  }
}

TEST(Heterogeneity, GlobalReplicasEqualTheLocusByLocusForm) {
  const int nLoci = 9;
  // Locus 3 lacks its Fit, locus 6 everything: neither may enter a replica.
  std::vector<std::vector<double>> rows(3);
  // Apart from the gaps, values differ by statistic and locus; row 1 at locus 2 gives 0.1 - 0.013
  // x 4 = 0.048.
  for (int row = 0; row < 3; ++row)
    for (int l = 0; l < nLoci; ++l)
      rows[static_cast<std::size_t>(row)].push_back(
          (l == 6 || (l == 3 && row == 1)) ? kUndef : 0.1 * row - 0.013 * ((l * 5 + row) % 7));
  for (int setting : {-1, 4}) {
    SCOPED_TRACE(testing::Message() << "loci per replica setting " << setting);
    const int replicas = 150;
    qvl::RandomGenerator random;
    random.Seed(5);
    std::vector<CConfidenz> c;
    // All three statistics go in together, so each replica uses one set of drawn loci for Fst, Fit
    // and Fis.
    ReferenceReplicas(rows, LociPerReplica(setting, nLoci), replicas, random, c);
    std::vector<double> expected;
    for (const CConfidenz& v : c)
      for (double x : Bounds(v)) expected.push_back(x);
    // The report holds Fst, Fit and Fis, each 95 % then 99 %.
    Session s(BuildData({"A", "B", "C", "D", "E", "F", "G", "H", "I"}, SamePops(3, nLoci)));
    AnalyseDataObj& o = s.obj();
    o.Settings.FstFlags = FF_HETEROGENEITY | FF_NO_PAIRWISE;
    o.Settings.ReplicaCount = replicas;
    o.Settings.ReplicaLoci = setting;
    o.Report = std::make_unique<qvl::report::Results>();
    CMatrix g;
    g.Create(5, nLoci);
    for (int row = 0; row < 3; ++row)
      for (int l = 0; l < nLoci; ++l) g.Cell(row, l) = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(l)];
    o.Draws().random.Seed(5);
    ASSERT_EQ(0, LocusHeterogeneityGlobal(o, qvl::Folder(s.path()), g));
    // Equal next numbers show that both sides consumed the same amount of randomness, including
    // rejected draws, which matching intervals alone would not prove.
    EXPECT_EQ(random.Next(), o.Draws().random.Next());
    ExpectSameBits(expected, ReportValues(*o.Report));
  }
}

}  // namespace
