// Fast estimator of the permutation tests. Instead of refilling allele
// counters (a search through the allele list for every copy), every slot of
// every population carries its allele's index in the pooled, sorted allele
// list of its locus, and a mixed sample is summarised by exactly what the
// estimator reads: copies, weight, heterozygotes, positions and the counts
// of the alleles the pair can hold. The arithmetic is the kernel of
// fstat/wc84.h, visited in ascending allele order like the counter-based
// estimator, so both give the same bits for the same samples.
#pragma once

#include <cstdint>
#include <vector>

#include "fstat/pair_mix.h"
#include "fstat/wc84.h"
#include "model/lociclass.h"

namespace pair_fast {

class PairFastEstimator {
 public:
  // Reads the slot alleles of the data set and the pooled allele lists of
  // `popCounts` (row 0 pooled, row q + 1 population q, sorted counters).
  void Setup(const Datensatz& data, const CounterTable& popCounts, int loci, std::uint32_t fstFlags,
             double undefined);

  // Slot codes read from now on: the data as they are.
  void UseData();
  // Slot codes read from now on: the data seen through a slot map (entries
  // of -1 are missing alleles).
  void UseSlotMap(const PairSlotMap& map);

  // True when both populations have data at the locus in the observed counters.
  bool BothTyped(int locus, int popA, int popB) const {
    return typed_[Index(locus, popA)] && typed_[Index(locus, popB)];
  }
  int SlotCount(int pop) const { return slots_[static_cast<std::size_t>(pop)]; }
  int MaxSlots() const { return maxSlots_; }
  int loci() const { return loci_; }

  // Fst, Fit, Fis of the pair from the two mixed samples: position k of the
  // first takes slot selA.slot[k] of population selA.pop[k] (n1 positions),
  // likewise for the second. drawForLocus() is called before each locus at
  // which both populations have data (it draws a new reassignment for
  // unlinked loci, or does nothing).
  template <class Draw>
  qvl::fst::PairResult Mixed(int popA, int popB, const PairSelection& selA, const PairSelection& selB,
                             int n1, int n2, Draw&& drawForLocus);

  // Fst, Fit, Fis of the pair from the populations' own slots (the reduced
  // data of a random-discarding draw, or the observed data).
  qvl::fst::PairResult Own(int popA, int popB);

 private:
  std::size_t Index(int locus, int pop) const {
    return static_cast<std::size_t>(locus) * static_cast<std::size_t>(pops_) + static_cast<std::size_t>(pop);
  }
  const int* Codes(int locus, int pop) const { return current_.data() + offsets_[Index(locus, pop)]; }
  const std::int32_t* Union(int locus, int popA, int popB, int& length) const;
  qvl::fst::LocusComponents Locus(int locus, int popA, int popB, const qvl::fst::SampleSummary& s1,
                                  const qvl::fst::SampleSummary& s2);

  qvl::fst::HetChoice choice_ = qvl::fst::HetChoice::Observed;
  double undefined_ = -32767.0;
  int loci_ = 0;
  int pops_ = 0;
  int maxSlots_ = 0;
  std::vector<int> slots_;                // slots per population
  std::vector<std::size_t> offsets_;      // start of each (locus, population) row of codes
  std::vector<int> base_;                 // (allele index << 1 | haploid flag), -1 missing
  std::vector<int> current_;              // codes in use (base_ or seen through a slot map)
  std::vector<char> typed_;               // population has data at the locus (numCopies > 0)
  std::vector<std::int32_t> unionData_;   // ascending allele indices of each pair and locus
  std::vector<std::size_t> unionStart_;   // [pair * loci + locus] -> start; one extra entry at the end
  std::vector<int> count1_;               // scratch allele counts of the first sample
  std::vector<int> count2_;               // and of the second
};

// Summary of one sample: walks the positions in pairs (an individual), as
// the allele counter pairs consecutive chromosomes, and counts the alleles.
template <class CodeOf>
inline qvl::fst::SampleSummary Summarise(int n, CodeOf&& codeOf, int* counts) {
  int copies = 0;
  int weight = 0;
  int hetero = 0;
  int positions = 0;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const int x = codeOf(k);
    const int y = codeOf(k + 1);
    if (x >= 0) {
      ++counts[x >> 1];
      ++copies;
      weight += (x & 1) ? 1 : 2;
    }
    if (y >= 0) {
      ++counts[y >> 1];
      ++copies;
      weight += (y & 1) ? 1 : 2;
    }
    if (x >= 0 || y >= 0) positions += 2;
    if (x >= 0 && y >= 0 && (x >> 1) != (y >> 1)) ++hetero;
  }
  if (k < n) {
    // A lone last chromosome opens an individual that is never completed.
    const int x = codeOf(k);
    if (x >= 0) {
      ++counts[x >> 1];
      ++copies;
      weight += (x & 1) ? 1 : 2;
    }
    positions += 1;
  }
  qvl::fst::SampleSummary s;
  s.copies = copies > 0 ? copies : -1;
  s.weight = copies > 0 ? weight : -1;
  s.hetero = hetero;
  s.positions = positions;
  return s;
}

template <class Draw>
qvl::fst::PairResult PairFastEstimator::Mixed(int popA, int popB, const PairSelection& selA,
                                              const PairSelection& selB, int n1, int n2, Draw&& drawForLocus) {
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  const int* slotA = selA.slot.data();
  const int* popOfA = selA.pop.data();
  const int* slotB = selB.slot.data();
  const int* popOfB = selB.pop.data();
  for (int l = 0; l < loci_; ++l) {
    if (!BothTyped(l, popA, popB)) continue;
    drawForLocus();
    const int* rowA = Codes(l, popA);
    const int* rowB = Codes(l, popB);
    auto codeA = [&](int k) { return (popOfA[k] == popA ? rowA : rowB)[slotA[k]]; };
    auto codeB = [&](int k) { return (popOfB[k] == popA ? rowA : rowB)[slotB[k]]; };
    const qvl::fst::SampleSummary s1 = Summarise(n1, codeA, count1_.data());
    const qvl::fst::SampleSummary s2 = Summarise(n2, codeB, count2_.data());
    const qvl::fst::LocusComponents lc = Locus(l, popA, popB, s1, s2);
    if (lc.defined) {
      sumA += lc.a;
      sumB += lc.b;
      sumC += lc.c;
    }
  }
  return qvl::fst::PairFromSums(sumA, sumB, sumC, loci_, undefined_);
}

}  // namespace pair_fast
