// Permutation tests count a permuted statistic equal to the observed one as
// reaching it: samples that hold the same genotypes as the observed ones,
// counted in another order, give the same bits. Checked on the estimators
// directly (counter rows in another order), on whole runs of the program,
// and against a complete enumeration of a tiny case in exact rational
// arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "fstat/fstathelpers.h"
#include "fstat/wc84_exact.h"
#include "fstb_fixture.h"
#include "testsupport.h"

namespace {

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  if (!line.empty() && line.back() == sep) out.emplace_back();
  return out;
}

// p-value cells of "GlobFst.xls": the label of each line that carries one
// (the leading fields joined) and the cell.
std::map<std::string, std::string> GlobalPValues(const std::string& text) {
  std::map<std::string, std::string> out;
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 3) continue;
    const std::string label = f.size() == 4 ? f[0] + " " + f[1] : f[0];
    if (label.find("Fst") == std::string::npos && label.find("Gst") == std::string::npos) continue;
    out[label] = f.back();
  }
  return out;
}

// Upper triangle of the p-value block of "FST_WC84-pValue.xls", row by row.
std::vector<std::string> PairPValues(const std::string& text) {
  std::vector<std::string> out;
  const std::vector<std::string> lines = Split(text, '\n');
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != "P-values:") ++at;
  int row = 0;
  for (++at; at < lines.size() && !lines[at].empty(); ++at, ++row) {
    const std::vector<std::string> f = Split(lines[at], '\t');
    for (std::size_t col = static_cast<std::size_t>(row) + 2; col < f.size(); ++col) out.push_back(f[col]);
  }
  return out;
}

struct TestFiles {
  std::map<std::string, std::string> global;
  std::vector<std::string> pairs;
};

TestFiles RunTests(const std::string& fixture, const std::vector<std::string>& words, int permutations, int seed) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("data.dat"), qvltest::ReadFile(qvltest::DataPath("fstat/ties/" + fixture)));
  std::vector<std::string> args = {"-i", "data.dat", "-fst", "pairwise", "global"};
  args.insert(args.end(), words.begin(), words.end());
  args.push_back("n=" + std::to_string(permutations));
  args.push_back("-seed");
  args.push_back(std::to_string(seed));
  const qvltest::RunResult result = qvltest::RunQvl(args, dir.path());
  EXPECT_EQ(1, result.status) << result.output;
  const std::string folder = dir.file("data.dat_QVLresult00/F-Statistic/");
  TestFiles run;
  run.global = GlobalPValues(qvltest::ReadFile(folder + "GlobFst.xls"));
  run.pairs = PairPValues(qvltest::ReadFile(folder + "FST_WC84-pValue.xls"));
  return run;
}

// Populations that hold the same genotypes, each in its own order (and with
// the alleles of some individuals swapped): the observed data have no
// variance among populations at any allele, every reassignment of whole
// individuals reaches the observed Fst, Gst and Gst', and every p-value is 1.
// With alleles resampled (HW) new genotypes arise, which may give a smaller
// Fst; Gst and Gst' read allele counts only and still reach the observed
// values every time.
struct TieCase {
  const char* fixture;
  std::vector<std::string> words;
  bool countsOnly;  // only the Gst and Gst' p-values must be 1
  std::vector<std::string> loci;
  int populations;
};

// The labels of "GlobFst.xls" that carry a p-value: Fst, Gst and Gst' over
// all loci and at each locus.
std::vector<std::string> PValueLabels(const std::vector<std::string>& loci) {
  std::vector<std::string> labels = {"global Fst over all loci:", "Gst over all loci:", "Gst' over all loci:"};
  for (const std::string& locus : loci)
    for (const char* what : {" global Fst:", " Gst:", " Gst':"}) labels.push_back(locus + what);
  std::sort(labels.begin(), labels.end());
  return labels;
}

class SameGenotypes : public ::testing::TestWithParam<TieCase> {};

