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
// integers and eight loci at a time, and the sums are formed from the
// counts at the end of the pair.
#pragma once

#include <cstdint>
#include <vector>

#include "distance/measures.h"
#include "model/lociclass.h"

namespace qvl {
class ProgressLine;
namespace dist {

// One individual at one locus.
struct IndProfile {
  std::int32_t mean2 = 0;          // twice the mean allele size (when meanOk)
  std::int16_t idx[2] = {-1, -1};  // rows of the alleles in the pooled list; a single allele twice
  std::uint8_t cls = 0;            // 0 untyped, 1 single copy, 2 homozygote, 3 heterozygote
  std::uint8_t meanOk = 0;         // mean defined
};

// The profiles of every individual at every locus, individual-major.
class IndProfiles {
 public:
  // Builds the profiles from the individual counters and the pooled
  // counters. False when some counter does not fit a profile (more than two
  // copies, an allele outside the pooled list, a pooled list too long for
  // the row index, means too far apart for 16-bit differences); the counter
  // walk must then be used.
  bool Build(const CounterTable& individuals, const CounterRow& pooled);
  const IndProfile* Row(int individual) const {
    return profiles_.data() + static_cast<std::size_t>(individual) * static_cast<std::size_t>(loci_);
  }
  int loci() const { return loci_; }
  int individuals() const {
    return loci_ == 0 ? 0 : static_cast<int>(profiles_.size() / static_cast<std::size_t>(loci_));
  }
  // Middle of the range of mean2, subtracted to fit 16 bits.
  std::int32_t meanCentre() const { return meanCentre_; }

 private:
  std::vector<IndProfile> profiles_;
  int loci_ = 0;
  std::int32_t meanCentre_ = 0;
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

// The drawn loci of one replicate, gathered per individual into contiguous
// 16-bit columns (allele rows, class bits, centred twice-means), padded to a
// multiple of eight loci.
class DrawnProfiles {
 public:
  void Gather(const IndProfiles& profiles, const std::vector<int>& draws);
  // Counts of the pair (t, u) with the widest integer vectors the processor
  // has (16 loci per step with AVX2, 8 with SSE2, else one by one).
  IndPairCounts Count(int t, int u) const;
  // The same counts with `lanes` loci per step: 1 (the portable form), 8 or
  // 16; false when the processor lacks that width.
  bool CountWith(int lanes, int t, int u, IndPairCounts& counts) const;

 private:
  const std::int16_t* Block(int t) const {
    return data_.data() + static_cast<std::size_t>(t) * 4 * static_cast<std::size_t>(padded_);
  }
  std::vector<std::int16_t> data_;
  int padded_ = 0;
};

// Adds the contributions of the drawn loci (0-based, repeats allowed) to
// every pair t < u. With `profiles` the counting walk is used, else the
// per-counter walk of the measures; both give the same sums (the chord and
// Q sums up to rounding in the last bits). `progress`, when given, is told
// the pairs done after each individual, counted on from `pairsBefore` (the
// pairs of earlier replicates).
void AccumulateIndividualPairs(const SlotLayout& layout, PairTables& tables, const CounterTable& individuals,
                               const CounterRow& pooled, const std::vector<int>& draws, const IndProfiles* profiles,
                               ProgressLine* progress = nullptr, long pairsBefore = 0);

}  // namespace dist
}  // namespace qvl
