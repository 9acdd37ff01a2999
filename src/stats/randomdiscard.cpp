// Random discarding of inbred individuals and allelic richness by rarefaction.
//
// Random discarding keeps one randomly chosen chromosome of every individual
// of a sample that holds haploid-flagged copies, computes the statistics of
// that reduced sample and sums them over the replicates; the counter keeps the
// sums, so the discarding runs once per counter and run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/lociclass.h"
#include "numeric/cfactorial.h"
#include "numeric/randsci.h"
#include "output/ausgabe.h"
#include "stats/rdvalues.h"

void AllelCount::StartRD(int replicates) {
  rdSumHet = 0.0;
  rdSumVar = 0.0;
  rdSumMean = 0.0;
  rdSumAlleles = 0.0;
  rdReplicates = replicates;
  rdDrawn = 0;
  rdDone = 0;
  rdCounts.assign(alleles.size(), AlleleEntry{});
  for (std::size_t i = 0; i < alleles.size(); ++i) rdCounts[i].size = alleles[i].size;
}

void AllelCount::DataTestRD() {
  for (AlleleEntry& row : rdCounts) row.count = 0;
}

int AllelCount::CalcRDF() {
  // Fewer than two draws leave no sample-size correction; the counters of a
  // run always give at least two once they hold three copies.
  if (numCopies < 3 || rdDrawn < 2) {
    rdSumHet = -1.0;
    rdSumVar = -1.0;
    rdSumMean = -1.0;
    rdSumAlleles = -1.0;
    return 0;
  }
  const long double c = static_cast<long double>(rdDrawn);
  const std::size_t rows = std::min(rdCounts.size(), static_cast<std::size_t>(numAlleles));
  long double squares = 0.0L;
  long double sizeSum = 0.0L;
  int present = 0;
  for (std::size_t i = 0; i < rows; ++i) {
    const long double d = static_cast<long double>(rdCounts[i].count);
    squares += (d / c) * (d / c);
    sizeSum += d * static_cast<long double>(rdCounts[i].size);
    if (rdCounts[i].count > 0) ++present;
  }
  const long double mean = sizeSum / c;
  long double spread = 0.0L;
  for (std::size_t i = 0; i < rows; ++i) {
    const long double x = static_cast<long double>(rdCounts[i].size) - mean;
    spread += static_cast<long double>(rdCounts[i].count) * x * x;
  }
  rdSumHet += static_cast<double>((1.0L - squares) * c / (c - 1.0L));
  rdSumMean += static_cast<double>(mean);
  rdSumAlleles += present;
  // Sample variance of the draws (divisor draws - 1). For fully typed
  // individuals this is N/2 - 1; counting the draws keeps it right for
  // individuals typed at one chromosome only.
  rdSumVar += static_cast<double>(spread / (c - 1.0L));
  return 1;
}

int AllelCount::RDEnd(bool marks) {
  rdDone += 1;
  const int computed = CalcRDF();
  DataTestRD();
  rdDrawn = 0;
  if (computed == 0) return 0;
  if (numAlleles == 1) {
    if (marks) AUSGABE(3, "2#");  // one replicate is exact for a monomorphic sample
    return 0;
  }
  if (rdDone < rdReplicates) return 1;
  if (marks) AUSGABE(3, "3#");
  return 0;
}

// ---- allelic richness ----

long double RareAbsentByFactorials(int n, int m, int g, CFactorial& factorials) {
  if (m < g) return 0.0L;
  return factorials.calc(m) / factorials.calc(m - g) * (factorials.calc(n - g) / factorials.calc(n));
}

long double RareAbsentByProducts(int n, int m, int g) {
  if (m < g) return 0.0L;
  // (m! / (m-g)!) / (n! / (n-g)!) as g ratios, so that no partial product
  // leaves the floating-point range however large the sample is.
  long double q = 1.0L;
  for (int t = 0; t < g; ++t) q *= static_cast<long double>(m - t) / static_cast<long double>(n - t);
  return q;
}

namespace {

// The largest sample whose factorials the table holds with room to spare.
constexpr int kLargestTableSample = 122;

}  // namespace

long double RareAbsent(int n, int m, int g, CFactorial& factorials) {
  return n <= kLargestTableSample ? RareAbsentByFactorials(n, m, g, factorials) : RareAbsentByProducts(n, m, g);
}

long double AllelCount::CalcRarefraction(int g, long double& variance, CFactorial& factorials) const {
  variance = -1.0L;
  if (numCopies <= 0 || weight <= 2) return -1.0L;
  const int n = numCopies;
  if (n < g || g < 2) return -2.0L;
  if (n == g) {
    variance = 0.0L;
    return numAlleles;
  }
  std::vector<long double> q(static_cast<std::size_t>(numAlleles));
  long double richness = 0.0L;
  for (int i = 0; i < numAlleles; ++i) {
    q[static_cast<std::size_t>(i)] = RareAbsent(n, n - alleles[static_cast<std::size_t>(i)].count, g, factorials);
    richness += 1.0L - q[static_cast<std::size_t>(i)];
  }
  long double var = 0.0L;
  long double pairs = 0.0L;
  for (int i = 0; i < numAlleles; ++i) {
    const long double qi = q[static_cast<std::size_t>(i)];
    var += qi * (1.0L - qi);
    for (int j = i + 1; j < numAlleles; ++j) {
      const int rest = n - alleles[static_cast<std::size_t>(i)].count - alleles[static_cast<std::size_t>(j)].count;
      pairs += RareAbsent(n, rest, g, factorials) - qi * q[static_cast<std::size_t>(j)];
    }
  }
  variance = var + 2.0L * pairs;
  return richness;
}

