// Fast estimator of the permutation tests. Instead of refilling allele
// counters (a search through the allele list for every copy), every slot of
// every population carries its allele's index in the pooled, sorted allele
// list of its locus, and a mixed sample is summarised by exactly what the
// estimator reads: copies, weight, heterozygotes, positions and the counts
// of the alleles the pair can hold. The arithmetic is the kernel of
// fstat/wc84.h, so the counter-based estimator and this one give the same
// bits for the same samples.
//
// When whole individuals are moved and the first sample has an even slot
// count, every individual of the pair lands whole in one of the two mixed
// samples; the second sample is then the pair's total minus the first and
// is not walked at all.
#pragma once

#include <cstdint>
#include <vector>

#include "fstat/pair_mix.h"
#include "fstat/wc84.h"
#include "fstat/wc84_exact.h"
#include "model/lociclass.h"

namespace pair_fast {

// Summary counts of one sample, copies counted from 0.
struct RawSummary {
  int copies = 0;
  int weight = 0;
  int hetero = 0;
  int positions = 0;
};

inline RawSummary operator+(const RawSummary& x, const RawSummary& y) {
  RawSummary r;
  r.copies = x.copies + y.copies;
  r.weight = x.weight + y.weight;
  r.hetero = x.hetero + y.hetero;
  r.positions = x.positions + y.positions;
  return r;
}

inline RawSummary operator-(const RawSummary& x, const RawSummary& y) {
  RawSummary r;
  r.copies = x.copies - y.copies;
  r.weight = x.weight - y.weight;
  r.hetero = x.hetero - y.hetero;
  r.positions = x.positions - y.positions;
  return r;
}

inline qvl::fst::SampleSummary ToSummary(const RawSummary& r) {
  qvl::fst::SampleSummary s;
  s.copies = r.copies > 0 ? r.copies : -1;
  s.weight = r.copies > 0 ? r.weight : -1;
  s.hetero = r.hetero;
  s.positions = r.positions;
  return s;
}

// Summary of one sample: walks the positions in pairs (an individual), as
// the allele counter pairs consecutive chromosomes, and counts the alleles.
// codeOf(k): (allele index << 1 | haploid flag) of position k, -1 missing.
template <class CodeOf>
inline RawSummary Summarise(int n, CodeOf&& codeOf, int* counts) {
  RawSummary s;
  int k = 0;
  for (; k + 1 < n; k += 2) {
    const int x = codeOf(k);
    const int y = codeOf(k + 1);
    if (x >= 0) {
      ++counts[x >> 1];
      ++s.copies;
      s.weight += 2 - (x & 1);
    }
    if (y >= 0) {
      ++counts[y >> 1];
      ++s.copies;
      s.weight += 2 - (y & 1);
    }
    s.positions += (x >= 0 || y >= 0) ? 2 : 0;
    s.hetero += (x >= 0 && y >= 0 && (x >> 1) != (y >> 1)) ? 1 : 0;
  }
  if (k < n) {
    // A lone last chromosome opens an individual that is never completed.
    const int x = codeOf(k);
    if (x >= 0) {
      ++counts[x >> 1];
      ++s.copies;
      s.weight += 2 - (x & 1);
    }
    s.positions += 1;
  }
  return s;
}

// Scratch space of PairFastEstimator::Mixed, so that a caller may evaluate
// mixed samples while other threads read the same estimator.
struct MixedScratch {
  std::vector<std::int32_t> alleles;  // the pair's alleles at one locus
  std::vector<int> count1;            // allele counts of the first sample
  std::vector<int> count2;            // and of the second
  std::vector<int> rel1;              // code of position k at rowA[rel[k]]
  std::vector<int> rel2;
  std::vector<qvl::fst::LocusComponents> components;  // per locus (Own)
};

class PairFastEstimator {
 public:
  // Reads the slot alleles of the data set and the pooled allele lists of
  // `popCounts` (row 0 pooled, row q + 1 population q, sorted counters).
  // Loci are read on up to `threads` threads (each locus into its own
  // entries), here and whenever the codes in use change.
  void Setup(const Datensatz& data, const CounterTable& popCounts, int loci, std::uint32_t fstFlags, double undefined,
             int threads = 1);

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
  int pops() const { return pops_; }

