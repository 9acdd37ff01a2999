// Heterozygosity range: the zero correction, hand-derived files of a
// monomorphic population, the sampling modes, and a comparison of the whole
// output with a plain allele-by-allele evaluation of the same resamples.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "../convert/convertfixture.h"
#include "hetrange/hetrangework.h"
#include "hetrange/zerocorrect.h"
#include "numeric/randsci.h"
#include "output/safename.h"

namespace {

using convtest::LoadedData;

// The weight counts 2 for an unmarked copy and 1 for a haploid-marked one, and k is half of it. An
// H of 0 becomes k/(k-1) * 2k/(k+1)^2, an H above 0.999999 becomes 1 - 2/(k(k+1)), and k <= 1
// gives -1 in both cases. Values between pass through unchanged.
TEST(ZeroCorrect, Formulas) {
  struct Case {
    long double h;
    int weight;
    long double expected;
  };
  const Case cases[] = {
      {0, 40, 20.0L / 19 * 40 / 441},  // k = 20: 10 diploid individuals
      {0, 41, 20.0L / 19 * 40 / 441},  // k rounds toward zero
      {0, 6, 3.0L / 2 * 6 / 16},       // k = 3
      {1, 40, 1 - 2.0L / (20 * 21)},
      {0.9999995L, 10, 1 - 2.0L / 30},
      {0.999999, 10, 0.999999},  // not above the bound
      {0, 3, -1},                // k = 1
      {1, 2, -1},
      {0, 0, -1},
      {0.5L, 40, 0.5L},
      {-1, 40, -1},  // undefined stays undefined
  };
  for (const Case& c : cases)
    EXPECT_NEAR(static_cast<double>(qvl::ZeroCorrectHet(c.h, c.weight)), static_cast<double>(c.expected), 1e-15)
        << static_cast<double>(c.h) << " w " << c.weight;
}

// Monomorphic locus A (10 diploid individuals, k = 20): every replica gives
// H = 20/19 * 40/441 = 0.095477, variance 0, one allele. Locus B is untyped.
TEST(HetRange, MonomorphicPopulationFiles) {
  // The flags stay at their defaults. The expected texts therefore also pin that zero correction
  // and the replica files are on by default: without the correction H would be 0, not 0.095477.
  LoadedData data(qvltest::DataPath("hetrange/mono.dat"), "mono.dat");
  ASSERT_TRUE(data.ok());
  data.obj.Settings.HetRangeReplicas = 3;
  data.obj.Draws().random.Seed(7);
  testing::internal::CaptureStdout();
  EXPECT_EQ(data.obj.CalcHetRange(), 0);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console,
            "\nCalculate random heterozygosity range\n! This may take a long time...\n"
            ".\n... Finished random heterozygosity range calculation!\n");
  EXPECT_EQ(data.Log(), "\nCalculate heterosygosity range as a sampling artefact\n");

  // The leading tab is the empty cell above the population names. The second line holds the second
  // locus names of a two-column file.
  const std::string head = "\tA\tB\t\n\tAb\tBb\t\n";
  const std::string dir = "Resampling_data/";
  EXPECT_EQ(data.Result(dir + "HetRangeMin.xls"), head + "M\t0.095477\tn.d.\n");
  EXPECT_EQ(data.Result(dir + "HetRangeMean.xls"), head + "M\t0.095477\tn.d.\n");
  EXPECT_EQ(data.Result(dir + "HetRangeMax.xls"), head + "M\t0.095477\tn.d.\n");
  for (const char* f : {"VarRangeMin.xls", "VarRangeMean.xls", "VarRangeMax.xls"})
    EXPECT_EQ(data.Result(dir + f), head + "M\t0.000000\tn.d.\n") << f;
  for (const char* f : {"AlleleRangeMin.xls", "AlleleRangeMean.xls", "AlleleRangeMax.xls"})
    EXPECT_EQ(data.Result(dir + f), head + "M\t1.000000\tn.d.\n") << f;
  EXPECT_EQ(data.Result(dir + "M_HetRange.xls"), head + "1\t0.095477\tn.d.\n2\t0.095477\tn.d.\n3\t0.095477\tn.d.\n");
  EXPECT_EQ(data.Result(dir + "M_VarRange.xls"), head + "1\t0.000000\tn.d.\n2\t0.000000\tn.d.\n3\t0.000000\tn.d.\n");
  // Allele numbers are written as they are, so the untyped locus shows -1 here, while the H and V
  // files turn a negative value into n.d.
  EXPECT_EQ(data.Result(dir + "M_AlleleRange.xls"),
            head + "1\t1.000000\t-1.000000\n2\t1.000000\t-1.000000\n3\t1.000000\t-1.000000\n");
}

