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

// The packed per-locus sums: copies, weight, positions and heterozygotes
// in 16-bit fields. An individual adds at most 4 to a field, so the fields
// are flushed into the sums every kFlushPairs individuals.
constexpr int kCopiesShift = 0;
constexpr int kWeightShift = 16;
constexpr int kPositionsShift = 32;
constexpr int kHeteroShift = 48;
constexpr int kFlushPairs = 16383;

inline std::uint64_t Packed(int copies, int weight, int positions, int hetero) {
  return static_cast<std::uint64_t>(copies) << kCopiesShift | static_cast<std::uint64_t>(weight) << kWeightShift |
         static_cast<std::uint64_t>(positions) << kPositionsShift | static_cast<std::uint64_t>(hetero) << kHeteroShift;
}

// The code of a missing allele: the unused slot 0.
constexpr std::int32_t kUnused = 0;

// What one individual adds, as AllelCount::PairChromosome and AddCopy count
// its two chromosomes (codes slot << 1 | haploid flag, kUnused for a
// missing allele): each typed copy its weight (2 ordinary, 1
// haploid-flagged); two positions unless both alleles are missing; a
// heterozygote when both are typed with different sizes.
inline std::uint64_t PairSums(std::int32_t a, std::int32_t b) {
  const int ta = a != kUnused ? 1 : 0;
  const int tb = b != kUnused ? 1 : 0;
  const int weight = ta * (2 - (a & 1)) + tb * (2 - (b & 1));
  const int hetero = ta & tb & ((a >> 1) != (b >> 1) ? 1 : 0);
  return Packed(ta + tb, weight, (ta | tb) * 2, hetero);
}

// The unpaired last chromosome of a population with an odd entry count:
// its position counts, typed or not.
inline std::uint64_t SingleSums(std::int32_t a) {
  const int ta = a != kUnused ? 1 : 0;
  return Packed(ta, ta * (2 - (a & 1)), 1, 0);
}

// The packed sums of a pair, indexed by a byte: copies | weight << 2 |
// (positions / 2) << 5 | hetero << 6.
struct PairSumTable {
  std::uint64_t at[128];
  constexpr PairSumTable() : at() {
    for (int i = 0; i < 128; ++i)
      at[i] = static_cast<std::uint64_t>(i & 3) << kCopiesShift |
              static_cast<std::uint64_t>((i >> 2) & 7) << kWeightShift |
              static_cast<std::uint64_t>(((i >> 5) & 1) * 2) << kPositionsShift |
              static_cast<std::uint64_t>((i >> 6) & 1) << kHeteroShift;
  }
};
constexpr PairSumTable kPairSums;

std::uint8_t PairSumIndex(std::int32_t a, std::int32_t b) {
  const std::uint64_t sums = PairSums(a, b);
  const int copies = static_cast<int>(sums >> kCopiesShift & 0xFFFF);
  const int weight = static_cast<int>(sums >> kWeightShift & 0xFFFF);
  const int positions = static_cast<int>(sums >> kPositionsShift & 0xFFFF);
  const int hetero = static_cast<int>(sums >> kHeteroShift & 0xFFFF);
  return static_cast<std::uint8_t>(copies | weight << 2 | (positions / 2) << 5 | hetero << 6);
}

}  // namespace