  // Fst, Fit, Fis of the pair from the two mixed samples: position k of the
  // first takes slot selA.slot[k] of population selA.pop[k] (n1 positions),
  // likewise for the second. drawForLocus() is called before each locus at
  // which both populations have data; it returns true when it drew a new
  // reassignment (unlinked loci).
  template <class Draw>
  qvl::fst::PairResult Mixed(int popA, int popB, const PairSelection& selA, const PairSelection& selB, int n1, int n2,
                             Draw&& drawForLocus) {
    return Mixed(popA, popB, selA, selB, n1, n2, own_, drawForLocus);
  }
  // The same with the caller's scratch space (sized by PrepareScratch): reads
  // the estimator only.
  template <class Draw>
  qvl::fst::PairResult Mixed(int popA, int popB, const PairSelection& selA, const PairSelection& selB, int n1, int n2,
                             MixedScratch& scratch, Draw&& drawForLocus) const;
  void PrepareScratch(MixedScratch& scratch) const;
  // Exact sums of the components of the same mixed samples (and draws) as
  // Mixed, for deciding near ties.
  template <class Draw>
  qvl::fst::ExactSums MixedExact(int popA, int popB, const PairSelection& selA, const PairSelection& selB, int n1,
                                 int n2, MixedScratch& scratch, Draw&& drawForLocus) const;

  // Fst, Fit, Fis of the pair from the populations' own slots (the reduced
  // data of a random-discarding draw, or the observed data).
  qvl::fst::PairResult Own(int popA, int popB);
  // The variance components of every locus of the pair from the
  // populations' own slots (out: loci() entries; undefined where either
  // population has no data or the estimator leaves the locus out). Reads
  // the estimator only; `alleles` has room for MaxAlleles() entries.
  void OwnComponents(int popA, int popB, std::int32_t* alleles, qvl::fst::LocusComponents* out) const;

  // What the pair tables of the linked-genotype kernel read.
  qvl::fst::HetChoice choice() const { return choice_; }
  bool genotypes() const { return genotypes_; }
  double undefined() const { return undefined_; }
  const RawSummary& PopSummary(int locus, int pop) const { return popRaw_[Index(locus, pop)]; }
  // Slot codes of the population at the locus (the codes in use).
  const int* Codes(int locus, int pop) const {
    return (mapped_ ? current_ : base_).data() +
           static_cast<std::size_t>(locus) * static_cast<std::size_t>(totalSlots_) +
           static_cast<std::size_t>(prefix_[static_cast<std::size_t>(pop)]);
  }
  // Allele counts of the population at the locus, indexed by pooled allele.
  const int* PopAlleles(int locus, int pop) const {
    return popAllele_.data() + Index(locus, pop) * static_cast<std::size_t>(maxAlleles_);
  }
  int MaxAlleles() const { return maxAlleles_; }
  // Writes the ascending pooled allele indices the pair can hold at the
  // locus (those present in either population's data) to out (MaxAlleles()
  // entries); returns their number.
  int PairAlleles(int popA, int popB, int locus, std::int32_t* out) const;

 private:
  std::size_t Index(int locus, int pop) const {
    return static_cast<std::size_t>(locus) * static_cast<std::size_t>(pops_) + static_cast<std::size_t>(pop);
  }
  // Per-population summaries and allele counts of the codes in use.
  void RefreshPopulations();
  // task(locus, worker) for every locus, on up to `threads` threads.
  template <class Task>
  void ForEachLocus(int threads, Task&& task) const;
  void BuildRelative(const PairSelection& sel, int n, int popA, int shiftB, std::vector<int>& rel) const;
  // The walk of Mixed: visit(s1, s2, alleles, length, count1, count2) for
  // every locus at which both populations have data.
  template <class Draw, class Visit>
  void WalkMixed(int popA, int popB, const PairSelection& selA, const PairSelection& selB, int n1, int n2,
                 MixedScratch& scratch, Draw&& drawForLocus, Visit&& visit) const;
  template <class C1, class C2>
  qvl::fst::LocusComponents Locus(const std::int32_t* u, int length, const qvl::fst::SampleSummary& s1,
                                  const qvl::fst::SampleSummary& s2, C1&& count1, C2&& count2) const;

