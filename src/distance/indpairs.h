// The heavy part of the individual distances: the contributions of the
// drawn loci to every pair of individuals.
//
// An individual holds at most two allele copies at a locus, so its counter
// is one of four classes: untyped, a single copy, a homozygote or a
// heterozygote (frequencies 1, 1 and 1/2 + 1/2). Each individual's alleles
// at a locus are mapped once to their rows in the pooled allele list; for a
// pair, every per-locus term then follows from the two classes and the
// number of shared rows, and all terms are multiples of 1/4, of sqrt(1/2) or
// of one of three chord values. The pair walk therefore only counts, in
// integers and eight or sixteen loci at a time, and the sums are formed
// from the counts at the end of the pair.
#pragma once

#include <cstdint>
#include <vector>

#include "distance/measures.h"
#include "model/lociclass.h"

namespace qvl {
class ProgressLine;
class WorkerPool;
namespace dist {

// The profiles of every individual at every locus, in the column form the
// kernel reads: per individual four 16-bit columns over the loci (first
// allele row, second allele row, class bits, centred twice-mean), each
// padded to a multiple of 16 loci, individual-major. A single allele is
// stored in both row columns; untyped loci and the padding hold rows -1
// and no class bits.
class IndProfiles {
 public:
  // Builds the profiles from the individual counters and the pooled
  // counters. False when some counter does not fit a profile (more than two
  // copies, an allele outside the pooled list, a pooled list too long for
  // the row index, means too far apart for 16-bit differences); the counter
  // walk must then be used, and the profiles are left empty.
  bool Build(const CounterTable& individuals, const CounterRow& pooled);
  // Frees the columns.
  void Release();
  const std::int16_t* Block(int individual) const {
    return data_.data() + static_cast<std::size_t>(individual) * 4 * static_cast<std::size_t>(padded_);
  }
  int loci() const { return loci_; }
  int padded() const { return padded_; }
  int individuals() const { return individuals_; }
  // Bytes of the columns (as held), and as held for a data set of that size.
  std::size_t bytes() const { return data_.capacity() * sizeof(std::int16_t); }
  static std::size_t BytesFor(int individuals, int loci);

 private:
  std::vector<std::int16_t> data_;
  int loci_ = 0;
  int padded_ = 0;
  int individuals_ = 0;
};

// Integer counts of one pair over the drawn loci.
struct IndPairCounts {
  std::int64_t eligible = 0;                        // loci typed in both
  std::int64_t A = 0, U = 0;                        // shared alleles, alleles in at least one
  std::int64_t S4 = 0, K4 = 0;                      // 4 * sum of min(x), 4 * sum of x*x'
  std::int64_t ds = 0, dsK4 = 0, jxa = 0, jxb = 0;  // Ds loci, 4 * Jxy, Jx', Jy' there
  std::int64_t halfQ = 0;                           // Q in units of 1/2 (heterozygote pairs, single-allele pairs)
  std::int64_t rootQ = 0;                           // Q in units of sqrt(1/2), also the loci with that Q
  std::int64_t chordZero = 0;                       // eligible loci with Q = 0 (chord sqrt 2)
  std::int64_t chordHalf = 0;                       // loci with Q = 1/2 (chord 1)
  std::int64_t means = 0, dad2 = 0, dmu4 = 0;       // loci with both means, 2 * sum |diff|, 4 * sum diff^2
};

// The columns of the drawn loci of one replicate. Every locus once in its
// order is read from the profiles themselves; any other draw is gathered
// per individual into columns of its own (the loci in draw order, padded to
// a multiple of 16).
class DrawnProfiles {
 public:
  // With `team` the individuals are gathered on its threads.
  void Gather(const IndProfiles& profiles, const std::vector<int>& draws, WorkerPool* team = nullptr);
  // Counts of the pair (t, u) with the widest integer vectors the processor
  // has (16 loci per step with AVX2, 8 with SSE2, else one by one).
  IndPairCounts Count(int t, int u) const;
  // The same counts with `lanes` loci per step: 1 (the portable form), 8 or
  // 16; false when the processor lacks that width.
  bool CountWith(int lanes, int t, int u, IndPairCounts& counts) const;
  // Bytes of the gathered columns (none when the profiles are read), and
  // the bytes gathered for `draws` loci of that many individuals.
  std::size_t bytes() const { return data_.capacity() * sizeof(std::int16_t); }
  static std::size_t BytesFor(int individuals, int draws);
  // True when `draws` are every one of `loci` loci once in order (no
  // gathering needed).
  static bool AllInOrder(const std::vector<int>& draws, int loci);

 private:
  const std::int16_t* Block(int t) const {
    return base_ + static_cast<std::size_t>(t) * 4 * static_cast<std::size_t>(padded_);
  }
  std::vector<std::int16_t> data_;
  const std::int16_t* base_ = nullptr;  // data_ or the profiles' columns
  int padded_ = 0;                      // column length (the padding counts nothing)
};

// The bytes the counting walk holds beside the pair tables: the profiles of
// `individuals` at `loci` loci and, with `bootstrap`, the gathered columns
// of a replicate of `draws` loci (a single replicate draws every locus once
// in order and reads the profiles; a bootstrap replicate does so only by
// chance, then holding less).
double IndividualColumnBytes(int individuals, int loci, int draws, bool bootstrap);

// Sets the sums of every pair t < u of the tables' individuals to the
// contributions of the drawn loci (0-based, repeats allowed): the tables
// need no clearing between replicates. With `profiles` the counting
// walk is used (`individuals` may then be empty), else the per-counter walk
// of the measures; both give the same sums (the chord and Q sums up to
// rounding in the last bits). With `team` the pairs are shared out in bands
// of rows t, so that every cell is written by one task alone in the same
// order as on one thread: the sums do not depend on the thread count.
// `progress`, when given, is told the pairs done, counted on from
// `pairsBefore` (the pairs of earlier replicates).
void AccumulateIndividualPairs(const SlotLayout& layout, PairTables& tables, const CounterTable& individuals,
                               const CounterRow& pooled, const std::vector<int>& draws, const IndProfiles* profiles,
                               WorkerPool* team = nullptr, ProgressLine* progress = nullptr, long pairsBefore = 0);

}  // namespace dist
}  // namespace qvl
