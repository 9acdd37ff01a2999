// Working state of one heterozygosity-range run: the tables of the
// statistics and the current population's genotypes prepared for fast
// counting (read by every thread that evaluates replicas), and the counting
// scratch of each such thread. Owned by the run (MakeHetRangeAnalyse),
// built once and reused for every population and replica.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/lociclass.h"
#include "output/textcells.h"

struct HetRangeWork {
  int nLoci = 0;
  // The statistics of a replica come straight from the allele counts;
  // correction[w] = w / (w - 2) in long double.
  std::vector<long double> correction;

  // The current population, prepared by Prepare():
  int slots = 0;  // allele slots (chromosomes) of the population
  // Per locus and slot: (allele id + 1) * 2 + haploid bit; allele id 0
  // (value >> 1 == 0) marks a missing allele. Locus l starts at l * slots.
  std::vector<std::int32_t> code;
  // Distinct sizes of the population per locus, ascending: sizes[sizeStart[l] + id - 1]
  // for allele id 1, 2, ...; beside each its distance x from the locus's
  // smallest size and x^2.
  std::vector<int> sizes;
  std::vector<std::int64_t> offsets;
  std::vector<std::uint64_t> offsetSquares;
  std::vector<int> sizeStart;
  // Per locus: whether the sums of k x^2 over a replica can leave 64 bits
  // (very large populations with very widely spread sizes), and whether
  // every x^2 stays below 2^32 (sizes less than 65536 apart; the usual case,
  // summed two alleles at a time).
  std::vector<char> wideSums;
  std::vector<char> smallSpan;
  // Codes 0 ... countStride - 1 cover every slot code of the population and
  // two more that stay 0 (the pairing of an odd last allele).
  std::size_t countStride = 0;

  // The statistics of a replica at locus l (0-based) from the copies c[code]
  // of each slot code (at least countStride of them), which go back to
  // zero: the heterozygosity and the size variance (-1 when undefined), the
  // number of distinct alleles and the counter's weight (-1 without
  // copies). `wide` sums k x^2 in 128 bits (needed where wideSums says so).
  struct ReplicaStats {
    long double het;
    long double var;
    int distinct;
    std::int64_t weight;
  };
  inline ReplicaStats TakeCounts(int* c, int l, bool wide) const;
  // The statistics from the sums.
  inline ReplicaStats Finish(ReplicaStats stats, std::int64_t copies, std::int64_t haploidCopies, std::uint64_t squares,
                             std::int64_t sum1, __int128 sum2) const;

  // Sizes the tables for the data set.
  void Setup(const Datensatz& data);
  // Prepares population p (1-based) for counting.
  void Prepare(const Datensatz& data, int p);
};

// The counting scratch of one thread that evaluates replicas: copies of
// each slot code (id * 2 + haploid bit), all 0 between loci, in two halves
// taken by even and odd loci in turn; a sample row; the texts of the
// replica files' cells.
struct HetRangeScratch {
  std::vector<int> counts;
  std::size_t countStride = 0;
  std::vector<int> row;
  qvl::FixedTextCache cells;
  // Sizes the scratch for the population `work` holds.
  void Fit(const HetRangeWork& work) {
    if (countStride != work.countStride) {
      countStride = work.countStride;
      counts.assign(2 * countStride, 0);
    }
    if (row.size() < static_cast<std::size_t>(work.slots) + 1) row.resize(static_cast<std::size_t>(work.slots) + 1);
  }
  int* CountsOf(int l) { return counts.data() + static_cast<std::size_t>(l & 1) * countStride; }
};

