/*
 * Checks the heterozygosity, mean, variance and Shannon values that AllelCount computes, first
 * against hand-worked cases and then against reference tables. The hand cases add chromosomes
 * straight to a counter. The reference part loads an example file into a Datensatz, lets a locus
 * fill a counter for one population or for the pool, and compares it with one table row at a time.
 * In both parts -1 stands for a value that can't be computed, and chromosomes have to arrive pair
 * by pair because observed heterozygosity is counted per individual.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/lociclass.h"
#include "testsupport.h"

namespace {

// One chromosome: size and haploid flag.
struct Chrom {
  // -1 marks a missing copy; it takes up its place in the pair but doesn't count as a typed copy.
  int size;
  // 1 makes the copy weigh 1 instead of 2, so four ordinary copies give w = 8 and four flagged
  // ones w = 4.
  int flag;
};

struct StatCase {
  std::string name;
  std::vector<Chrom> chromosomes;  // in individual pairs
  // With hetuk = 1 - S, het is hetuk * w / (w - 2): in the first case 0.375 * 8/6 = 0.5. hskPlain
  // is hetuk - hetobs / w, there 0.375 - 0.5/8 = 0.3125, and hskCorrected puts the same factor on
  // it. At w = 2 the divisor would be zero, so those cases expect U.
  long double hetuk, het, hetobs, hskCorrected, hskPlain, mean, var, shannon;
};

// No defined statistic in the table is negative, so -1 can't be confused with a result.
constexpr long double U = -1.0L;  // not computable

// Values computed by hand from the definitions (see each case).
const std::vector<StatCase>& Cases() {
  static const std::vector<StatCase> cases = {
      // 100/102, 100/100: S = 0.625, w = 8, one heterozygote in two individuals.
      {"two_ordinary",
       {{100, 0}, {102, 0}, {100, 0}, {100, 0}},
       0.375L,
       0.5L,
       0.5L,
       0.3125L * 8 / 6,
       0.3125L,
       100.5L,
       1.0L,
       -(0.75L * std::log(0.75L) + 0.25L * std::log(0.25L))},
      // Same, haploid flagged: w = 4, correction 4/2.
      {"two_haploid",
       {{100, 1}, {102, 1}, {100, 1}, {100, 1}},
       0.375L,
       0.75L,
       0.5L,
       0.5L,
       0.25L,
       100.5L,
       1.5L,
       -(0.75L * std::log(0.75L) + 0.25L * std::log(0.25L))},
      // One individual 100/102: w = 4, corrected value 1.0 exactly.
      {"one_heterozygote", {{100, 0}, {102, 0}}, 0.5L, 1.0L, 1.0L, 0.5L, 0.25L, 101.0L, 2.0L, std::log(2.0L)},
      // 100/102, 104/106: S = 0.25, 0.75 * 8/6 = 1.0; variance 20/4 * 8/6.
      {"four_sizes",
       {{100, 0}, {102, 0}, {104, 0}, {106, 0}},
       0.75L,
       1.0L,
       1.0L,
       0.625L * 8 / 6,
       0.625L,
       103.0L,
       5.0L * 8 / 6,
       std::log(4.0L)},
      // 100/100, 100/102, 102/102: S = 0.5, Ho = 1/3, w = 12.
      {"three_individuals",
       {{100, 0}, {100, 0}, {100, 0}, {102, 0}, {102, 0}, {102, 0}},
       0.5L,
       0.6L,
       1.0L / 3,
       (0.5L - 1.0L / 36) * 1.2L,
       0.5L - 1.0L / 36,
       101.0L,
       1.2L,
       std::log(2.0L)},
      // Monomorphic 120/120, 120/120: no variation at all.
      {"monomorphic", {{120, 0}, {120, 0}, {120, 0}, {120, 0}}, 0.0L, 0.0L, 0.0L, 0.0L, 0.0L, 120.0L, 0.0L, 0.0L},
      // One typed copy (100/-): N = 1, w = 2; only the mean and the raw values.
      {"single_copy", {{100, 0}, {-1, 0}}, 0.0L, U, 0.0L, U, U, 100.0L, U, U},
      // One haploid individual 100/102: w = 2 is too small for corrections.
      {"haploid_pair_w2", {{100, 1}, {102, 1}}, 0.5L, U, 1.0L, U, U, 101.0L, U, U},
      // An ordinary and a haploid copy: w = 3 is the smallest corrected weight;
      // (1 - 0.5) * 3/1 = 1.5 is capped at 1; Hs = (0.5 - 1/3) * 3 = 0.5.
      {"weight_three", {{100, 0}, {102, 1}}, 0.5L, 1.0L, 1.0L, 0.5L, 0.5L - 1.0L / 3, 101.0L, 3.0L, std::log(2.0L)},
      // Individuals with missing alleles: 104/-, -/-, 104/106.
      // N = 3, w = 6, positions 4, one heterozygote: Ho = 0.5.
      {"missing_alleles",
       {{104, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {104, 0}, {106, 0}},
       4.0L / 9,
       4.0L / 9 * 1.5L,
       0.5L,
       (4.0L / 9 - 0.5L / 6) * 1.5L,
       4.0L / 9 - 0.5L / 6,
       314.0L / 3,
       (2 * (4.0L / 9) + 16.0L / 9) / 3 * 1.5L,
       -(2.0L / 3 * std::log(2.0L / 3) + 1.0L / 3 * std::log(1.0L / 3))},
      // Nothing typed: every statistic is undefined.
      {"empty", {{-1, 0}, {-1, 0}}, U, U, U, U, U, U, U, U},
  };
  return cases;
}

TEST(CounterStats, HandComputedCases) {
  for (const StatCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    AllelCount counter;
    // The order within the list matters: entries 0 and 1 form the first individual, 2 and 3 the
    // second. Three 100s followed by three 102s therefore hold one heterozygote, the middle pair.
    for (const Chrom& ch : c.chromosomes) counter.AddAllel(ch.size, ch.flag);
    // EXPECT_NEAR works on doubles, hence the casts from long double. An expected U passes only if
    // the counter returns -1 too.
    const double tol = 1e-12;
    EXPECT_NEAR(static_cast<double>(counter.CalcHetuk()), static_cast<double>(c.hetuk), tol);
    EXPECT_NEAR(static_cast<double>(counter.CalcHet()), static_cast<double>(c.het), tol);
    EXPECT_NEAR(static_cast<double>(counter.CalcHetobs()), static_cast<double>(c.hetobs), tol);
    EXPECT_NEAR(static_cast<double>(counter.CalcHsk(true)), static_cast<double>(c.hskCorrected), tol);
    EXPECT_NEAR(static_cast<double>(counter.CalcHsk(false)), static_cast<double>(c.hskPlain), tol);
    // The mean is handed on to CalcVar as it is, so in the empty case CalcVar gets -1 as its
    // centre and must still return U.
    const long double mean = counter.CalcMean();
    EXPECT_NEAR(static_cast<double>(mean), static_cast<double>(c.mean), tol);
    EXPECT_NEAR(static_cast<double>(counter.CalcVar(mean)), static_cast<double>(c.var), tol);
    EXPECT_NEAR(static_cast<double>(counter.CalcShannon()), static_cast<double>(c.shannon), tol);
  }
}

TEST(CounterStats, WorkedExampleToSixDecimals) {
  AllelCount c;
  for (int s : {100, 102, 100, 100}) c.AddAllel(s, 0);
  char buf[64];
  // The casts are required: %f reads a double, and a long double passed through the variable
  // arguments would be undefined behaviour. The first number is 0.3125 * 8/6.
  std::snprintf(buf, sizeof buf, "%f %f", static_cast<double>(c.CalcHsk(true)), static_cast<double>(c.CalcShannon()));
  EXPECT_STREQ(buf, "0.416667 0.562335");
}

// CalcVar takes its centre from the caller and doesn't work out the mean itself. The same sizes
// give 1.0 around their mean 100.5 but 4/3 around 100.
TEST(CounterStats, VarianceUsesTheGivenMean) {
  AllelCount c;
  for (int s : {100, 102, 100, 100}) c.AddAllel(s, 0);
  // Around 100: (0 + 0 + 0 + 4) / 4 * 8/6.
  EXPECT_NEAR(static_cast<double>(c.CalcVar(100.0L)), 4.0 / 4 * 8 / 6, 1e-12);
}

TEST(CounterStats, SortingDoesNotChangeResults) {
  AllelCount a, b;
  const int sizes[] = {131, 127, 135, 127, 129, 131, 141, 127};
  for (int s : sizes) {
    a.AddAllel(s, 0);
    b.AddAllel(s, 0);
  }
  // Only b is sorted, while a keeps the order of adding. Heterozygosity and Shannon depend on
  // frequencies alone, so the variance check is the one that would notice counts parted from their
  // sizes. The tolerances allow for rounding when terms are summed in another order.
  b.SortAllele();
  EXPECT_NEAR(static_cast<double>(a.CalcHet()), static_cast<double>(b.CalcHet()), 1e-15);
  EXPECT_NEAR(static_cast<double>(a.CalcVar(a.CalcMean())), static_cast<double>(b.CalcVar(b.CalcMean())), 1e-12);
  EXPECT_NEAR(static_cast<double>(a.CalcShannon()), static_cast<double>(b.CalcShannon()), 1e-15);
}

TEST(CounterStats, ClearedCounterIsUndefinedAgain) {
  AllelCount c;
  for (int s : {100, 102, 104, 106}) c.AddAllel(s, 0);
  // Shows that the counter held usable data, so the -1 values below must come from Clr.
  ASSERT_GE(c.CalcHet(), 0.0L);
  c.Clr();
  EXPECT_EQ(c.CalcHet(), -1.0L);
  EXPECT_EQ(c.CalcHetuk(), -1.0L);
  EXPECT_EQ(c.CalcHetobs(), -1.0L);
  EXPECT_EQ(c.CalcMean(), -1.0L);
  EXPECT_EQ(c.CalcShannon(), -1.0L);
}

}  // namespace

// ---- comparison with the peer reference values (data/reference) ----

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, '\t')) out.push_back(cell);
  // getline yields no cell after a final tab, so the last empty cell is added here: "a", tab, tab
  // gives three cells instead of two.
  if (!line.empty() && line.back() == '\t') out.push_back("");
  return out;
}

// Reads a two-column, all-diploid example file into a data set (format
// line, locus-name line, one row per individual; empty cell = missing).
bool LoadTwoColumnFile(const std::string& path, Datensatz& d) {
  std::ifstream in(path);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  if (!std::getline(in, line) || line.empty() || line[0] != '2') return false;
  if (!std::getline(in, line)) return false;
  const std::vector<std::string> header = SplitTabs(line);
  // Three leading columns come before the loci, then two per locus. A header of 7 cells gives 2
  // loci, named in cells 3 and 5.
  const int loci = static_cast<int>((header.size() - 3) / 2);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) rows.push_back(SplitTabs(line));
  }
  d.init(loci);
  for (int l = 1; l <= loci; ++l) d.SetLociName(l, header[static_cast<std::size_t>(1 + 2 * l)].c_str());
  std::vector<std::pair<std::string, int>> pops;  // name, rows
  for (const auto& r : rows) {
    // A change of name starts a new population, so the rows of one population must stand together;
    // a name that returns later would be entered a second time.
    if (pops.empty() || pops.back().first != r[0]) pops.push_back({r[0], 0});
    pops.back().second += 1;
  }
  // The rows are counted beforehand because the size is passed on creation: two chromosomes per
  // row plus two, so 10 rows give 22.
  for (const auto& p : pops) d.AddPopulation(p.first.c_str(), p.second * 2 + 2);
  int pop = 0;
  std::string current;
  for (const auto& r : rows) {
    // Repeats the grouping of the first pass, which keeps pop equal to the 1-based number of the
    // population added above.
    if (r[0] != current) {
      current = r[0];
      ++pop;
    }
    // The lowest bit is the haploid flag and the number from the third cell sits above it: 3 with
    // "h" gives 7, without it 6.
    const int info = std::atoi(r[2].c_str()) * 2 + (r[1].size() > 0 && r[1][0] == 'h' ? 1 : 0);
    for (int l = 1; l <= loci; ++l) {
      // Rows may end early, so a cell beyond the end counts as missing, just like an empty one.
      auto cell = [&](std::size_t i) { return i < r.size() && !r[i].empty() ? std::atoi(r[i].c_str()) : -1; };
      d.AddTier(l, pop, cell(static_cast<std::size_t>(1 + 2 * l)), cell(static_cast<std::size_t>(2 + 2 * l)), info);
    }
  }
  return true;
}

// Maps "NA" to the -1 that the counter returns for an undefined statistic, so both sides compare
// equal.
double RefValue(const std::string& s) { return s == "NA" ? -1.0 : std::atof(s.c_str()); }

void CompareWithPeer(const std::string& dataset) {
  Datensatz d;
  ASSERT_TRUE(LoadTwoColumnFile(qvltest::ExamplePath(dataset + ".dat"), d));
  std::map<std::string, int> popNumber;
  for (int p = 1; p <= d.GetPopAnzahl(); ++p) popNumber[d.GetPopName(p)] = p;
  // Population number 0 selects the pool of all populations.
  popNumber["ALL_POOLED"] = 0;
  std::map<std::string, int> locusNumber;
  for (int l = 1; l <= d.GetLociAnzahl(); ++l) locusNumber[d.GetLociName(l)] = l;

  std::ifstream ref(std::string(QVL_EXAMPLE_DATA) + "/reference/" + dataset + ".hets.tsv");
  std::string line;
  ASSERT_TRUE(static_cast<bool>(std::getline(ref, line)));
  int compared = 0;
  while (std::getline(ref, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    ASSERT_GE(f.size(), 7u);
    SCOPED_TRACE(dataset + " " + f[0] + " " + f[1]);
    // Both names are looked up before operator[] is used, which would insert an unknown name with
    // number 0 and so silently compare the pool.
    ASSERT_TRUE(popNumber.count(f[0]) && locusNumber.count(f[1]));
    AllelCount c;
    d.Locus(locusNumber[f[1]]).AllelCountP(c, popNumber[f[0]]);
    c.SortAllele();
    // Positions include missing copies, so half of them is the number of individuals, typed or
    // not.
    EXPECT_EQ(c.numPositions / 2, std::atoi(f[2].c_str()));
    EXPECT_EQ(c.numAlleles, std::atoi(f[3].c_str()));
    EXPECT_NEAR(static_cast<double>(c.CalcHetobs()), RefValue(f[4]), 1e-11);
    EXPECT_NEAR(static_cast<double>(c.CalcHetuk()), RefValue(f[5]), 1e-11);
    EXPECT_NEAR(static_cast<double>(c.CalcHet()), RefValue(f[6]), 1e-11);
    ++compared;
  }
  // Without this a reference table cut short after its header would pass with nothing compared.
  EXPECT_GT(compared, 100);
}

TEST(CounterStatsReference, NancycatsHeterozygosities) { CompareWithPeer("nancycats"); }
TEST(CounterStatsReference, SwallowtailsHeterozygosities) { CompareWithPeer("swallowtails"); }

}  // namespace