// With no replica the count of defined H values stays 0, which makes every checked summary cell
// n.d., even at the typed locus A. The replica file is still created but holds only its header
// lines.
TEST(HetRange, NoReplicasGiveUndefinedLines) {
  LoadedData data(qvltest::DataPath("hetrange/mono.dat"), "mono.dat");
  ASSERT_TRUE(data.ok());
  data.obj.Settings.HetRangeReplicas = 0;
  EXPECT_EQ(data.obj.CalcHetRange(), 0);
  const std::string head = "\tA\tB\t\n\tAb\tBb\t\n";
  EXPECT_EQ(data.Result("Resampling_data/HetRangeMean.xls"), head + "M\tn.d.\tn.d.\n");
  EXPECT_EQ(data.Result("Resampling_data/AlleleRangeMax.xls"), head + "M\tn.d.\tn.d.\n");
  EXPECT_EQ(data.Result("Resampling_data/M_HetRange.xls"), head);
}

// Per replica allele numbers of population `name` at its only locus.
std::vector<int> AlleleNumbers(const LoadedData& data, const std::string& name) {
  const std::string text = data.Result("Resampling_data/" + name + "_AlleleRange.xls");
  std::vector<int> out;
  // Text without a newline gives npos + 1 = 0; for an empty text the loop then does not run and
  // the result is empty.
  std::size_t pos = text.find('\n') + 1;  // one header line (one-column data)
  // A row is "replica, tab, value, newline". atoi stops at the decimal point, so "2.000000" gives
  // 2. Each row must end in a newline, since pos moves on from the one found.
  while (pos < text.size()) {
    const std::size_t tab = text.find('\t', pos);
    const std::size_t end = text.find('\n', pos);
    out.push_back(std::atoi(text.c_str() + tab + 1));
    pos = end + 1;
  }
  return out;
}

// five.dat: F = five individuals 100/102, 104/106, ... 116/118; H = one inbred
// individual 100/102; "../x" = 100/104.
TEST(HetRange, SamplingModes) {
  struct Case {
    std::uint32_t flags;
    // The individuals of F share no allele, so each different individual drawn adds exactly two
    // alleles and the number is even. Copies drawn singly break up the pairs and also give odd
    // numbers.
    bool evenOnly;      // every replica of F holds whole individuals
    // Drawing whole individuals from H always picks its only one: 100 and 102 both appear, or just
    // one of them once discarding applies. Drawing single copies can give 100 twice or both
    // alleles, so the number varies.
    int inbredAlleles;  // alleles of H in every replica (0: not fixed)
  };
  const Case cases[] = {
      {HF_RESAMPLE | HF_REPLICA_FILES | HF_SAMPLE_INDIVIDUALS, true, 2},
      {HF_RESAMPLE | HF_REPLICA_FILES | HF_SAMPLE_INDIVIDUALS | HF_RANDOM_DISCARD, true, 1},
      {HF_RESAMPLE | HF_REPLICA_FILES, false, 0},
  };
  for (const Case& c : cases) {
    LoadedData data(qvltest::DataPath("hetrange/five.dat"), "five.dat");
    ASSERT_TRUE(data.ok());
    data.obj.Settings.HetRangeFlags = c.flags;
    // The third case needs at least one odd number among the replicas. With 200 of them that is
    // practically certain, and the fixed seed makes the outcome repeatable.
    data.obj.Settings.HetRangeReplicas = 200;
    data.obj.Draws().random.Seed(11);
    ASSERT_EQ(data.obj.CalcHetRange(), 0);
    const std::vector<int> f = AlleleNumbers(data, "F");
    // Without this check an empty list would leave allEven true and pass the first two cases for
    // nothing.
    ASSERT_EQ(f.size(), 200u);
    bool allEven = true;
    for (int a : f) allEven = allEven && a % 2 == 0;
    EXPECT_EQ(allEven, c.evenOnly) << c.flags;
    if (c.inbredAlleles > 0) {
      for (int a : AlleleNumbers(data, "H")) EXPECT_EQ(a, c.inbredAlleles) << c.flags;
    }
    // The population "../x" has its replica files inside the folder.
    EXPECT_TRUE(data.Exists("Resampling_data/.._x_HetRange.xls"));
    // Used unchanged, the name "../x" would lead out of Resampling_data and put the file here.
    EXPECT_FALSE(data.Exists("x_HetRange.xls"));
  }
}