inline HetRangeWork::ReplicaStats HetRangeWork::TakeCounts(int* c, int l, bool wide) const {
  // The copies are read off per allele id (the codes of an id with and
  // without the haploid bit together) into exact integer sums: copies N,
  // haploid copies, sum k^2 of the copies k of each allele, and the sums of
  // k x and k x^2 over the sizes' distances x from the locus's smallest size
  // (which leaves the variance as it is and keeps the numbers small).
  const std::size_t begin = static_cast<std::size_t>(sizeStart[static_cast<std::size_t>(l)]);
  const int ids = sizeStart[static_cast<std::size_t>(l) + 1] - static_cast<int>(begin);
  const std::int64_t* x = offsets.data() + begin;
  const std::uint64_t* x2 = offsetSquares.data() + begin;
  c[0] = c[1] = 0;  // missing alleles
  ReplicaStats stats{-1.0L, -1.0L, 0, -1};
  std::int64_t copies = 0;
  std::int64_t haploidCopies = 0;
  std::uint64_t squares = 0;
  std::int64_t sum1 = 0;
  __int128 sum2 = 0;
#if defined(__SSE2__)
  if (!wide && smallSpan[static_cast<std::size_t>(l)]) {
    // Two alleles at a time: after adding each count pair's upper half to
    // its lower half, a 64-bit lane holds k in its low and the haploid
    // copies in its high 32 bits; the products of the low halves give k^2,
    // k x and k x^2. An odd last allele is paired with one that has no
    // copies (the scratch counts and the distances have room for it).
    const __m128i low = _mm_set_epi32(0, -1, 0, -1);
    __m128i both = _mm_setzero_si128();
    __m128i sq = _mm_setzero_si128();
    __m128i s1 = _mm_setzero_si128();
    __m128i s2 = _mm_setzero_si128();
    int empty = 0;
    for (int id = 1; id <= ids; id += 2) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 2 * id));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + 2 * id), _mm_setzero_si128());
      v = _mm_add_epi32(v, _mm_srli_epi64(v, 32));
      both = _mm_add_epi64(both, v);
      sq = _mm_add_epi64(sq, _mm_mul_epu32(v, v));
      s1 = _mm_add_epi64(s1, _mm_mul_epu32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + id - 1))));
      s2 = _mm_add_epi64(s2, _mm_mul_epu32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(x2 + id - 1))));
      const int zero = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, low), _mm_setzero_si128())));
      empty += (zero & 1) + ((zero >> 2) & 1);
    }
    auto total = [](__m128i a) {
      std::uint64_t lanes[2];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), a);
      return lanes[0] + lanes[1];
    };
    const std::uint64_t b = total(both);
    copies = static_cast<std::int64_t>(b & 0xffffffffu);
    haploidCopies = static_cast<std::int64_t>(b >> 32);
    squares = total(sq);
    sum1 = static_cast<std::int64_t>(total(s1));
    sum2 = total(s2);
    stats.distinct = ((ids + 1) & ~1) - empty;
    return Finish(stats, copies, haploidCopies, squares, sum1, sum2);
  }
#endif
  auto take = [&](int id) -> std::int64_t {
    const std::int64_t haploid = c[2 * id + 1];
    const std::int64_t k = c[2 * id] + haploid;
    c[2 * id] = c[2 * id + 1] = 0;
    stats.distinct += k > 0;
    copies += k;
    haploidCopies += haploid;
    squares += static_cast<std::uint64_t>(k * k);
    sum1 += k * x[id - 1];
    return k;
  };
  if (wide) {
    for (int id = 1; id <= ids; ++id) sum2 += static_cast<__int128>(take(id)) * x2[id - 1];
  } else {
    std::uint64_t narrow = 0;
    for (int id = 1; id <= ids; ++id) narrow += static_cast<std::uint64_t>(take(id)) * x2[id - 1];
    sum2 = narrow;
  }
  return Finish(stats, copies, haploidCopies, squares, sum1, sum2);
}

inline HetRangeWork::ReplicaStats HetRangeWork::Finish(ReplicaStats stats, std::int64_t copies,
                                                       std::int64_t haploidCopies, std::uint64_t squares,
                                                       std::int64_t sum1, __int128 sum2) const {
  if (copies == 0) return stats;
  stats.weight = 2 * copies - haploidCopies;
  // The counter's heterozygosity and size variance, undefined with a weight
  // of 2 or less: H = min(1, (1 - sum (k/N)^2) * w/(w-2)) and
  // V = sum k (x - mean)^2 / N * w/(w-2) = (N sum k x^2 - (sum k x)^2) / N^2 * w/(w-2),
  // each from its exact integer sums with a few roundings in long double.
  if (stats.weight > 2) {
    const long double wc = correction[static_cast<std::size_t>(stats.weight)];
    const long double nn = static_cast<long double>(copies) * static_cast<long double>(copies);
    stats.het = std::min(1.0L, (1.0L - static_cast<long double>(squares) / nn) * wc);
    const __int128 spread = static_cast<__int128>(copies) * sum2 - static_cast<__int128>(sum1) * sum1;
    // Mostly small enough for the plain 64-bit conversion.
    const long double exact = spread == static_cast<std::int64_t>(spread)
                                  ? static_cast<long double>(static_cast<std::int64_t>(spread))
                                  : static_cast<long double>(spread);
    stats.var = exact / nn * wc;
  }
  return stats;
}