TEST_P(SameGenotypes, EveryPValueIsOne) {
  const TieCase& c = GetParam();
  for (int seed : {1, 2, 3, 17}) {
    const TestFiles run = RunTests(c.fixture, c.words, 300, seed);
    std::vector<std::string> labels;
    for (const auto& cell : run.global) labels.push_back(cell.first);
    ASSERT_EQ(PValueLabels(c.loci), labels) << "seed " << seed;
    for (const auto& cell : run.global) {
      if (c.countsOnly && cell.first.find("Gst") == std::string::npos) continue;
      EXPECT_EQ("1.000000", cell.second) << cell.first << ", seed " << seed;
    }
    if (c.countsOnly) continue;
    ASSERT_EQ(static_cast<std::size_t>(c.populations * (c.populations - 1) / 2), run.pairs.size());
    for (const std::string& p : run.pairs) EXPECT_EQ("1.000000", p) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SameGenotypes,
                         ::testing::Values(TieCase{"two.dat", {}, false, {"L1"}, 2},
                                           TieCase{"two.dat", {"RD=ON"}, false, {"L1"}, 2},
                                           TieCase{"two.dat", {"HW"}, true, {"L1"}, 2},
                                           TieCase{"three.dat", {}, false, {"L1", "L2"}, 3},
                                           TieCase{"three.dat", {"RD=ON"}, false, {"L1", "L2"}, 3},
                                           TieCase{"three.dat", {"HW"}, true, {"L1", "L2"}, 3}),
                         [](const ::testing::TestParamInfo<TieCase>& info) {
                           const std::string file = info.param.fixture;
                           std::string name = file.substr(0, file.find('.'));
                           for (const std::string& w : info.param.words) name += "_" + w.substr(0, 2);
                           return name;
                         });

// The estimators read counters; the same counts held in another row order
// (as a permutation that reproduces a sample counts them) give the same
// bits, over loci and per locus, global and pairwise, for every
// heterozygosity choice; the global values do so for the populations in
// another order too.
TEST(CounterRowOrder, GivesTheSameBits) {
  for (const char* name : {"nancycats", "swallowtails"}) {
    int columnFormat = 0;
    fstbtest::Session s(fstbtest::LoadDataFile(qvltest::ExamplePath(std::string(name) + ".dat"), columnFormat),
                        columnFormat);
    AnalyseDataObj& o = s.obj();
    const int loci = o.LociCount;
    const int pops = o.DataSet->GetPopAnzahl();
    for (std::uint32_t choice : {FF_H_OBS, FF_H_EXP, FF_H_AUTO}) {
      o.Settings.FstFlags = choice | FF_GLOBAL | FF_HETEROGENEITY;
      struct Values {
        double over[5];
        CMatrix perLocus;
        CMatrix pairs[3];
        CMatrix pairLocus;
      };
      auto evaluate = [&](Values& v) {
        v.perLocus.Create(5, loci);
        FST_GLOBAL_WC84(o, v.over[0], v.over[1], v.over[2], v.over[3], v.over[4], &v.perLocus, o.PopCounts, loci, pops);
        for (CMatrix& m : v.pairs) m.Create(pops, pops);
        v.pairLocus.Create(loci, pops * (pops - 1) / 2);
        FST_PAIR_WC84(o, qvl::Folder(s.path()), v.pairs, o.PopCounts, v.pairLocus);
      };
      Values before, after;
      evaluate(before);
      for (CounterRow& row : o.PopCounts)
        for (AllelCount& c : row) std::reverse(c.alleles.begin(), c.alleles.begin() + c.numAlleles);
      evaluate(after);
      // The global values do not depend on the populations' order either.
      double rotated[5];
      CMatrix rotatedLocus;
      rotatedLocus.Create(5, loci);
      std::rotate(o.PopCounts.begin() + 1, o.PopCounts.begin() + 2, o.PopCounts.end());
      FST_GLOBAL_WC84(o, rotated[0], rotated[1], rotated[2], rotated[3], rotated[4], &rotatedLocus, o.PopCounts, loci,
                      pops);
      std::rotate(o.PopCounts.begin() + 1, o.PopCounts.end() - 1, o.PopCounts.end());
      for (CounterRow& row : o.PopCounts)
        for (AllelCount& c : row) c.SortAllele();
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(before.over[i], after.over[i]) << name << " " << choice << " " << i;
        EXPECT_EQ(before.over[i], rotated[i]) << name << " " << choice << " " << i;
      }
      for (int r = 0; r < 5; ++r)
        for (int l = 0; l < loci; ++l)
          EXPECT_EQ(before.perLocus.Cell(r, l), rotatedLocus.Cell(r, l)) << name << " " << r << "," << l;
      for (int r = 0; r < 5; ++r)
        for (int l = 0; l < loci; ++l)
          EXPECT_EQ(before.perLocus.Cell(r, l), after.perLocus.Cell(r, l)) << name << " " << r << "," << l;
      for (int m = 0; m < 3; ++m)
        for (int i = 0; i < pops; ++i)
          for (int j = 0; j < pops; ++j) EXPECT_EQ(before.pairs[m].Cell(i, j), after.pairs[m].Cell(i, j)) << name;
      for (int l = 0; l < loci; ++l)
        for (int c = 0; c < pops * (pops - 1) / 2; ++c)
          EXPECT_EQ(before.pairLocus.Cell(l, c), after.pairLocus.Cell(l, c)) << name;
    }
  }
}

