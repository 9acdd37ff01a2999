// The integer sums of the global estimator: from allele counters, and
// counted straight from a reassignment of chromosomes.
#include "fstat/global_sums.h"

#include <algorithm>

void GlobalSums::Resize(int nPops, int nLoci) {
  pops = nPops > 0 ? nPops : 0;
  loci = nLoci > 0 ? nLoci : 0;
  pooled.assign(static_cast<std::size_t>(loci), GlobalPooled());
  samples.assign(static_cast<std::size_t>(pops) * static_cast<std::size_t>(loci), GlobalSample());
}

void SumsFromCounters(const CounterTable& counters, int nLoci, int nPops, GlobalSums& sums) {
  using namespace qvl::fst;
  sums.Resize(nPops, nLoci);
  if (counters.size() < static_cast<std::size_t>(sums.pops) + 1) return;
  // Loci beyond the shortest counter row cannot be computed.
  std::size_t usable = static_cast<std::size_t>(sums.loci);
  for (int k = 0; k <= sums.pops; ++k) usable = std::min(usable, counters[static_cast<std::size_t>(k)].size());
  for (std::size_t li = 0; li < usable; ++li) {
    const AllelCount& pooled = counters[0][li];
    const int l = static_cast<int>(li);
    GlobalPooled& p = sums.pooled[li];
    p.alleles = pooled.numAlleles;
    p.copies = pooled.numCopies;
    p.squares = SquaredCounts(pooled);
    const std::int64_t m = pooled.numCopies;
    for (int k = 0; k < sums.pops; ++k) {
      const AllelCount& counter = counters[static_cast<std::size_t>(k) + 1][li];
      GlobalSample& s = sums.At(k, l);
      s.copies = counter.numCopies;
      s.weight = counter.weight;
      s.hetero = counter.numHetero;
      s.positions = counter.numPositions;
      s.squares = SquaredCounts(counter);
      const std::int64_t nk = counter.numCopies;
      std::int64_t d2 = 0;
      if (nk > 0) {
        for (int i = 0; i < pooled.numAlleles; ++i) {
          const AlleleEntry& row = pooled.alleles[static_cast<std::size_t>(i)];
          const std::int64_t d = CountOf(counter, row.size) * m - static_cast<std::int64_t>(row.count) * nk;
          d2 += d * d;
        }
      }
      s.spread = d2;
    }
  }
}

namespace {

// One typed copy of allele slot (code >> 1) into the open sample, as
// AllelCount::AddCopy counts it; the squared counts grow by 2 c + 1.
inline void AddCopy(GlobalSample& open, std::int64_t& cross, std::int32_t* counts, const std::int32_t* pooledCount,
                    std::int32_t code) {
  const std::int32_t slot = code >> 1;
  const std::int64_t before = counts[slot]++;
  open.squares += 2 * before + 1;
  cross += pooledCount[slot];
  open.copies += 1;
  open.weight += 2 - (code & 1);
}

// An individual's two chromosomes, as AllelCount::PairChromosome pairs
// them: its two positions count unless both alleles are missing; it is
// heterozygous when both are typed with different sizes.
inline void AddPair(GlobalSample& open, std::int64_t& cross, std::int32_t* counts, const std::int32_t* pooledCount,
                    std::int32_t a, std::int32_t b) {
  if (a >= 0) AddCopy(open, cross, counts, pooledCount, a);
  if (b >= 0) AddCopy(open, cross, counts, pooledCount, b);
  open.positions += (a >= 0 || b >= 0) ? 2 : 0;
  open.hetero += (a >= 0 && b >= 0 && (a >> 1) != (b >> 1)) ? 1 : 0;
}

// The unpaired last chromosome of a population with an odd entry count:
// its position counts, typed or not.
inline void AddSingle(GlobalSample& open, std::int64_t& cross, std::int32_t* counts, const std::int32_t* pooledCount,
                      std::int32_t a) {
  if (a >= 0) AddCopy(open, cross, counts, pooledCount, a);
  open.positions += 1;
}

}  // namespace

void GlobalSumCounter::Prepare(const Datensatz& data, const GlobalPool& pool, int nLoci) {
  nLoci_ = nLoci > 0 ? nLoci : 0;
  total_ = pool.Total();
  const bool coded = pool.CodedFor(data, total_);
  counted_ = coded ? CountedLoci(data, static_cast<std::size_t>(nLoci_)) : 0;
  const int nPops = data.GetPopAnzahl();
  c_.assign(static_cast<std::size_t>(nPops > 0 ? nPops : 0), 0);
  for (int p = 0; p < nPops; ++p) c_[static_cast<std::size_t>(p)] = std::max(0, data.GetAnzDatenChromosome(p + 1));
  base_.assign(static_cast<std::size_t>(counted_) + 1, 0);
  for (int l = 0; l < counted_; ++l)
    base_[static_cast<std::size_t>(l) + 1] =
        base_[static_cast<std::size_t>(l)] + static_cast<int>(pool.Sizes(l).size());
  pooledCount_.assign(static_cast<std::size_t>(base_.back()), 0);
  pooled_.assign(static_cast<std::size_t>(nLoci_), GlobalPooled());
  for (int l = 0; l < counted_; ++l) {
    const int* codes = pool.Codes(l);
    const int base = base_[static_cast<std::size_t>(l)];
    for (int g = 0; g < total_; ++g)
      if (codes[g] >= 0) pooledCount_[static_cast<std::size_t>(base + (codes[g] >> 1))] += 1;
    GlobalPooled& p = pooled_[static_cast<std::size_t>(l)];
    p.alleles = static_cast<std::int32_t>(pool.Sizes(l).size());
    std::int32_t copies = 0;
    for (int slot = base; slot < base_[static_cast<std::size_t>(l) + 1]; ++slot) {
      const std::int64_t n = pooledCount_[static_cast<std::size_t>(slot)];
      copies += static_cast<std::int32_t>(n);
      p.squares += n * n;
    }
    p.copies = copies > 0 ? copies : -1;
  }
  // The locus-major codes turned chromosome-major, in tiles of 16
  // chromosomes so that reads and writes both stay within a few cache lines.
  rows_.assign(static_cast<std::size_t>(total_) * static_cast<std::size_t>(counted_), -1);
  const int tile = 16;
  for (int g0 = 0; g0 < total_; g0 += tile) {
    const int g1 = std::min(total_, g0 + tile);
    for (int l = 0; l < counted_; ++l) {
      const int* codes = pool.Codes(l);
      const int base = base_[static_cast<std::size_t>(l)];
      for (int g = g0; g < g1; ++g)
        if (codes[g] >= 0)
          rows_[static_cast<std::size_t>(g) * counted_ + l] = (base + (codes[g] >> 1)) << 1 | (codes[g] & 1);
    }
  }
}

