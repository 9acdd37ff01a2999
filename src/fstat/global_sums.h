// The global estimator on integer sums: what it reads of every population at
// every locus, the estimator itself, and the counting of a reassignment of
// chromosomes straight into those sums (global permutation test), without
// allele counters and without any loop over the alleles.
#pragma once

#include <cstdint>
#include <vector>

#include "fstat/global_mix.h"
#include "fstat/wc84.h"
#include "model/cmatrix.h"
#include "model/lociclass.h"

// What the estimator reads of one population at one locus; as an allele
// counter holds it, -1 copies and weight for a sample without typed copies.
struct GlobalSample {
  std::int32_t copies = -1;    // typed allele copies (N)
  std::int32_t weight = -1;    // sum of copy weights (2 ordinary, 1 haploid-flagged)
  std::int32_t hetero = 0;     // heterozygous individuals
  std::int32_t positions = 0;  // positions of individuals with at least one typed allele
  std::int64_t squares = 0;    // sum of the squared allele counts
  std::int64_t spread = 0;     // sum over the pooled alleles of (c M - C N)^2
};

// What the estimator reads of the pooled sample at one locus.
struct GlobalPooled {
  std::int32_t alleles = 0;  // distinct sizes
  std::int32_t copies = -1;  // typed allele copies (M); -1 without any
  std::int64_t squares = 0;  // sum of the squared allele counts
};

// The sums of every population (0-based) at every locus, population-major.
struct GlobalSums {
  int pops = 0;
  int loci = 0;
  std::vector<GlobalPooled> pooled;   // one per locus
  std::vector<GlobalSample> samples;  // pops x loci
  void Resize(int nPops, int nLoci);
  GlobalSample& At(int k, int l) { return samples[static_cast<std::size_t>(k) * loci + l]; }
  const GlobalSample& At(int k, int l) const { return samples[static_cast<std::size_t>(k) * loci + l]; }
};

// The sums of a counter table (pooled row first, population k at k) over
// its first nLoci loci; loci beyond the shortest row have no pooled alleles.
void SumsFromCounters(const CounterTable& counters, int nLoci, int nPops, GlobalSums& sums);

// Over all loci and per locus (the 5-row matrix perLocus, when given:
// Fst, Fit, Fis, Gst, Gst'): the values of the global estimator on the
// sums. 0; 1 with every value `undefined` for fewer than two populations.
// components, when given, receives the variance components of every locus
// (left undefined where the estimator leaves the locus out).
struct GlobalValues {
  double fst, fit, fis, gst, gstPrime;
};
int GlobalWc84FromSums(const GlobalSums& sums, qvl::fst::HetChoice choice, double undefined, GlobalValues& values,
                       CMatrix* perLocus, std::vector<qvl::fst::LocusComponents>* components = nullptr);

// Counts reassigned chromosomes into GlobalSums. A reassignment is given as
// the source of every destination position: source[g] for destination g,
// both global positions (GlobalPool numbering), destinations in population
// order; destinations 2i and 2i + 1 of a population form its individual i.
// The counts are those an allele counter would hold after counting the
// same chromosomes in destination order.
//
// While a population is counted, only the copies per allele slot and four
// packed per-locus sums (copies, weight, positions, heterozygotes, 16 bits
// each) grow; the squared counts and the cross sum with the pooled counts
// follow from the copies per slot when the population is done. The codes
// of a source pair of chromosomes lie side by side with the sums the pair
// adds, so an individual that moves whole is read in one sweep.
class GlobalSumCounter {
 public:
  // Scratch of one counting thread.
  struct Scratch {
    std::vector<std::int32_t> counts;  // copies per allele slot of the population in progress (slot 0: missing alleles)
    std::vector<std::uint64_t> packed;  // per locus: the packed sums of the population in progress
    std::vector<GlobalSample> open;     // per locus: the sums flushed from `packed`
  };

  // Codes the alleles of `data` through `pool` (prepared for `data`) for
  // the loci that CountedLoci(data, nLoci) names; nLoci is the locus count
  // of the sums filled. For linked loci (CountAll) the codes are laid out
  // by chromosome pair; else (CountLocus) the pool keeps its codes.
  void Prepare(const Datensatz& data, GlobalPool& pool, int nLoci, bool linked);
  // Sums with the shape and the (fixed) pooled part of this data set.
  void StartSums(GlobalSums& sums) const;
  void StartScratch(Scratch& scratch) const;

  // Every locus from one reassignment (linked loci).
  void CountAll(const int* source, GlobalSums& sums, Scratch& scratch) const;
  // Locus l from its own reassignment, through the allele codes of the
  // pool this counter was prepared with.
  void CountLocus(const GlobalPool& pool, int l, const int* source, GlobalSums& sums, Scratch& scratch) const;

  // Loci counted (the others keep no pooled alleles): CountedLoci.
  int Loci() const { return counted_; }

 private:
  // The codes of the two chromosomes of a pair at one locus.
  struct PairCodes {
    std::int32_t a;
    std::int32_t b;
  };
  // Loci first ... last - 1 of the pair layout from their slot codes (per
  // locus `total_` codes, one after the other).
  void WritePairs(const std::vector<std::int32_t>& block, int first, int last);
  void Flush(std::uint64_t& packed, GlobalSample& open) const;
  void Finish(int k, int l, GlobalSample& open, std::int32_t* counts, GlobalSums& sums) const;

  int nLoci_ = 0;
  int counted_ = 0;
  int total_ = 0;
  std::vector<int> c_;                     // chromosome entries per population
  std::vector<int> base_;                  // first allele slot of each locus (counted_ + 1 entries; slot 0 unused)
  std::vector<std::int32_t> pooledCount_;  // pooled copies per allele slot
  std::vector<GlobalPooled> pooled_;       // per locus
  // Per chromosome pair (global positions 2i, 2i + 1), per locus: the codes
  // of both chromosomes, slot << 1 | haploid flag (0, the unused slot, for
  // a missing allele), all loci of a pair side by side; and the packed sums the
  // pair adds as one individual (an index into kPairSums).
  std::vector<PairCodes> pairs_;
  std::vector<std::uint8_t> pairSums_;
};
