// Permutation test of the pairwise F-statistics in its default mode: whole
// individuals are reassigned and one reassignment serves every locus.
//
// For each pair the genotypes of one locus are laid out per pair-individual
// as rows of 16-bit lanes: lane a counts the individual's copies of the
// pair's allele a, the last four lanes hold its copies, weight, heterozygote
// and positions. A mixed sample is a list of pair-individuals; at one locus
// its counts and summary are the sum of its rows, a few vector additions per
// individual with no gather and no counter in memory. The exact integer sums
// sum c1^2 and sum c1 * ct (ct the pair's count of the allele) follow from
// the summed lanes. The second sample is the pair's total minus the first,
// and the kernel of fstat/wc84.h takes the sums over alleles in closed form:
//   sum D^2 = T^2 sum c1^2 - 2 T N1 sum c1 ct + N1^2 sum ct^2,
//   sum ct (T - ct) = T^2 - sum ct^2,  sum c2^2 = sum ct^2 - 2 sum c1 ct + sum c1^2,
// the same integers as the allele-by-allele sums, so every value has the
// same bits as the general estimator's.
//
// A pair is evaluated locus by locus for a whole block of permutations: the
// rows of one locus (a few kilobytes) are laid out once and stay in the
// first-level cache while every permutation of the block sums its sample
// from them, and the floating-point part of the kernel runs on four
// permutations at a time (pair_linked_kernel.h). Each permutation's sums of
// the variance components are added locus by locus in the order of the
// loci, as the general estimator adds them.
//
// The test itself: one thread walks the generator in the order of the
// design (permutation by permutation, pair by pair) and records the picks
// of each pair's first sample (the positions drawn in the pool of
// individuals left); worker threads replay the picks and evaluate blocks of
// permutations pair by pair while the next block is drawn. Each pair's
// counts of permuted values that reach the observed ones are integers, so
// the p-values do not depend on the thread count.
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

// One locus of a pair as the locus pass reads it.
struct LinkedLocus {
  // Eight 16-bit lanes (one SSE register).
  typedef std::uint16_t Lanes __attribute__((vector_size(16)));
  static constexpr int kLanes = 8;
  const Lanes* rows = nullptr;    // [pair-individual][width]
  const Lanes* all = nullptr;     // [width]: the sum of all rows
  const Lanes* counts = nullptr;  // [width]: the pair's allele counts in the allele lanes, 0 elsewhere
  const Lanes* mask = nullptr;    // [width]: all ones in the allele lanes, 0 elsewhere
  int width = 1;                  // Lanes per row (alleles + 4 lanes)
  int alleles = 0;
  RawSummary total;         // both populations together
  std::int64_t sumCt2 = 0;  // sum over alleles of the pair's count squared
};

// A block of permutations of one pair: their first samples and their sums
// of the variance components over the loci passed so far.
struct LinkedBlock {
  // [count][stride]: the size pair-individuals of each permutation's first
  // sample, or with `rest` those of its second sample.
  const std::uint16_t* samples = nullptr;
  int size = 0;
  std::size_t stride = 1;
  bool rest = false;
  int count = 0;  // a multiple of 4
  qvl::fst::HetChoice choice = qvl::fst::HetChoice::Observed;
  double* sumA = nullptr;  // [count]
  double* sumB = nullptr;
  double* sumC = nullptr;
  LinkedLocus::Lanes* scratch = nullptr;  // [4][width]
};

// Adds one locus to the sums of every permutation of the block.
using LinkedLocusPass = void (*)(const LinkedLocus& locus, const LinkedBlock& block);
// The pass built for the instruction set of every processor of the kind,
// and the one built for AVX2 (null where none is built). Both give the
// same bits.
extern const LinkedLocusPass kLinkedLocusPassBaseline;
extern const LinkedLocusPass kLinkedLocusPassAvx2;

// What one worker evaluates pairs with.
class LinkedPairKernel {
 public:
  using Lanes = LinkedLocus::Lanes;
  static constexpr int kLanes = LinkedLocus::kLanes;
  // Pairs the kernel can hold: whole individuals in the first population (an
  // even slot count) and at most kMaxIndividuals pair-individuals, so that
  // every lane and every integer sum stays in range.
  static constexpr int kMaxIndividuals = 16000;
  static bool Fits(const PairFastEstimator& estimator, int popA, int popB);

  // With the fastest pass the processor runs, or with `pass`.
  LinkedPairKernel();
  explicit LinkedPairKernel(LinkedLocusPass pass);
  // Adds to reached[0 ... 2] the permutations among `count` whose Fst, Fit
  // and Fis reach observed[0 ... 2]. The picks of permutation r's first
  // sample (positions drawn in the pool of pair-individuals left) are
  // picks[r * stride ...].
  void Count(const PairFastEstimator& estimator, int popA, int popB, const std::uint16_t* picks, std::size_t stride,
             int count, const double* observed, std::int64_t* reached);
  // The Fst, Fit and Fis of the `count` permutations, in order.
  void Values(const PairFastEstimator& estimator, int popA, int popB, const std::uint16_t* picks, std::size_t stride,
              int count, std::vector<qvl::fst::PairResult>& out);

 private:
  // visit(result) for each of the `count` permutations, in order.
  template <class Visit>
  void Evaluate(const PairFastEstimator& estimator, int popA, int popB, const std::uint16_t* picks, std::size_t stride,
                int count, Visit&& visit);
  // Asks for the memory that Layout reads at locus l.
  static void Prefetch(const PairFastEstimator& estimator, int popA, int popB, int l);
  // Lays out locus l of the pair into rows_, counts_ and mask_.
  LinkedLocus Layout(const PairFastEstimator& estimator, int popA, int popB, int locus);
  // Lanes per row for a locus of `alleles` alleles.
  static int Width(int alleles) { return (alleles + 4 + kLanes - 1) / kLanes; }

  LinkedLocusPass pass_;
  std::vector<Lanes> rows_;  // [pair-individual][width], then the sum of all rows
  std::vector<Lanes> counts_;
  std::vector<Lanes> mask_;
  std::vector<Lanes> scratch_;
  std::vector<std::uint16_t> samples_;  // [permutation][first sample]
  std::vector<double> sums_;            // [3][permutation]
  std::vector<std::uint16_t> words_;    // the rows of one locus as 16-bit words
  std::vector<std::int32_t> alleles_;   // the pair's alleles at one locus
  std::vector<int> local_;              // pooled allele -> lane
  PairPool pool_;
};

// Counts, for every pair (in pair order; reached is resized), the
// permutations whose Fst, Fit and Fis reach the observed values
// (reached[pair][0 ... 2]), on `threads` threads. Draws from `random`
// exactly what the reassignments of the design draw, in the same order;
// progress(r) is called on the drawing thread before permutation r is
// drawn. Pairs the kernel cannot hold are evaluated on the drawing thread
// by the estimator, with scratch space of their own; the workers only read
// the estimator.
void CountLinkedGenotypePermutations(const PairFastEstimator& estimator, PairMixState& state, const CMatrix* observed,
                                     int permutations, int threads, qvl::RandomGenerator& random,
                                     const std::function<void(int)>& progress,
                                     std::vector<std::array<std::int64_t, 3>>& reached);

}  // namespace pair_fast