void GlobalSumCounter::Prepare(const Datensatz& data, GlobalPool& pool, int nLoci, bool linked) {
  nLoci_ = nLoci > 0 ? nLoci : 0;
  total_ = pool.Total();
  counted_ = CountedLoci(data, static_cast<std::size_t>(nLoci_));
  const int nPops = data.GetPopAnzahl();
  c_.assign(static_cast<std::size_t>(nPops > 0 ? nPops : 0), 0);
  for (int p = 0; p < nPops; ++p) c_[static_cast<std::size_t>(p)] = std::max(0, data.GetAnzDatenChromosome(p + 1));
  // Slot 0 is the unused slot; the slots of locus l follow those of l - 1.
  base_.assign(1, 1);
  pooledCount_.assign(1, 0);
  pooled_.assign(static_cast<std::size_t>(nLoci_), GlobalPooled());
  const std::size_t loci = static_cast<std::size_t>(counted_);
  const std::size_t pairs = linked ? static_cast<std::size_t>(total_ + 1) / 2 : 0;
  pairs_.assign(pairs * loci, PairCodes{kUnused, kUnused});
  pairSums_.assign(pairs * loci, PairSumIndex(kUnused, kUnused));
  // The slot codes of up to kBlock loci, written to the pair layout
  // together: a pair's row then takes kBlock codes side by side at a time
  // instead of one (a write per page, and a page per pair, for every locus).
  constexpr int kBlock = 16;
  std::vector<std::int32_t> block(pairs > 0 ? static_cast<std::size_t>(kBlock) * total_ : 0);
  int blockFirst = 0;
  auto take = [&](int l, const int* codes) {
    if (l >= counted_) return;
    const int base = base_.back();
    const int kinds = static_cast<int>(pool.Sizes(l).size());
    base_.push_back(base + kinds);
    pooledCount_.resize(static_cast<std::size_t>(base + kinds), 0);
    for (int g = 0; g < total_; ++g)
      if (codes[g] >= 0) pooledCount_[static_cast<std::size_t>(base + (codes[g] >> 1))] += 1;
    GlobalPooled& p = pooled_[static_cast<std::size_t>(l)];
    p.alleles = kinds;
    std::int32_t copies = 0;
    for (int slot = base; slot < base + kinds; ++slot) {
      const std::int64_t n = pooledCount_[static_cast<std::size_t>(slot)];
      copies += static_cast<std::int32_t>(n);
      p.squares += n * n;
    }
    p.copies = copies > 0 ? copies : -1;
    if (pairs == 0) return;
    // Slot codes of the locus into the block; a full block (or the last
    // locus) goes to the pair layout.
    std::int32_t* into = block.data() + static_cast<std::size_t>(l - blockFirst) * total_;
    for (int g = 0; g < total_; ++g) into[g] = codes[g] >= 0 ? (base + (codes[g] >> 1)) << 1 | (codes[g] & 1) : kUnused;
    if (l + 1 - blockFirst == kBlock || l + 1 == counted_) {
      WritePairs(block, blockFirst, l + 1);
      blockFirst = l + 1;
    }
  };
  bool coded;
  if (linked) {
    coded = pool.CodeAlleles(data, take);
  } else {
    pool.PrepareAlleles(data);
    coded = pool.CodedFor(data, total_);
    if (coded)
      for (int l = 0; l < counted_; ++l) take(l, pool.Codes(l));
  }
  if (!coded || static_cast<int>(base_.size()) != counted_ + 1) {
    // Nothing to count from.
    counted_ = 0;
    base_.assign(1, 1);
    pooledCount_.assign(1, 0);
    pooled_.assign(static_cast<std::size_t>(nLoci_), GlobalPooled());
    pairs_.clear();
    pairSums_.clear();
  }
}

void GlobalSumCounter::WritePairs(const std::vector<std::int32_t>& block, int first, int last) {
  const std::size_t loci = static_cast<std::size_t>(counted_);
  const std::size_t pairs = static_cast<std::size_t>(total_ + 1) / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::size_t ga = 2 * i, gb = 2 * i + 1;
    const bool hasB = gb < static_cast<std::size_t>(total_);
    for (int l = first; l < last; ++l) {
      const std::int32_t* codes = block.data() + static_cast<std::size_t>(l - first) * total_;
      const std::int32_t a = codes[ga], b = hasB ? codes[gb] : kUnused;
      const std::size_t at = i * loci + static_cast<std::size_t>(l);
      pairs_[at] = PairCodes{a, b};
      pairSums_[at] = PairSumIndex(a, b);
    }
  }
}

void GlobalSumCounter::StartSums(GlobalSums& sums) const {
  sums.Resize(static_cast<int>(c_.size()), nLoci_);
  sums.pooled = pooled_;
}

void GlobalSumCounter::StartScratch(Scratch& scratch) const {
  scratch.counts.assign(pooledCount_.size(), 0);
  scratch.packed.assign(static_cast<std::size_t>(counted_), 0);
  scratch.open.assign(static_cast<std::size_t>(counted_), GlobalSample{0, 0, 0, 0, 0, 0});
}

void GlobalSumCounter::Flush(std::uint64_t& packed, GlobalSample& open) const {
  open.copies += static_cast<std::int32_t>(packed >> kCopiesShift & 0xFFFF);
  open.weight += static_cast<std::int32_t>(packed >> kWeightShift & 0xFFFF);
  open.positions += static_cast<std::int32_t>(packed >> kPositionsShift & 0xFFFF);
  open.hetero += static_cast<std::int32_t>(packed >> kHeteroShift & 0xFFFF);
  packed = 0;
}

// The squared counts and the cross sum from the copies per slot of locus
// l (the slots are emptied for the next population); a sample counted from
// zero becomes what an allele counter reports: -1 copies and weight without
// any typed copy. With M, C the pooled copies and counts and N, c the
// sample's, the spread expands into those sums:
//   sum (c M - C N)^2 = M^2 sum c^2 - 2 M N sum c C + N^2 sum C^2.
// The products run modulo 2^64 (unsigned), so the result is the exact
// integer whenever it fits, as the sum of the squared differences is.
void GlobalSumCounter::Finish(int k, int l, GlobalSample& open, std::int32_t* counts, GlobalSums& sums) const {
  std::uint64_t squares = 0, cross = 0;
  for (int slot = base_[static_cast<std::size_t>(l)]; slot < base_[static_cast<std::size_t>(l) + 1]; ++slot) {
    const std::uint64_t c = static_cast<std::uint32_t>(counts[slot]);
    squares += c * c;
    cross += c * static_cast<std::uint32_t>(pooledCount_[static_cast<std::size_t>(slot)]);
    counts[slot] = 0;
  }
  GlobalSample& out = sums.At(k, l);
  out = open;
  open = GlobalSample{0, 0, 0, 0, 0, 0};
  out.squares = static_cast<std::int64_t>(squares);
  if (out.copies <= 0) {
    out.copies = -1;
    out.weight = -1;
    out.spread = 0;
    return;
  }
  const GlobalPooled& p = pooled_[static_cast<std::size_t>(l)];
  const std::uint64_t m = static_cast<std::uint64_t>(p.copies);
  const std::uint64_t n = static_cast<std::uint64_t>(out.copies);
  const std::uint64_t spread = m * m * squares - 2 * m * n * cross + n * n * static_cast<std::uint64_t>(p.squares);
  out.spread = static_cast<std::int64_t>(spread);
}