// The statistics of one replica's counts against the model's counter
// filled with the same alleles, through the 64-bit and the 128-bit sums:
// F of five.dat (sizes 100 ... 118, one haploid copy among them) and W of
// spread.dat (W: sizes 1, 7 and five times 2000000000, whose sum of k x^2
// leaves 64 bits; V: sizes 1, 5 and 70000, more than 65536 apart; U: three
// sizes, summed in a pair and one left over).
TEST(HetRange, ReplicaStatisticsFromCounts) {
  struct Copies {
    int id;  // allele id, 1 for the smallest size of the locus
    int size;
    int copies;
    int haploid;  // of them haploid-marked
  };
  struct Case {
    const char* file;
    int population;
    bool wide;   // the locus needs the 128-bit sums
    bool small;  // its sizes lie less than 65536 apart
    std::vector<Copies> copies;
    // Twice the unmarked copies plus the marked ones. First case: 3 * 2 + (5 * 2 + 1) + 2 * 2 =
    // 21.
    int weight;
  };
  const Case cases[] = {
      {"hetrange/five.dat", 1, false, true, {{1, 100, 3, 0}, {4, 106, 6, 1}, {10, 118, 2, 0}}, 21},
      {"hetrange/five.dat", 1, false, true, {{2, 102, 1, 0}, {3, 104, 1, 0}}, 4},
      {"hetrange/five.dat", 1, false, true, {{5, 108, 2, 2}}, 2},                  // weight 2: both undefined
      {"hetrange/spread.dat", 3, false, true, {{1, 10, 2, 1}, {3, 14, 3, 0}}, 9},  // three alleles: one unpaired
      {"hetrange/spread.dat", 1, true, false, {{1, 1, 2, 0}, {2, 7, 1, 0}, {3, 2000000000, 5, 0}}, 16},
      {"hetrange/spread.dat", 2, false, false, {{1, 1, 2, 0}, {2, 5, 1, 0}, {3, 70000, 1, 0}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LoadedData data(qvltest::DataPath(c.file), "data.dat");
    ASSERT_TRUE(data.ok());
    HetRangeWork work;
    work.Setup(*data.obj.DataSet);
    work.Prepare(*data.obj.DataSet, c.population);
    // For W the five copies of 2000000000 alone give 5 * 4e18 = 2e19, above the 64-bit limit of
    // about 1.8e19. V spans 69999, which is too far for the small span but still fits the 64-bit
    // sums.
    EXPECT_EQ(work.wideSums[0] != 0, c.wide);
    EXPECT_EQ(work.smallSpan[0] != 0, c.small);
    // The reference takes the same alleles one copy at a time, the haploid-marked ones first.
    AllelCount counter;
    for (const Copies& k : c.copies)
      for (int i = 0; i < k.copies; ++i) counter.AddAllel(k.size, i < k.haploid ? 1 : 0);
    const long double het = counter.CalcHet();
    const long double var = counter.CalcVar(counter.CalcMean());
    // One buffer serves both passes. Counts are added to it with +=, so the second pass is right
    // only if TakeCounts has set every slot back to zero.
    std::vector<int> counts(work.countStride, 0);
    // Where the 64-bit sums are enough, both ways must agree with the counter. Wide loci run only
    // the 128-bit way.
    for (bool wide : {false, true}) {
      if (c.wide && !wide) continue;  // the 64-bit sums would not hold these
      for (const Copies& k : c.copies) {
        // Each allele id owns two neighbouring slots, 2 * id for unmarked copies and 2 * id + 1
        // for haploid-marked ones. Ids start at 1, which leaves slot 0 to the missing copies.
        counts[static_cast<std::size_t>(2 * k.id)] += k.copies - k.haploid;
        counts[static_cast<std::size_t>(2 * k.id + 1)] += k.haploid;
      }
      counts[0] = 3;  // missing copies are not counted
      const HetRangeWork::ReplicaStats stats = work.TakeCounts(counts.data(), 0, wide);
      EXPECT_EQ(stats.distinct, static_cast<int>(c.copies.size()));
      EXPECT_EQ(stats.weight, c.weight);
      // The tolerance is relative, a few units in the last place of a double, because the
      // variances of the cases differ by many orders of magnitude.
      EXPECT_NEAR(static_cast<double>(stats.het), static_cast<double>(het),
                  1e-15 * std::fabs(static_cast<double>(het)));
      EXPECT_NEAR(static_cast<double>(stats.var), static_cast<double>(var),
                  1e-15 * std::fabs(static_cast<double>(var)));
      if (c.weight <= 2) {
        EXPECT_EQ(stats.het, -1.0L);
      }
      // This covers slot 0 as well: the missing copies are not counted but must still be cleared.
      for (int v : counts) ASSERT_EQ(v, 0);
    }
  }
}

// ---- comparison with a plain evaluation --------------------------------
// Evaluates the resampling as described, allele by allele with the model's
// counter, and builds the nine summary texts and the replica texts.
struct PlainOutput {
  // In the order H, V, allele number, each as minimum, mean, maximum. The cols table and
  // summaryNames follow the same order and must change together with it.
  std::string summary[9];
  std::vector<std::string> replica[3];  // per population
};

std::string Fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\t%f", v);
  return buf;
}

// The draws must come in the same order as in CalcHetRange, or the texts differ from the first
// replica on: within a replica first all sampling draws, row by row, then the discarding draws,
// locus by locus. HF_RESAMPLE is not looked at, so callers must have it set.
PlainOutput PlainHetRange(AnalyseDataObj& obj, qvl::RandomGenerator& random) {
  const Datensatz& d = *obj.DataSet;
  const std::uint32_t flags = obj.Settings.HetRangeFlags;
  const int L = d.GetLociAnzahl();
  std::string head = "\t";
  for (int l = 1; l <= L; ++l) head += d.GetLociName(l) + "\t";
  head += "\n";
  if (obj.ColumnFormat == 2) {
    head += "\t";
    for (int l = 1; l <= L; ++l) head += d.GetLociName2(l) + "\t";
    head += "\n";
  }
  PlainOutput out;
  for (std::string& s : out.summary) s = head;
  for (int p = 1; p <= d.GetPopAnzahl(); ++p) {
    const int chrom = d.GetAnzDatenChromosome(p);
    // Each row maps a position in the resample to a copy of the population, starting as the
    // identity. The extra element keeps the read of position j + 1 inside the row when chrom is
    // odd.
    std::vector<std::vector<int>> samples(static_cast<std::size_t>(L),
                                          std::vector<int>(static_cast<std::size_t>(chrom) + 1));
    for (auto& row : samples)
      for (int k = 0; k <= chrom; ++k) row[static_cast<std::size_t>(k)] = k;
    // Slots 1 to 3 hold minimum, sum and maximum of H, 5 to 7 those of V and 9 to 11 those of the
    // allele number. Slot 8 counts the replicas with a defined H.
    std::vector<std::vector<double>> res(static_cast<std::size_t>(L), std::vector<double>(13, 0.0));
    std::vector<bool> vSeen(static_cast<std::size_t>(L)), aSeen(static_cast<std::size_t>(L));
    std::string rep[3] = {head, head, head};
    for (int r = 0; r < obj.Settings.HetRangeReplicas; ++r) {
      for (std::string& s : rep) s += std::to_string(r + 1);
      int n = chrom, step = 1;
      if (flags & HF_SAMPLE_INDIVIDUALS) n /= 2, step = 2;
      // Linked loci share one row, so a replica takes the same copies at every locus and uses only
      // one row of draws.
      const int rows = (flags & HF_LOCI_LINKED) ? 1 : L;
      for (int row = 0; row < rows; ++row)
        for (int k = 0; k < n; ++k) {
          // With 10 copies sampled as individuals, n = 5 and step = 2: a draw of 0.5 gives 2 *
          // int(2.5) = 4, so copies 4 and 5 go in together. Keep the float cast, as truncating a
          // product of another precision can pick a neighbouring index.
          const int dd = step * static_cast<int>(static_cast<float>(n) * random.Next());
          samples[static_cast<std::size_t>(row)][static_cast<std::size_t>(k * step)] = dd;
          if (step == 2) samples[static_cast<std::size_t>(row)][static_cast<std::size_t>(k * step + 1)] = dd + 1;
        }
      for (int l = 1; l <= L; ++l) {
        const std::vector<int>& s = samples[static_cast<std::size_t>((flags & HF_LOCI_LINKED) ? 0 : l - 1)];
        AllelCount c;
        for (int j = 0; j < chrom; j += 2) {
          int a1, a2, i1, i2;
          d.GetChromosomDaten(l, p, s[static_cast<std::size_t>(j)], a1);
          d.GetChromosomInfo(l, p, s[static_cast<std::size_t>(j)], i1);
          d.GetChromosomDaten(l, p, s[static_cast<std::size_t>(j) + 1], a2);
          d.GetChromosomInfo(l, p, s[static_cast<std::size_t>(j) + 1], i2);
          // Only the mark of the first copy decides, and a number is drawn only for marked pairs,
          // so the use of the generator depends on the data. The kept allele is doubled, so the
          // pair still adds two copies.
          if ((flags & HF_RANDOM_DISCARD) && (i1 & 1)) {
            if (random.Next() >= 0.5)
              a2 = a1, i2 = i1;
            else
              a1 = a2, i1 = i2;
          }
          c.AddAllel(a1, i1 & 1);
          c.AddAllel(a2, i2 & 1);
        }
        long double H = c.CalcHet();
        const double V = static_cast<double>(c.CalcVar(c.CalcMean()));
        const double A = c.numAlleles > 0 ? c.numAlleles : -1;
        if (flags & HF_ZERO_CORRECT) {
          // k is a whole number because the weight is halved as an integer. The test for k <= 1
          // also avoids dividing by k - 1 = 0. A corrected zero is at most 8/9 (k = 2), so it
          // cannot reach the upper correction below.
          const long double k = c.weight / 2;
          if (H == 0) H = k <= 1 ? -1 : k / (k - 1) * 2 * k / ((k + 1) * (k + 1));
          if (H > 0.999999) H = k <= 1 ? -1 : 1 - 2 / (k * (k + 1));
        }
        const double h = static_cast<double>(H);
        rep[0] += h < 0 ? "\tn.d." : Fmt(h);
        rep[1] += V < 0 ? "\tn.d." : Fmt(V);
        rep[2] += Fmt(A);
        std::vector<double>& x = res[static_cast<std::size_t>(l - 1)];
        // An undefined first replica starts the minimum at 1.0, which later values can lower, and
        // the rest at 0. For n.d., 0.4, 0.6 this ends with minimum 0.4, sum 1.0, maximum 0.6 and
        // count 2.
        if (r == 0) {
          if (h >= 0)
            x[1] = x[2] = x[3] = h, x[8] = 1;
          else
            x[1] = 1.0, x[2] = x[3] = x[8] = 0;
          vSeen[static_cast<std::size_t>(l - 1)] = false;
          aSeen[static_cast<std::size_t>(l - 1)] = false;
        } else if (h >= 0) {
          x[1] = std::min(x[1], h), x[2] += h, x[3] = std::max(x[3], h), x[8] += 1;
        }
        // V and the allele number have their own first-seen flags, because either can be defined
        // in a replica where another statistic is not.
        if (V >= 0) {
          if (!vSeen[static_cast<std::size_t>(l - 1)])
            x[5] = x[6] = x[7] = V, vSeen[static_cast<std::size_t>(l - 1)] = true;
          else
            x[5] = std::min(x[5], V), x[6] += V, x[7] = std::max(x[7], V);
        }
        if (A >= 0) {
          if (!aSeen[static_cast<std::size_t>(l - 1)])
            x[9] = x[10] = x[11] = A, aSeen[static_cast<std::size_t>(l - 1)] = true;
          else
            x[9] = std::min(x[9], A), x[10] += A, x[11] = std::max(x[11], A);
        }
      }
      for (std::string& s : rep) s += "\n";
    }
    const int cols[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int f = 0; f < 9; ++f) {
      out.summary[f] += d.GetPopName(p);
      for (int l = 0; l < L; ++l) {
        const std::vector<double>& x = res[static_cast<std::size_t>(l)];
        // The count of defined H decides n.d. for all nine files, those of V and the allele number
        // included.
        if (x[8] <= 0)
          out.summary[f] += "\tn.d.";
        else
          out.summary[f] +=
              Fmt(f % 3 == 1 ? x[static_cast<std::size_t>(cols[f])] / x[8] : x[static_cast<std::size_t>(cols[f])]);
      }
      out.summary[f] += "\n";
    }
    for (int i = 0; i < 3; ++i) out.replica[i].push_back(rep[i]);
  }
  return out;
}

TEST(HetRange, SameAsPlainEvaluation) {
  const std::uint32_t base = HF_RESAMPLE | HF_REPLICA_FILES;
  // The cases combine whole individuals, linked loci and discarding, because each of them changes
  // how many random numbers are drawn or in which order.
  const std::uint32_t flagCases[] = {
      base | HF_ZERO_CORRECT,
      base | HF_ZERO_CORRECT | HF_LOCI_LINKED,
      base | HF_SAMPLE_INDIVIDUALS | HF_RANDOM_DISCARD,
      base | HF_ZERO_CORRECT | HF_SAMPLE_INDIVIDUALS | HF_LOCI_LINKED | HF_RANDOM_DISCARD,
      base | HF_SAMPLE_INDIVIDUALS,
      base | HF_SAMPLE_INDIVIDUALS | HF_LOCI_LINKED,
  };
  const char* const summaryNames[9] = {"HetRangeMin.xls",    "HetRangeMean.xls",    "HetRangeMax.xls",
                                       "VarRangeMin.xls",    "VarRangeMean.xls",    "VarRangeMax.xls",
                                       "AlleleRangeMin.xls", "AlleleRangeMean.xls", "AlleleRangeMax.xls"};
  const char* const replicaSuffix[3] = {"_HetRange.xls", "_VarRange.xls", "_AlleleRange.xls"};
  for (const std::string& file : {qvltest::ExamplePath("nancycats.dat"), qvltest::DataPath("convert/small.dat"),
                                  qvltest::DataPath("hetrange/five.dat"), qvltest::DataPath("hetrange/batches.dat")}) {
    for (std::uint32_t flags : flagCases) {
      SCOPED_TRACE(file + " flags " + std::to_string(flags));
      LoadedData data(file, "data.dat");
      ASSERT_TRUE(data.ok());
      data.obj.Settings.HetRangeFlags = flags;
      data.obj.Settings.HetRangeReplicas = 25;
      data.obj.Draws().random.Seed(99);
      ASSERT_EQ(data.obj.CalcHetRange(), 0);
      // A fresh generator with the same seed is needed, since the one in data.obj has already
      // moved on during CalcHetRange.
      qvl::RandomGenerator random;
      random.Seed(99);
      const PlainOutput plain = PlainHetRange(data.obj, random);
      for (int f = 0; f < 9; ++f)
        EXPECT_EQ(data.Result(std::string("Resampling_data/") + summaryNames[f]), plain.summary[f]);
      const Datensatz& d = *data.obj.DataSet;
      for (int p = 1; p <= d.GetPopAnzahl(); ++p)
        for (int i = 0; i < 3; ++i)
          EXPECT_EQ(data.Result("Resampling_data/" + qvl::SafeFileName(d.GetPopName(p)) + replicaSuffix[i]),
                    plain.replica[i][static_cast<std::size_t>(p - 1)])
              << p;
    }
  }
}

// Every file of the range and the generator's state afterwards, with 1, 2
// and 7 threads. The replicas go in batches of 8 per thread: 25 replicas
// make batches of 8 + 8 + 8 + 1, 16 + 9 and 25, and with five populations
// (slot counts 7, 4, 1, 9 and 6; haploid-marked and missing alleles) the
// populations under way at once take their working state in turn more than
// once round.
TEST(HetRange, SameFilesForEveryThreadCount) {
  const std::uint32_t base = HF_RESAMPLE | HF_REPLICA_FILES;
  const std::uint32_t flagCases[] = {
      base | HF_ZERO_CORRECT,
      base,
      base | HF_ZERO_CORRECT | HF_LOCI_LINKED,
      base | HF_RANDOM_DISCARD,
      base | HF_SAMPLE_INDIVIDUALS,
      base | HF_SAMPLE_INDIVIDUALS | HF_RANDOM_DISCARD,
      base | HF_ZERO_CORRECT | HF_SAMPLE_INDIVIDUALS | HF_LOCI_LINKED | HF_RANDOM_DISCARD,
      HF_REPLICA_FILES | HF_RANDOM_DISCARD,  // no resampling: the discarding draws alone
      HF_RESAMPLE | HF_ZERO_CORRECT,         // no replica files
  };
  for (std::uint32_t flags : flagCases) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    std::map<std::string, std::string> reference;
    float referenceNext = -1;
    // One thread must come first: its files and next random number are the reference for the other
    // two runs.
    for (int threads : {1, 2, 7}) {
      SCOPED_TRACE(threads);
      LoadedData data(qvltest::DataPath("hetrange/batches.dat"), "batches.dat");
      ASSERT_TRUE(data.ok());
      data.obj.Settings.HetRangeFlags = flags;
      data.obj.Settings.HetRangeReplicas = 25;
      data.obj.Settings.Threads = threads;
      data.obj.Draws().random.Seed(5);
      ASSERT_EQ(data.obj.CalcHetRange(), 0);
      std::map<std::string, std::string> files;
      for (const auto& entry : std::filesystem::directory_iterator(data.dir.file("Resampling_data")))
        files[entry.path().filename().string()] = qvltest::ReadFile(entry.path().string());
      // One more draw after the run shows the generator's state. It matches only if every thread
      // count used up the same random numbers, so later calculations do not depend on the thread
      // count either.
      const float next = data.obj.Draws().random.Next();
      if (threads == 1) {
        // Nine summaries, plus three replica files for each of the five populations, 24 in all.
        EXPECT_EQ(files.size(), (flags & HF_REPLICA_FILES) ? 9u + 5 * 3 : 9u);
        reference = files;
        referenceNext = next;
        continue;
      }
      EXPECT_EQ(next, referenceNext);
      // The sizes are compared first because files[...] creates an empty entry for a missing name,
      // and because the loop over the reference would not notice an additional file.
      ASSERT_EQ(files.size(), reference.size());
      for (const auto& file : reference) EXPECT_EQ(files[file.first], file.second) << file.first;
    }
  }
}

}  // namespace