void GlobalSumCounter::StartSums(GlobalSums& sums) const {
  sums.Resize(static_cast<int>(c_.size()), nLoci_);
  sums.pooled = pooled_;
}

void GlobalSumCounter::StartScratch(Scratch& scratch) const {
  scratch.counts.assign(pooledCount_.size(), 0);
  scratch.cross.assign(static_cast<std::size_t>(counted_), 0);
  scratch.open.assign(static_cast<std::size_t>(counted_), GlobalSample());
}

// A sample counted from zero becomes what an allele counter reports: -1
// copies and weight without any typed copy. With M, C the pooled copies and
// counts and N, c the sample's, the spread expands into sums the counting
// kept: sum (c M - C N)^2 = M^2 sum c^2 - 2 M N sum c C + N^2 sum C^2. The
// products run modulo 2^64 (unsigned), so the result is the exact integer
// whenever it fits, as the sum of the squared differences is.
void GlobalSumCounter::Finish(int k, int l, const GlobalSample& open, std::int64_t cross, GlobalSums& sums) const {
  GlobalSample& out = sums.At(k, l);
  out = open;
  const std::int32_t copies = open.copies;
  if (copies <= 0) {
    out.copies = -1;
    out.weight = -1;
    out.spread = 0;
    return;
  }
  const GlobalPooled& p = pooled_[static_cast<std::size_t>(l)];
  const std::uint64_t m = static_cast<std::uint64_t>(p.copies);
  const std::uint64_t n = static_cast<std::uint64_t>(copies);
  const std::uint64_t spread = m * m * static_cast<std::uint64_t>(open.squares) -
                               2 * m * n * static_cast<std::uint64_t>(cross) +
                               n * n * static_cast<std::uint64_t>(p.squares);
  out.spread = static_cast<std::int64_t>(spread);
}

void GlobalSumCounter::CountAll(const int* source, GlobalSums& sums, Scratch& scratch) const {
  const int loci = counted_;
  std::int32_t* counts = scratch.counts.data();
  const std::int32_t* pooledCount = pooledCount_.data();
  std::int64_t* cross = scratch.cross.data();
  GlobalSample* open = scratch.open.data();
  const std::int32_t* rows = rows_.data();
  int first = 0;
  for (std::size_t k = 0; k < c_.size(); ++k) {
    const int n = c_[k];
    std::fill(cross, cross + loci, 0);
    for (int l = 0; l < loci; ++l) open[l] = GlobalSample{0, 0, 0, 0, 0, 0};
    const int* src = source + first;
    int s = 0;
    for (; s + 1 < n; s += 2) {
      const std::int32_t* r1 = rows + static_cast<std::size_t>(src[s]) * loci;
      const std::int32_t* r2 = rows + static_cast<std::size_t>(src[s + 1]) * loci;
      for (int l = 0; l < loci; ++l) AddPair(open[l], cross[l], counts, pooledCount, r1[l], r2[l]);
    }
    if (s < n) {
      const std::int32_t* r1 = rows + static_cast<std::size_t>(src[s]) * loci;
      for (int l = 0; l < loci; ++l) AddSingle(open[l], cross[l], counts, pooledCount, r1[l]);
    }
    for (int l = 0; l < loci; ++l) Finish(static_cast<int>(k), l, open[l], cross[l], sums);
    std::fill(scratch.counts.begin(), scratch.counts.end(), 0);
    first += n;
  }
}

void GlobalSumCounter::CountLocus(const GlobalPool& pool, int l, const int* source, GlobalSums& sums,
                                  Scratch& scratch) const {
  if (l < 0 || l >= counted_) return;
  const int base = base_[static_cast<std::size_t>(l)];
  const int kinds = base_[static_cast<std::size_t>(l) + 1] - base;
  std::int32_t* counts = scratch.counts.data();
  const std::int32_t* pooledCount = pooledCount_.data() + base;
  const int* codes = pool.Codes(l);
  int first = 0;
  for (std::size_t k = 0; k < c_.size(); ++k) {
    const int n = c_[k];
    GlobalSample open{0, 0, 0, 0, 0, 0};
    std::int64_t cross = 0;
    const int* src = source + first;
    int s = 0;
    for (; s + 1 < n; s += 2) AddPair(open, cross, counts, pooledCount, codes[src[s]], codes[src[s + 1]]);
    if (s < n) AddSingle(open, cross, counts, pooledCount, codes[src[s]]);
    Finish(static_cast<int>(k), l, open, cross, sums);
    std::fill(counts, counts + kinds, 0);
    first += n;
  }
}