void GlobalSumCounter::CountAll(const int* source, GlobalSums& sums, Scratch& scratch) const {
  const std::size_t loci = static_cast<std::size_t>(counted_);
  std::int32_t* counts = scratch.counts.data();
  std::uint64_t* packed = scratch.packed.data();
  GlobalSample* open = scratch.open.data();
  const PairCodes* pairs = pairs_.data();
  // The codes of chromosome g, locus after locus at a stride of two.
  auto codes = [&](int g) {
    const PairCodes* row = pairs + static_cast<std::size_t>(g / 2) * loci;
    return (g & 1) != 0 ? &row->b : &row->a;
  };
  int first = 0;
  for (std::size_t k = 0; k < c_.size(); ++k) {
    const int n = c_[k];
    const int* src = source + first;
    int s = 0;
    while (s + 1 < n) {
      // At most kFlushPairs individuals before the packed sums are flushed.
      const int stop = std::min(n - 1, s + 2 * kFlushPairs);
      for (; s < stop; s += 2) {
        const int g = src[s];
        if ((g & 1) == 0 && src[s + 1] == g + 1) {
          // A source pair moved whole: its codes and prepared sums.
          const std::size_t at = static_cast<std::size_t>(g / 2) * loci;
          const PairCodes* row = pairs + at;
          const std::uint8_t* adds = pairSums_.data() + at;
          for (std::size_t l = 0; l < loci; ++l) {
            ++counts[row[l].a >> 1];
            ++counts[row[l].b >> 1];
            packed[l] += kPairSums.at[adds[l]];
          }
        } else {
          const std::int32_t* r1 = codes(g);
          const std::int32_t* r2 = codes(src[s + 1]);
          for (std::size_t l = 0; l < loci; ++l) {
            const std::int32_t a = r1[2 * l], b = r2[2 * l];
            ++counts[a >> 1];
            ++counts[b >> 1];
            packed[l] += PairSums(a, b);
          }
        }
      }
      for (std::size_t l = 0; l < loci; ++l) Flush(packed[l], open[l]);
    }
    if (s < n) {
      const std::int32_t* r1 = codes(src[s]);
      for (std::size_t l = 0; l < loci; ++l) {
        const std::int32_t a = r1[2 * l];
        ++counts[a >> 1];
        packed[l] += SingleSums(a);
        Flush(packed[l], open[l]);
      }
    }
    for (std::size_t l = 0; l < loci; ++l) Finish(static_cast<int>(k), static_cast<int>(l), open[l], counts, sums);
    counts[kUnused] = 0;
    first += n;
  }
}

void GlobalSumCounter::CountLocus(const GlobalPool& pool, int l, const int* source, GlobalSums& sums,
                                  Scratch& scratch) const {
  if (l < 0 || l >= counted_) return;
  const int base = base_[static_cast<std::size_t>(l)];
  std::int32_t* counts = scratch.counts.data();
  const int* codes = pool.Codes(l);
  // The pool's code of chromosome g turned into a slot code.
  auto code = [&](int g) { return codes[g] >= 0 ? (base + (codes[g] >> 1)) << 1 | (codes[g] & 1) : kUnused; };
  GlobalSample open{0, 0, 0, 0, 0, 0};
  int first = 0;
  for (std::size_t k = 0; k < c_.size(); ++k) {
    const int n = c_[k];
    const int* src = source + first;
    std::uint64_t packed = 0;
    int s = 0;
    for (int inChunk = 0; s + 1 < n; s += 2) {
      const std::int32_t a = code(src[s]), b = code(src[s + 1]);
      ++counts[a >> 1];
      ++counts[b >> 1];
      packed += PairSums(a, b);
      if (++inChunk == kFlushPairs) {
        Flush(packed, open);
        inChunk = 0;
      }
    }
    if (s < n) {
      const std::int32_t a = code(src[s]);
      ++counts[a >> 1];
      packed += SingleSums(a);
    }
    Flush(packed, open);
    Finish(static_cast<int>(k), l, open, counts, sums);
    counts[kUnused] = 0;
    first += n;
  }
}
