// Permutation test of the pairwise F-statistics in its default mode: whole
// individuals are reassigned and one reassignment serves every locus.
//
// For each pair the genotypes are laid out per locus and pair-individual as
// rows of 16-bit lanes: lane a counts the individual's copies of the pair's
// allele a, the last four lanes hold its copies, weight, heterozygote and
// positions. A mixed sample is a list of pair-individuals; at one locus its
// counts and summary are the sum of its rows, a few vector additions per
// individual with no gather and no counter in memory. The exact integer sums
// sum c1^2 and sum c1 * ct (ct the pair's count of the allele) follow from
// the summed lanes. The second sample is the pair's total minus the first,
// and the kernel of fstat/wc84.h takes the sums over alleles in closed form:
//   sum D^2 = T^2 sum c1^2 - 2 T N1 sum c1 ct + N1^2 sum ct^2,
//   sum ct (T - ct) = T^2 - sum ct^2,  sum c2^2 = sum ct^2 - 2 sum c1 ct + sum c1^2,
// the same integers as the allele-by-allele sums, so every value has the
// same bits as the general estimator's.
//
// The test itself: one thread walks the generator in the order of the
// design (permutation by permutation, pair by pair) and records the picks
// of each pair's first sample (the positions drawn in the pool of
// individuals left); worker threads replay the picks on their own pools and
// evaluate blocks of permutations pair by pair while the next block is
// drawn. Each pair's counts of permuted values that
// reach the observed ones are integers, so the p-values do not depend on
// the thread count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "fstat/pair_fast.h"
#include "fstat/pair_mix.h"
#include "model/cmatrix.h"
#include "numeric/randsci.h"

namespace pair_fast {

class LinkedPairTable {
 public:
  // Eight 16-bit lanes (one SSE register).
  typedef std::uint16_t Lanes __attribute__((vector_size(16)));
  static constexpr int kLanes = 8;
  // Pairs the table can hold: whole individuals in the first population (an
  // even slot count), at most kMaxIndividuals pair-individuals, so that every
  // lane and every integer sum stays in range, and a table of at most
  // kMaxBytes.
  static constexpr int kMaxIndividuals = 16000;
  static constexpr double kMaxBytes = 256.0 * 1024 * 1024;
  static bool Fits(const PairFastEstimator& estimator, int popA, int popB);

  // Lays out the pair (popA, popB) from the estimator's codes in use.
  void Build(const PairFastEstimator& estimator, int popA, int popB);
  // Pair-individuals of the first sample (the first population's individuals).
  int FirstSize() const { return firstSize_; }
  // Fst, Fit, Fis when the first sample holds the pair-individuals
  // sample[0 ... FirstSize() - 1]: below FirstSize() the first population's
  // individual of that number, from there on the second population's
  // individual (number - FirstSize()).
  qvl::fst::PairResult Evaluate(const std::uint16_t* sample);

 private:
  struct LocusInfo {
    std::size_t row = 0;      // first row of the locus in rows_
    std::size_t base = 0;     // first allele of the locus in pairCount_
    std::size_t lanes = 0;    // first vector of the locus in countLanes_ / alleleMask_
    int alleles = 0;          // alleles of the pair at the locus
    int width = 1;            // Lanes per row (alleles + 4 lanes)
    RawSummary total;         // both populations together
    std::int64_t sumCt2 = 0;  // sum over alleles of the pair's count squared
  };
  // Sums the rows of the sample at one locus of W vectors per row into sum_.
  template <int W>
  void SumRows(const Lanes* rows, const std::uint16_t* sample, int n);
  // Lanes per row for a locus of `alleles` alleles.
  static int Width(int alleles) { return (alleles + 4 + kLanes - 1) / kLanes; }

  qvl::fst::HetChoice choice_ = qvl::fst::HetChoice::Observed;
  double undefined_ = 0.0;
  int loci_ = 0;
  int firstSize_ = 0;
  int individuals_ = 0;
  std::vector<LocusInfo> typed_;         // loci at which both populations have data
  std::vector<Lanes> rows_;              // [typed locus][individual][width]
  std::vector<std::int64_t> pairCount_;  // [allele]: the pair's count of the allele
  std::vector<Lanes> countLanes_;        // [typed locus][width]: the same in the allele lanes, 0 elsewhere
  std::vector<Lanes> alleleMask_;        // [typed locus][width]: all ones in the allele lanes, 0 elsewhere
  std::vector<Lanes> sum_;               // scratch: the summed row of a sample
  std::vector<int> local_;               // scratch: pooled allele -> lane
};

// Counts, for every pair (in pair order; reached is resized), the
// permutations whose Fst, Fit and Fis reach the observed values
// (reached[pair][0 ... 2]), on `threads` threads. Draws from `random`
// exactly what the reassignments of the design draw, in the same order;
// progress(r) is called on the drawing thread before permutation r is
// drawn. Pairs the table cannot hold are evaluated by the estimator on the
// drawing thread.
void CountLinkedGenotypePermutations(PairFastEstimator& estimator, PairMixState& state, const CMatrix* observed,
                                     int permutations, int threads, qvl::RandomGenerator& random,
                                     const std::function<void(int)>& progress,
                                     std::vector<std::array<std::int64_t, 3>>& reached);

}  // namespace pair_fast