// ---- exact reference for the tiny case ----

struct Q {
  std::int64_t n = 0;
  std::int64_t d = 1;
};

Q Make(std::int64_t n, std::int64_t d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const std::int64_t g = std::gcd(n < 0 ? -n : n, d);
  return {n / (g == 0 ? 1 : g), d / (g == 0 ? 1 : g)};
}
Q operator+(Q a, Q b) { return Make(a.n * b.d + b.n * a.d, a.d * b.d); }
Q operator-(Q a, Q b) { return Make(a.n * b.d - b.n * a.d, a.d * b.d); }
Q operator*(Q a, Q b) { return Make(a.n * b.n, a.d * b.d); }
Q operator/(Q a, Q b) { return Make(a.n * b.d, a.d * b.n); }
Q I(std::int64_t v) { return {v, 1}; }
bool AtLeast(Q a, Q b) { return a.n * b.d >= b.n * a.d; }

using Genotype = std::pair<int, int>;
using Sample = std::vector<Genotype>;

Q Frequency(const Sample& s, int allele) {
  std::int64_t c = 0;
  for (const Genotype& g : s) c += (g.first == allele) + (g.second == allele);
  return Make(c, 2 * static_cast<std::int64_t>(s.size()));
}

// Weir and Cockerham's Fst of r samples of complete diploid genotypes with
// observed heterozygosity, written out from the estimator's definition, and
// Nei's Gst and its standardised form.
struct Stats {
  Q fst, gst, gstPrime;
};

Stats Reference(const std::vector<Sample>& samples, const std::vector<int>& alleles) {
  const std::int64_t r = static_cast<std::int64_t>(samples.size());
  Sample pooled;
  for (const Sample& s : samples) pooled.insert(pooled.end(), s.begin(), s.end());
  Q sumN = I(0), sumN2 = I(0), sumNH = I(0);
  for (const Sample& s : samples) {
    const Q n = I(static_cast<std::int64_t>(s.size()));
    std::int64_t het = 0;
    for (const Genotype& g : s) het += g.first != g.second;
    sumN = sumN + n;
    sumN2 = sumN2 + n * n;
    sumNH = sumNH + n * Make(het, static_cast<std::int64_t>(s.size()));
  }
  const Q nBar = sumN / I(r);
  const Q nc = (sumN - sumN2 / sumN) / I(r - 1);
  const Q hBar = sumNH / sumN;
  Q a = I(0), b = I(0);
  Q ht = I(1), hs = I(0);
  for (int x : alleles) {
    const Q pBar = Frequency(pooled, x);
    Q s2 = I(0);
    for (const Sample& s : samples) {
      const Q dev = Frequency(s, x) - pBar;
      s2 = s2 + I(static_cast<std::int64_t>(s.size())) * dev * dev;
    }
    s2 = s2 / (nBar * I(r - 1));
    const Q t = pBar * (I(1) - pBar) - I(r - 1) * s2 / I(r);
    a = a + nBar / nc * (s2 - t / (nBar - I(1)));
    b = b + nBar * t / (nBar - I(1));
    ht = ht - pBar * pBar;
  }
  a = a + nBar * hBar / (I(2) * nc * (nBar - I(1)));
  b = b - hBar * (I(1) + sumN / (sumN - I(r))) / I(2);
  const Q c = hBar;
  for (const Sample& s : samples) {
    Q h = I(1);
    for (int x : alleles) h = h - Frequency(s, x) * Frequency(s, x);
    hs = hs + h;
  }
  hs = hs / I(r);
  const Q htMax = (hs + I(r - 1)) / I(r);
  Stats out;
  out.fst = a / (a + b + c);
  out.gst = I(1) - hs / ht;
  out.gstPrime = out.gst / (I(1) - hs / htMax);
  return out;
}

