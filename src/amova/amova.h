// Locus-by-locus analysis of molecular variance (AMOVA) of codominant
// genotypes: the gene copies of the individuals typed at a locus, nested in
// individuals, populations and (optionally) regions. Per locus the sums of
// squared distances between gene copies give the sums of squares of each
// level; the mean squares, with the n-coefficients of an unbalanced nested
// design, give the variance components. Components and sums of squares are
// added over loci, and the Φ statistics come from the sums.
//
// The kernel works on a read-only view of the data (Design) and needs no
// files; the permutation tests spread their permutations over worker
// threads, each drawing from a sub-stream of its own, so that the results do
// not depend on the thread count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvl {
namespace amova {

// How far apart two alleles are: 0 or 1 (identity), or the squared
// difference of their sizes (in repeat units where the unit is known).
enum class Distance { Identity, Size };

// One locus as the analysis reads it: the individuals typed at it (data
// order) and their gene copies, one or two per individual.
struct LocusCopies {
  std::string name;
  std::vector<int> individual;     // data-order index of each typed individual
  std::vector<int> first;          // first copy of typed individual t (one entry more than individual)
  std::vector<int> allele;         // allele index of every copy, 0 ... alleles - 1
  std::vector<std::int64_t> code;  // allele index -> allele size (Distance::Size)
  double scale = 1.0;              // factor of a squared size difference (1 / repeat unit squared)
  int alleles = 0;
};

// The whole analysis: the nesting of individuals in populations and of
// populations in regions, and the loci.
struct Design {
  Distance distance = Distance::Identity;
  int populations = 0;
  std::vector<int> population;  // 0-based population of each individual, data order
  int regions = 0;              // 0: no regions level
  std::vector<int> region;      // 0-based region of each population (regions > 0)
  std::vector<LocusCopies> loci;
};

// The sources of variation, top to bottom. Without regions the first two
// are replaced by kAmongPopulations.
enum Source {
  kAmongRegions = 0,
  kAmongPopulationsWithinRegions = 1,
  kAmongPopulations = 2,
  kAmongIndividuals = 3,
  kWithinIndividuals = 4,
  kSources = 5
};

// The Φ statistics.
enum Phi { kPhiCT = 0, kPhiSC = 1, kPhiST = 2, kPhiIS = 3, kPhiIT = 4, kPhis = 5 };

// One AMOVA table: per source its degrees of freedom, sum of squares and
// variance component (NaN for a source that does not apply, or a component
// whose mean square has no degrees of freedom).
struct Table {
  double df[kSources];
  double ss[kSources];
  double sigma[kSources];
  bool regions = false;
  // Every component that applies is defined.
  bool Defined() const;
  double Total() const;  // the sum of the components
  // The Φ statistic (NaN where it does not apply).
  double PhiOf(Phi phi) const;
  // The sources that apply, top to bottom.
  std::vector<Source> Sources() const;
};

// The table of one locus under a nesting: the population of every
// individual (data order), the region of every population (ignored without
// regions) and the allele of every copy (indexed as locus.allele).
class LocusKernel {
 public:
  explicit LocusKernel(const Design& design);
  Table Compute(const LocusCopies& locus, const int* populationOf, const int* regionOf, const int* alleleOf);

 private:
  const Design& design_;
  std::vector<std::int64_t> counts_;  // allele counts (identity) or size sums (size) of each group
  std::vector<std::int64_t> n_;       // copies of each group
  std::vector<double> squares_;       // sums of squared sizes of individuals' copy counts per group
  std::vector<double> popSquares_;    // sums of squared population sizes per region / total
};

// The observed tables and the permutation p-values.
struct Result {
  std::vector<Table> loci;
  Table total;                              // components and sums of squares added over the loci whose table is defined
  std::vector<int> summed;                  // the loci in the total
  std::vector<std::vector<double>> pLocus;  // [locus][source]; NaN where untested
  std::vector<double> pTotal;               // [source]
  int permutations = 0;
};

// The table over loci of the given per-locus tables (those defined).
Table SumTables(const std::vector<Table>& tables, std::vector<int>* summed = nullptr);

// Observed tables and, with permutations > 0, the permutation tests: gene
// copies among all individuals (within individuals, smaller than observed),
// gene copies among the individuals of their population, individuals among
// the populations (of their region), populations among regions (larger than
// or equal to the observed). Permutation r draws its test of source s from
// StreamRandom(seed, "amova", r * kSources + s). p = (hits + 1) / (n + 1).
Result Run(const Design& design, int permutations, long seed, int threads);

// The regions of a run: every population's 0-based region and the region
// names, read from lines "population name<TAB>region name". False with a
// message that names the line (or the population that is missing).
struct Regions {
  std::vector<int> regionOf;  // per population
  std::vector<std::string> names;
};
bool ParseRegions(const std::string& text, const std::vector<std::string>& populations, Regions& regions,
                  std::string& error);
// Reads and parses a regions file; false with the message (file not readable, or ParseRegions).
bool ReadRegions(const std::string& path, const std::vector<std::string>& populations, Regions& regions,
                 std::string& error);

}  // namespace amova
}  // namespace qvl