// ---- discarding on a counter table ----

namespace {

// The largest table output of the generator whose draw is at most one half:
// a draw is above 0.5 exactly when its table output is above this (the
// value of a draw grows with its table output).
std::int32_t LargestOutputAtMostHalf() {
  std::int32_t low = 1;
  std::int32_t high = 2147483646;
  while (low < high) {
    const std::int32_t mid = low + (high - low + 1) / 2;
    if (qvl::RandomGenerator::ToUnit(mid) > 0.5f)
      high = mid - 1;
    else
      low = mid;
  }
  return low;
}

const std::int32_t kHalfDraw = LargestOutputAtMostHalf();

}  // namespace

std::int32_t qvl::HalfDrawThreshold() { return kHalfDraw; }

void Datensatz::RunRandomDiscarding(AllelCount& c, int p, int locus, int replicates, qvl::RandomGenerator& random,
                                    bool marks) const {
  if (c.rdDone != 0 || !c.isHaploid()) return;
  if (locus < 1 || locus > numLoci) return;
  const LociObj& l = loci[static_cast<std::size_t>(locus - 1)];
  if (p < 0 || p > l.numPops) return;
  const int first = p == 0 ? 1 : p;
  const int last = p == 0 ? l.numPops : p;
  c.StartRD(replicates);
  // The rows of every individual's chromosomes are found once, not once per
  // replicate: an individual typed at one chromosome always gives that row,
  // one typed at both draws one of its two rows (the same draw, in the same
  // order, as AddHaploidSet makes). A size without a row counts nothing.
  auto rowOf = [&c](int size) {
    for (int r = 0; r < c.numAlleles; ++r)
      if (c.rdCounts[static_cast<std::size_t>(r)].size == size) return r;
    return -1;
  };
  std::vector<int> fixedRows;
  std::vector<int> pairRows;  // first and second row of each individual typed at both
  for (int q = first; q <= last; ++q) {
    const ChromosomeArray& data = l.popData[static_cast<std::size_t>(q - 1)];
    const int individuals = data.used / 2;
    for (int i = 0; i < individuals; ++i) {
      const int a = data.entries[static_cast<std::size_t>(2 * i)];
      const int b = data.entries[static_cast<std::size_t>(2 * i + 1)];
      if (a < 0 && b < 0) continue;
      if (a < 0 || b < 0) {
        const int row = rowOf(a < 0 ? b : a);
        if (row >= 0) fixedRows.push_back(row);
        continue;
      }
      pairRows.push_back(rowOf(a));
      pairRows.push_back(rowOf(b));
    }
  }
  const std::size_t pairs = pairRows.size() / 2;
  // A size without a row counts nothing; such rows are sent to a spare tally
  // slot past the rows, so the draw loop needs no test.
  const int spare = c.numAlleles;
  const int countedPerReplicate = static_cast<int>(fixedRows.size());
  for (std::size_t k = 0; k < pairs; ++k) {
    int& first = pairRows[2 * k];
    int& second = pairRows[2 * k + 1];
    if (first < 0) first = spare;
    if (second < 0) second = spare;
  }
  std::vector<int> tally(static_cast<std::size_t>(c.numAlleles) + 1);
  do {
    if (c.numAlleles > 0) {
      std::fill(tally.begin(), tally.end(), 0);
      for (int row : fixedRows) tally[static_cast<std::size_t>(row)] += 1;
      const int* rows = pairRows.data();
      int* counts = tally.data();
      // One draw per individual typed at both chromosomes, in individual
      // order; the second row when the draw is above one half (an index, not
      // a branch: the draw is a coin toss no predictor can follow).
      random.GenerateRaw(static_cast<int>(pairs), [&](std::int32_t iy) {
        counts[rows[iy > kHalfDraw ? 1 : 0]] += 1;
        rows += 2;
      });
      for (int r = 0; r < c.numAlleles; ++r)
        c.rdCounts[static_cast<std::size_t>(r)].count += tally[static_cast<std::size_t>(r)];
      c.rdDrawn += countedPerReplicate + static_cast<int>(pairs) - tally[static_cast<std::size_t>(spare)];
    }
  } while (c.RDEnd(marks) != 0);
}

namespace {

AllelCount* CounterAt(CounterTable& counters, int p, int locus, int numLoci, int numPops) {
  if (locus < 1 || locus > numLoci || p < 0 || p > numPops) return nullptr;
  if (static_cast<std::size_t>(p) >= counters.size()) return nullptr;
  CounterRow& row = counters[static_cast<std::size_t>(p)];
  if (static_cast<std::size_t>(locus) > row.size()) return nullptr;
  return &row[static_cast<std::size_t>(locus - 1)];
}

}  // namespace

long double Datensatz::CalcRDHet(CounterTable& counters, int p, int locus, int replicates, qvl::RandomGenerator& random,
                                 bool marks) const {
  AllelCount* c = CounterAt(counters, p, locus, numLoci, GetPopAnzahl());
  if (c == nullptr) return -2.0L;
  RunRandomDiscarding(*c, p, locus, replicates, random, marks);
  return qvl::RDHet(*c);
}

long double Datensatz::CalcRDAllele(CounterTable& counters, int p, int locus, int replicates,
                                    qvl::RandomGenerator& random) const {
  AllelCount* c = CounterAt(counters, p, locus, numLoci, GetPopAnzahl());
  if (c == nullptr) return -2.0L;
  RunRandomDiscarding(*c, p, locus, replicates, random);
  return qvl::RDAlleles(*c);
}