// enum.dat: two populations of three individuals. Moving whole individuals
// gives the 20 splits of the six into two groups of three, all equally
// likely; the p-value of every test converges to the share of splits whose
// statistic reaches the observed one.
TEST(TinyCase, PValuesConvergeToTheEnumeratedShare) {
  const Sample a = {{104, 106}, {106, 102}, {106, 100}};
  const Sample b = {{102, 104}, {104, 100}, {104, 106}};
  const std::vector<int> alleles = {100, 102, 104, 106};
  Sample all = a;
  all.insert(all.end(), b.begin(), b.end());
  const Stats observed = Reference({a, b}, alleles);

  int splits = 0, fst = 0, gst = 0, gstPrime = 0;
  for (int mask = 0; mask < 64; ++mask) {
    if (__builtin_popcount(static_cast<unsigned>(mask)) != 3) continue;
    Sample first, second;
    for (int i = 0; i < 6; ++i) (mask >> i & 1 ? first : second).push_back(all[static_cast<std::size_t>(i)]);
    const Stats s = Reference({first, second}, alleles);
    ++splits;
    fst += AtLeast(s.fst, observed.fst);
    gst += AtLeast(s.gst, observed.gst);
    gstPrime += AtLeast(s.gstPrime, observed.gstPrime);
  }
  // Observed Fst = 1/28; 16 of the 20 splits reach it, the same ones for Gst
  // and Gst' (also found with an independent enumeration in exact fractions).
  ASSERT_EQ(20, splits);
  EXPECT_EQ(1, observed.fst.n);
  EXPECT_EQ(28, observed.fst.d);
  ASSERT_EQ(16, fst);
  ASSERT_EQ(16, gst);
  ASSERT_EQ(16, gstPrime);

  const int permutations = 4000;
  const double share[3] = {fst / 20.0, gst / 20.0, gstPrime / 20.0};
  for (int seed : {1, 2, 3}) {
    const TestFiles run = RunTests("enum.dat", {}, permutations, seed);
    const std::pair<const char*, int> cells[] = {{"global Fst over all loci:", 0},
                                                 {"Gst over all loci:", 1},
                                                 {"Gst' over all loci:", 2},
                                                 {"L1 global Fst:", 0},
                                                 {"L1 Gst:", 1},
                                                 {"L1 Gst':", 2}};
    std::vector<std::pair<std::string, double>> observedP;
    for (const auto& cell : cells) {
      ASSERT_EQ(1u, run.global.count(cell.first)) << cell.first;
      observedP.emplace_back(cell.first, std::atof(run.global.at(cell.first).c_str()));
    }
    ASSERT_EQ(1u, run.pairs.size());
    observedP.emplace_back("pairwise Fst", std::atof(run.pairs[0].c_str()));
    for (std::size_t i = 0; i < observedP.size(); ++i) {
      const double f = share[i < 6 ? cells[i].second : 0];
      // Five binomial standard errors: a false alarm has a chance below 1e-6.
      const double tolerance = 5.0 * std::sqrt(f * (1.0 - f) / permutations);
      EXPECT_NEAR(f, observedP[i].second, tolerance) << observedP[i].first << ", seed " << seed;
    }
  }
}

}  // namespace

