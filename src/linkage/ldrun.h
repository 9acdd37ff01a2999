// The genotypic test of every pair of loci in every population of a data
// set, with Fisher's combination over the populations and false-discovery
// q-values. Works on a read-only view of the genotypes; the tables are
// spread over worker threads, and each chain draws from a random stream of
// its own (the stream "ld", sub-stream = the table's number), so the
// results are the same for every thread count.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "linkage/ldtest.h"
#include "numeric/multitest.h"

class Datensatz;

namespace qvl {
namespace linkage {

// The genotype classes of every population (0-based) at every locus
// (0-based). An individual is left out at a locus when it is haploid-marked
// or an allele is missing there; the classes of a population and locus are
// numbered in the order of their (smaller, larger) allele sizes.
struct GenotypeView {
  int pops = 0;
  int loci = 0;
  std::vector<GenotypeCodes> codes;  // population * loci + locus
  const GenotypeCodes& At(int p, int l) const {
    return codes[static_cast<std::size_t>(p) * static_cast<std::size_t>(loci) + static_cast<std::size_t>(l)];
  }
};
GenotypeView ViewOf(const Datensatz& data);

// The pairs of loci (a, b), a < b, in the order (0,1), (0,2) ... (1,2) ...
std::vector<std::pair<int, int>> LocusPairs(int loci);

struct LinkageResults {
  int pops = 0;
  std::vector<std::pair<int, int>> pairs;
  // Table pair * pops + population.
  std::vector<TestResult> tables;
  // Benjamini-Hochberg q-value of each table within its population's family
  // of pairs (same index as tables).
  std::vector<double> tableQ;
  // Per pair: Fisher's combination over the populations with a p-value,
  // its q-value over all pairs, the individuals of its tables, and whether
  // every combined p-value is exact.
  std::vector<FisherResult> combined;
  std::vector<double> combinedQ;
  std::vector<long> combinedN;
  std::vector<bool> combinedExact;
  const TestResult& Table(std::size_t pair, int p) const {
    return tables[pair * static_cast<std::size_t>(pops) + static_cast<std::size_t>(p)];
  }
};

// Every table of the view, on `threads` threads (the calling one included);
// `done` (when given) is told on the calling thread, after each table that
// thread tests and at the end, how many tables are done (it may throw to
// end the run).
LinkageResults TestAllPairs(const GenotypeView& view, const ChainSettings& settings, long seed, int threads,
                            long budget = kEnumerationBudget, const std::function<void(long)>& done = nullptr);

}  // namespace linkage
}  // namespace qvl
