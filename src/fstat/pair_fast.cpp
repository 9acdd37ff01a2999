/*
 * Turns the genotypes of all loci and populations into compact integer codes once, so that F
 * statistics of population pairs can be computed from them again and again. Setup comes first: it
 * lays out the code table and the allele bit sets, then summarises each population per locus.
 * After that, UseSlotMap switches to resampled codes and UseData back to the original ones, and
 * both rebuild the summaries. Own combines the summaries of two populations into per-locus
 * components and sums these into one result for the pair.
 */
#include "fstat/pair_fast.h"

#include <algorithm>

#include "core/settings.h"
#include "numeric/workers.h"

namespace pair_fast {

namespace {
// Row of `size` in a counter sorted ascending by size; -1 when absent.
int SortedRow(const AllelCount& pooled, int size) {
  // The binary search relies on ascending sizes. An empty counter starts with hi = -1, skips the
  // loop and goes straight to the fallback.
  int lo = 0;
  int hi = pooled.numAlleles - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int v = pooled.alleles[static_cast<std::size_t>(mid)].size;
    if (v == size) return mid;
    if (v < size)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // Not sorted after all: fall back to the counter's own search.
  return pooled.GetAllelNummer(size) - 1;
}
}  // namespace

// popCounts[0] holds the pooled counter of each locus and popCounts[q + 1] those of population q.
// The layout sizes must be known before the tables are filled, and threads_ and the codes before
// UseData, which summarises them.
void PairFastEstimator::Setup(const Datensatz& data, const CounterTable& popCounts, int loci, std::uint32_t fstFlags,
                              double undefined, int threads) {
  choice_ = qvl::fst::HetChoiceFromFlags(fstFlags);
  genotypes_ = (fstFlags & FF_RESAMPLE_GENOTYPES) != 0;
  undefined_ = undefined;
  loci_ = loci > 0 ? loci : 0;
  pops_ = data.GetPopAnzahl();
  slots_.assign(static_cast<std::size_t>(pops_), 0);
  prefix_.assign(static_cast<std::size_t>(pops_), 0);
  maxSlots_ = 0;
  totalSlots_ = 0;
  for (int q = 0; q < pops_; ++q) {
    const int n = data.GetLociAnzahl() >= 1 ? data.GetAnzDatenChromosome(q + 1) : 0;
    slots_[static_cast<std::size_t>(q)] = n > 0 ? n : 0;
    // Populations lie one after another within a locus. With 10, 6 and 8 slots the prefixes are 0,
    // 10 and 16 and the total is 24, so population 1 at locus 2 starts at 2 * 24 + 10 = 58.
    prefix_[static_cast<std::size_t>(q)] = totalSlots_;
    totalSlots_ += slots_[static_cast<std::size_t>(q)];
    maxSlots_ = std::max(maxSlots_, slots_[static_cast<std::size_t>(q)]);
  }
  // -1 marks a slot without a usable allele, and a slot not filled below keeps it.
  base_.assign(static_cast<std::size_t>(loci_) * static_cast<std::size_t>(totalSlots_), -1);
  typed_.assign(static_cast<std::size_t>(loci_) * static_cast<std::size_t>(pops_), 0);
  // Starting at 1 keeps the per-allele arrays non-empty even when no locus has alleles.
  maxAlleles_ = 1;
  for (int l = 0; l < loci_; ++l)
    maxAlleles_ = std::max(maxAlleles_, popCounts[0][static_cast<std::size_t>(l)].numAlleles);
  // Row of each allele size in the pooled counter: looked up in a table
  // over the range of sizes where it is small, else searched.
  const int workers = threads > 1 && loci_ > 1 ? std::min(threads, loci_) : 1;
  std::vector<std::vector<int>> tables(static_cast<std::size_t>(workers));  // one per worker
  words_ = (maxAlleles_ + 63) / 64;
  present_.assign(static_cast<std::size_t>(loci_) * static_cast<std::size_t>(pops_) * static_cast<std::size_t>(words_),
                  0);
  // Each locus writes its own codes, marks and bit sets.
  auto setLocus = [&](int l, std::vector<int>& rowOf) {
    const LociObj& locus = data.Locus(l + 1);
    const AllelCount& pooled = popCounts[0][static_cast<std::size_t>(l)];
    int lowest = 0;
    int highest = -1;
    for (int i = 0; i < pooled.numAlleles; ++i) {
      const int size = pooled.alleles[static_cast<std::size_t>(i)].size;
      lowest = i == 0 ? size : std::min(lowest, size);
      highest = i == 0 ? size : std::max(highest, size);
    }
    // Sizes from 100 to 180 need a table of 81 entries, with size 104 at entry 4. A span of 65536
    // or more is searched instead, which bounds the memory of each worker.
    const bool table = pooled.numAlleles > 0 && static_cast<long>(highest) - lowest < 65536;
    if (table) {
      // -2: not in the counter (searched as before), -3: held twice (searched).
      rowOf.assign(static_cast<std::size_t>(highest - lowest + 1), -2);
      for (int i = 0; i < pooled.numAlleles; ++i) {
        int& entry = rowOf[static_cast<std::size_t>(pooled.alleles[static_cast<std::size_t>(i)].size - lowest)];
        entry = entry == -2 ? i : -3;
      }
    }
    auto rowOfSize = [&](int size) {
      if (table && size >= lowest && size <= highest) {
        const int entry = rowOf[static_cast<std::size_t>(size - lowest)];
        if (entry >= 0) return entry;
      }
      return SortedRow(pooled, size);
    };
    for (int q = 0; q < pops_; ++q) {
      int* row = base_.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(totalSlots_) +
                 static_cast<std::size_t>(prefix_[static_cast<std::size_t>(q)]);
      const int used = locus.GetAnzDatenChromosome(q + 1);
      // A locus may hold fewer entries than the population has slots; the remaining ones stay -1.
      for (int k = 0; k < slots_[static_cast<std::size_t>(q)] && k < used; ++k) {
        const int size = locus.GetDataChromosom(q + 1, k);
        if (size < 0) continue;
        const int idx = rowOfSize(size);
        if (idx < 0) continue;
        // The allele row sits above the lowest bit, which flags a haploid individual. Row 70,
        // haploid, gives 141; below, 141 >> 7 selects word 1 and (141 >> 1) & 63 selects bit 6.
        row[k] = (idx << 1) | (locus.isHaploid(q + 1, k) ? 1 : 0);
      }
      const std::size_t pr = static_cast<std::size_t>(q + 1);
      typed_[Index(l, q)] = popCounts.size() > pr && popCounts[pr][static_cast<std::size_t>(l)].numCopies > 0;
      // The alleles present in the population as a bit set; a pair's list
      // is the union of its two sets read in ascending order.
      std::uint64_t* bits = present_.data() + Index(l, q) * static_cast<std::size_t>(words_);
      for (int k = 0; k < slots_[static_cast<std::size_t>(q)]; ++k)
        if (row[k] >= 0) bits[static_cast<std::size_t>(row[k] >> 7)] |= std::uint64_t{1} << ((row[k] >> 1) & 63);
    }
  };
  ForEachLocus(workers, [&](int l, int worker) { setLocus(l, tables[static_cast<std::size_t>(worker)]); });
  PrepareScratch(own_);
  threads_ = workers;
  UseData();
}

// Writes the rows in ascending order without duplicates: sets {0, 3} and {3, 65} give 0, 3, 65.
// `out` needs room for maxAlleles_ entries. The sets come from the original data, so under a slot
// map the list can include alleles that the replica did not draw.
int PairFastEstimator::PairAlleles(int popA, int popB, int locus, std::int32_t* out) const {
  const std::uint64_t* bitsA = present_.data() + Index(locus, popA) * static_cast<std::size_t>(words_);
  const std::uint64_t* bitsB = present_.data() + Index(locus, popB) * static_cast<std::size_t>(words_);
  int length = 0;
  for (int w = 0; w < words_; ++w)
    for (std::uint64_t bits = bitsA[w] | bitsB[w]; bits != 0; bits &= bits - 1)
      out[length++] = 64 * w + __builtin_ctzll(bits);
  return length;
}

// The sizes come from Setup, so a scratch must be prepared again after each new Setup.
void PairFastEstimator::PrepareScratch(MixedScratch& scratch) const {
  scratch.alleles.assign(static_cast<std::size_t>(maxAlleles_), 0);
  scratch.count1.assign(static_cast<std::size_t>(maxAlleles_), 0);
  scratch.count2.assign(static_cast<std::size_t>(maxAlleles_), 0);
  scratch.rel1.assign(static_cast<std::size_t>(maxSlots_), 0);
  scratch.rel2.assign(static_cast<std::size_t>(maxSlots_), 0);
}

void PairFastEstimator::UseData() {
  mapped_ = false;
  RefreshPopulations();
}

// Slot k of a population takes the code of slot s of the same population and locus. With 5 slots
// and a map of 3, slots 3 and 4 become -1, as does any slot whose source lies outside 0 ... 4.
// base_ is left untouched, so maps do not build on each other.
void PairFastEstimator::UseSlotMap(const PairSlotMap& map) {
  current_.resize(base_.size());
  mapped_ = true;
  for (int l = 0; l < loci_; ++l)
    for (int q = 0; q < pops_; ++q) {
      const std::size_t off = static_cast<std::size_t>(l) * static_cast<std::size_t>(totalSlots_) +
                              static_cast<std::size_t>(prefix_[static_cast<std::size_t>(q)]);
      const int n = slots_[static_cast<std::size_t>(q)];
      const int mapped = std::min(n, map.Count(q));
      const int* src = map.Row(l, q);
      for (int k = 0; k < n; ++k) {
        const int s = k < mapped ? src[k] : -1;
        current_[off + static_cast<std::size_t>(k)] = (s >= 0 && s < n) ? base_[off + static_cast<std::size_t>(s)] : -1;
      }
    }
  RefreshPopulations();
}

// Must run after every change of the active codes, since the pair calculations read these
// summaries instead of the slots. Each population is summarised once per locus, however many pairs
// it belongs to: 20 populations serve 190 pairs.
void PairFastEstimator::RefreshPopulations() {
  popRaw_.assign(static_cast<std::size_t>(loci_) * static_cast<std::size_t>(pops_), RawSummary());
  popAllele_.assign(popRaw_.size() * static_cast<std::size_t>(maxAlleles_), 0);
  ForEachLocus(threads_, [&](int l, int) {
    for (int q = 0; q < pops_; ++q) {
      const int* row = Codes(l, q);
      int* counts = popAllele_.data() + Index(l, q) * static_cast<std::size_t>(maxAlleles_);
      popRaw_[Index(l, q)] = Summarise(
          slots_[static_cast<std::size_t>(q)], [&](int k) { return row[k]; }, counts);
    }
  });
}

// With one thread the loci run in ascending order as worker 0. Otherwise the order is open, so a
// task may write only to data of its own locus or its own worker.
template <class Task>
void PairFastEstimator::ForEachLocus(int threads, Task&& task) const {
  if (threads <= 1) {
    for (int l = 0; l < loci_; ++l) task(l, 0);
    return;
  }
  qvl::WorkerPool team(threads);
  team.Start(loci_, [&](int l, int worker) { task(l, worker); });
  team.Finish();
}

// Slots of popA keep their number and all others are moved by shiftB: with a shift of 12, slot 3
// becomes 15. `rel` must already hold at least n entries.
void PairFastEstimator::BuildRelative(const PairSelection& sel, int n, int popA, int shiftB,
                                      std::vector<int>& rel) const {
  for (int k = 0; k < n; ++k) {
    const std::size_t at = static_cast<std::size_t>(k);
    rel[at] = sel.slot[at] + (sel.pop[at] == popA ? 0 : shiftB);
  }
}

// `u` is workspace for the allele list and `out` takes loci_ entries. Each entry is reset first,
// so a skipped locus keeps nothing from an earlier pair.
void PairFastEstimator::OwnComponents(int popA, int popB, std::int32_t* u, qvl::fst::LocusComponents* out) const {
  for (int l = 0; l < loci_; ++l) {
    out[l] = qvl::fst::LocusComponents();
    if (!BothTyped(l, popA, popB)) continue;
    const int* pa = PopAlleles(l, popA);
    const int* pb = PopAlleles(l, popB);
    const int length = PairAlleles(popA, popB, l, u);
    out[l] = Locus(
        u, length, ToSummary(popRaw_[Index(l, popA)]), ToSummary(popRaw_[Index(l, popB)]), [&](int a) { return pa[a]; },
        [&](int a) { return pb[a]; });
  }
}

// Components are added over the defined loci before PairFromSums forms the result, so no per-locus
// ratios are averaged here. The call works in own_, so concurrent calls on one object would
// overwrite each other.
qvl::fst::PairResult PairFastEstimator::Own(int popA, int popB) {
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  own_.components.resize(static_cast<std::size_t>(loci_));
  OwnComponents(popA, popB, own_.alleles.data(), own_.components.data());
  for (const qvl::fst::LocusComponents& lc : own_.components) {
    if (lc.defined) {
      sumA += lc.a;
      sumB += lc.b;
      sumC += lc.c;
    }
  }
  return qvl::fst::PairFromSums(sumA, sumB, sumC, loci_, undefined_);
}

}  // namespace pair_fast