namespace {

// p3miss.dat (Mid untyped at M2, one haploid-marked individual in North),
// alleles resampled and loci unlinked: with seed 2, permutation 196 of the
// pair Mid-South gives the counts below, whose Fst equals the observed one
// as a fraction, 3519/39539 (worked out from the definition in exact
// fractions by an independent script), while the two doubles differ in their last bits. The
// tie counts: 20 of 200 permutations reach the observed Fst.
TEST(ExactTie, DifferentCountsWithTheObservedFstCount) {
  using namespace qvl::fst;
  using qvl::BigInt;
  using qvl::Fraction;
  auto sample = [](int copies, int hetero) {
    SampleSummary s;
    s.copies = copies;
    s.weight = 2 * copies;
    s.hetero = hetero;
    s.positions = copies;
    return s;
  };
  struct Locus {
    std::vector<int> c1, c2;
    int h1, h2;
  };
  // Mid (10 copies) and South (8 copies) at M1 (120 122 124 128) and M3
  // (88 90 92 94 96): observed, and permutation 196.
  const std::vector<Locus> observed = {{{0, 3, 4, 3}, {2, 0, 1, 5}, 5, 3}, {{2, 2, 3, 2, 1}, {0, 2, 1, 5, 0}, 4, 1}};
  const std::vector<Locus> permuted = {{{1, 1, 1, 7}, {1, 2, 4, 1}, 3, 4}, {{1, 3, 2, 3, 1}, {1, 1, 2, 4, 0}, 4, 2}};
  auto evaluate = [&](const std::vector<Locus>& loci, ExactSums& exact) {
    double a = 0, b = 0, c = 0;
    for (const Locus& l : loci) {
      const SampleSummary s1 = sample(10, l.h1);
      const SampleSummary s2 = sample(8, l.h2);
      auto each = [&](auto&& visit) {
        for (std::size_t i = 0; i < l.c1.size(); ++i) visit(l.c1[i], l.c2[i]);
      };
      const LocusComponents lc = WcLocus(s1, s2, HetObserved(s1), HetObserved(s2), true, each);
      a += lc.a;
      b += lc.b;
      c += lc.c;
      exact.Add(ExactLocus(HetChoice::Observed, s1, s2, each));
    }
    return PairFromSums(a, b, c, 3, -32767.0);
  };
  ExactSums exactObserved, exactPermuted;
  const PairResult o = evaluate(observed, exactObserved);
  const PairResult p = evaluate(permuted, exactPermuted);
  EXPECT_NE(o.fst, p.fst);
  EXPECT_NEAR(o.fst, 3519.0 / 39539.0, 1e-15);
  Fraction fo, fp;
  ASSERT_TRUE(ExactStatistic(exactObserved, 0, fo));
  ASSERT_TRUE(ExactStatistic(exactPermuted, 0, fp));
  EXPECT_EQ(0, Compare(fo, Fraction(BigInt(3519), BigInt(39539))));
  EXPECT_EQ(0, Compare(fp, fo));
  auto exact = [&](ExactSums& ps, ExactSums& os) {
    ps = exactPermuted;
    os = exactObserved;
  };
  EXPECT_TRUE(Reaches(p.fst, o.fst, -32767.0, 0, exact));
  EXPECT_TRUE(Reaches(o.fst, p.fst, -32767.0, 0, [&](ExactSums& ps, ExactSums& os) { exact(os, ps); }));
  // Values apart by more than rounding are decided on the doubles alone.
  EXPECT_FALSE(Reaches(0.08, o.fst, -32767.0, 0, [](ExactSums&, ExactSums&) { ADD_FAILURE(); }));

  for (const char* threads : {"1", "3"}) {
    qvltest::TempDir dir;
    qvltest::WriteFile(dir.file("p3miss.dat"), qvltest::ReadFile(qvltest::DataPath("p3miss.dat")));
    const qvltest::RunResult run = qvltest::RunQvl(
        {"-i", "p3miss.dat", "-fst", "pairwise", "HW", "n=200", "-seed", "2", "-threads", threads}, dir.path());
    ASSERT_EQ(1, run.status) << run.output;
    const std::vector<std::string> p =
        PairPValues(qvltest::ReadFile(dir.file("p3miss.dat_QVLresult00/F-Statistic/FST_WC84-pValue.xls")));
    ASSERT_EQ(3u, p.size());
    EXPECT_EQ("0.100000", p[2]) << "Mid-South, " << threads << " threads";
    // p = 0.005, 0.005, 0.1: Bonferroni 0.015, 0.015, 0.3; Benjamini-Hochberg
    // q = 0.0075, 0.0075 (3 x 0.005 / 2 for both ties), 0.1.
    EXPECT_NE(std::string::npos, run.output.find("\nPairwise Fst: 2 of 3 pairs significant at 0.05 after Bonferroni, 2 "
                                                 "at a false-discovery rate of 0.05\n"))
        << run.output;
  }
}

}  // namespace
