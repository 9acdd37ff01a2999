// The heavy part of the individual distances: the contributions of the
// drawn loci to every pair of individuals.
//
// Each individual's alleles at a locus are mapped once to their rows in the
// pooled allele list (a compact profile of at most two alleles); pairs are
// then walked with the loci innermost, so that every pair's sums are built
// in registers and written to the pair tables once per replicate.
#pragma once

#include <cstdint>
#include <vector>

#include "distance/measures.h"
#include "model/lociclass.h"

namespace qvl {
namespace dist {

// One individual at one locus.
struct IndProfile {
  double mean = -1;           // mean allele size, -1 undefined
  std::int32_t idx[2] = {-1, -1};  // rows of the alleles in the pooled list (-1 none), ascending
  float x[2] = {0, 0};        // their frequencies within the individual
  float jxp = 0;              // Nei's corrected homozygosity (when dsOk)
  std::uint8_t typed = 0;     // the counter holds at least one allele
  std::uint8_t mapped = 0;    // entries of idx in use
  std::uint8_t dsOk = 0;      // more than one allele copy
};

// The profiles of every individual at every locus, individual-major.
class IndProfiles {
 public:
  // Builds the profiles from the individual counters and the pooled
  // counters. False when some counter does not fit a profile (more than two
  // alleles or copies); the generic walk must then be used.
  bool Build(const CounterTable& individuals, const CounterRow& pooled);
  const IndProfile& At(int individual, int locus) const {
    return profiles_[static_cast<std::size_t>(individual) * static_cast<std::size_t>(loci_) +
                     static_cast<std::size_t>(locus)];
  }
  int loci() const { return loci_; }

 private:
  std::vector<IndProfile> profiles_;
  int loci_ = 0;
};

// Adds the contributions of the drawn loci (0-based, repeats allowed) to
// every pair t < u. With `profiles` the compact walk is used, else the
// generic per-counter walk; both give the same sums.
void AccumulateIndividualPairs(const SlotLayout& layout, PairTables& tables, const CounterTable& individuals,
                               const CounterRow& pooled, const std::vector<int>& draws,
                               const IndProfiles* profiles);

}  // namespace dist
}  // namespace qvl