  qvl::fst::HetChoice choice_ = qvl::fst::HetChoice::Observed;
  bool genotypes_ = false;
  double undefined_ = -32767.0;
  int loci_ = 0;
  int pops_ = 0;
  int maxSlots_ = 0;
  int maxAlleles_ = 1;
  int totalSlots_ = 0;                  // slots of all populations at one locus
  std::vector<int> slots_;              // slots per population
  std::vector<int> prefix_;             // first slot of each population within a locus block
  std::vector<int> base_;               // [locus][population][slot]: (allele << 1 | haploid), -1 missing
  std::vector<int> current_;            // the data seen through a slot map
  bool mapped_ = false;                 // the codes in use are current_, else base_
  std::vector<char> typed_;             // population has data at the locus (numCopies > 0)
  std::vector<RawSummary> popRaw_;      // [locus][population] summary of the codes in use
  std::vector<int> popAllele_;          // [locus][population][allele] counts of the codes in use
  int threads_ = 1;                     // threads reading the loci
  int words_ = 1;                       // words of one bit set of alleles
  std::vector<std::uint64_t> present_;  // [locus][population][word]: alleles present in the data
  MixedScratch own_;                    // scratch of Mixed without a caller's scratch
};

template <class C1, class C2>
qvl::fst::LocusComponents PairFastEstimator::Locus(const std::int32_t* u, int length, const qvl::fst::SampleSummary& s1,
                                                   const qvl::fst::SampleSummary& s2, C1&& count1, C2&& count2) const {
  using namespace qvl::fst;
  double h1;
  double h2;
  if (UseExpected(choice_, s1, s2)) {
    std::int64_t sq1 = 0;
    std::int64_t sq2 = 0;
    for (int i = 0; i < length; ++i) {
      const std::int64_t x1 = count1(u[i]);
      const std::int64_t x2 = count2(u[i]);
      sq1 += x1 * x1;
      sq2 += x2 * x2;
    }
    h1 = HetExpectedFromCounts(s1, sq1);
    h2 = HetExpectedFromCounts(s2, sq2);
  } else {
    h1 = HetObserved(s1);
    h2 = HetObserved(s2);
  }
  return WcLocus(s1, s2, h1, h2, s1.copies > 0 || s2.copies > 0, [&](auto&& visit) {
    for (int i = 0; i < length; ++i) visit(count1(u[i]), count2(u[i]));
  });
}

template <class Draw, class Visit>
void PairFastEstimator::WalkMixed(int popA, int popB, const PairSelection& selA, const PairSelection& selB, int n1,
                                  int n2, MixedScratch& scratch, Draw&& drawForLocus, Visit&& visit) const {
  const bool derive = genotypes_ && n1 % 2 == 0;
  const int shiftB = prefix_[static_cast<std::size_t>(popB)] - prefix_[static_cast<std::size_t>(popA)];
  bool ready = false;
  int* c1 = scratch.count1.data();
  int* c2 = scratch.count2.data();
  for (int l = 0; l < loci_; ++l) {
    if (!BothTyped(l, popA, popB)) continue;
    if (drawForLocus() || !ready) {
      BuildRelative(selA, n1, popA, shiftB, scratch.rel1);
      if (!derive) BuildRelative(selB, n2, popA, shiftB, scratch.rel2);
      ready = true;
    }
    std::int32_t* u = scratch.alleles.data();
    const int length = PairAlleles(popA, popB, l, u);
    const int* row = Codes(l, popA);
    const int* r1 = scratch.rel1.data();
    const RawSummary raw1 = Summarise(
        n1, [&](int k) { return row[r1[k]]; }, c1);
    const qvl::fst::SampleSummary s1 = ToSummary(raw1);
    if (derive) {
      // Every individual of the pair is whole in one sample: the second is the rest.
      const RawSummary raw2 = popRaw_[Index(l, popA)] + popRaw_[Index(l, popB)] - raw1;
      const int* pa = PopAlleles(l, popA);
      const int* pb = PopAlleles(l, popB);
      visit(
          s1, ToSummary(raw2), u, length, [&](int a) { return c1[a]; }, [&](int a) { return pa[a] + pb[a] - c1[a]; });
    } else {
      const int* r2 = scratch.rel2.data();
      const RawSummary raw2 = Summarise(
          n2, [&](int k) { return row[r2[k]]; }, c2);
      visit(
          s1, ToSummary(raw2), u, length, [&](int a) { return c1[a]; }, [&](int a) { return c2[a]; });
    }
    for (int i = 0; i < length; ++i) {
      c1[u[i]] = 0;
      c2[u[i]] = 0;
    }
  }
}

template <class Draw>
qvl::fst::PairResult PairFastEstimator::Mixed(int popA, int popB, const PairSelection& selA, const PairSelection& selB,
                                              int n1, int n2, MixedScratch& scratch, Draw&& drawForLocus) const {
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  WalkMixed(popA, popB, selA, selB, n1, n2, scratch, drawForLocus,
            [&](const qvl::fst::SampleSummary& s1, const qvl::fst::SampleSummary& s2, const std::int32_t* u, int length,
                auto&& count1, auto&& count2) {
              const qvl::fst::LocusComponents lc = Locus(u, length, s1, s2, count1, count2);
              if (lc.defined) {
                sumA += lc.a;
                sumB += lc.b;
                sumC += lc.c;
              }
            });
  return qvl::fst::PairFromSums(sumA, sumB, sumC, loci_, undefined_);
}

template <class Draw>
qvl::fst::ExactSums PairFastEstimator::MixedExact(int popA, int popB, const PairSelection& selA,
                                                  const PairSelection& selB, int n1, int n2, MixedScratch& scratch,
                                                  Draw&& drawForLocus) const {
  qvl::fst::ExactSums sums;
  WalkMixed(popA, popB, selA, selB, n1, n2, scratch, drawForLocus,
            [&](const qvl::fst::SampleSummary& s1, const qvl::fst::SampleSummary& s2, const std::int32_t* u, int length,
                auto&& count1, auto&& count2) {
              if (!Locus(u, length, s1, s2, count1, count2).defined) return;
              sums.Add(qvl::fst::ExactLocus(choice_, s1, s2, [&](auto&& visit) {
                for (int i = 0; i < length; ++i) visit(count1(u[i]), count2(u[i]));
              }));
            });
  return sums;
}

// The permuted Fst, Fit and Fis of the pair (popA, popB): one reassignment
// of the two populations' slots serves every locus when the loci are linked,
// otherwise the estimator asks for one per locus. Draws exactly what the
// reassignment draws, in the same order.
inline qvl::fst::PairResult MixedPair(PairFastEstimator& estimator, PairMixState& state, int permutation, int genotypes,
                                      int linked, double jackknife, int popA, int popB, qvl::RandomGenerator& random) {
  const int n1 = estimator.SlotCount(popA);
  const int n2 = estimator.SlotCount(popB);
  if (linked)
    MakeMix2(permutation, genotypes, 1, jackknife, n1, n2, popA, popB, state.selA, state.selB, state.pool, random);
  return estimator.Mixed(popA, popB, state.selA, state.selB, n1, n2, [&]() {
    if (linked) return false;
    MakeMix2(permutation, genotypes, 0, jackknife, n1, n2, popA, popB, state.selA, state.selB, state.pool, random);
    return true;
  });
}

}  // namespace pair_fast
