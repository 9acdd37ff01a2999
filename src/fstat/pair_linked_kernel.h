// The locus pass of the linked-genotype permutation kernel (pair_linked.h),
// included by each file that builds it for one instruction set. Everything
// here has internal linkage, so that the builds never mix.
//
// One pass takes one locus of a pair through every permutation of a block,
// four permutations at a time: the integer sums of each permutation's first
// sample come from its rows of 16-bit lanes, and the floating-point part of
// the locus kernel of fstat/wc84.h (WcLocusFromSums with WcComponents, and
// the heterozygosities it is fed) runs on the four permutations side by side,
// one in each lane of a vector of doubles. Every lane performs the kernel's
// operations in the kernel's order on the same operands, and no operation is
// fused, so each lane holds the bits the scalar kernel gives; a locus that
// the kernel leaves undefined leaves the lane's sums as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The file that builds the AVX2 pass defines QVL_PAIR_LINKED_AVX2 (and
// switches the target) before it reads this header.
#if defined(QVL_PAIR_LINKED_AVX2)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fstat/pair_fast.h"
#include "fstat/pair_linked.h"
#include "fstat/wc84.h"

// The vectors of four doubles pass between functions of this file only
// (internal linkage, inlined): the note that their passing differs with and
// without AVX does not apply. The note comes at the end of the file that
// includes this header, so it stays off there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace pair_fast {
namespace {

using Lanes = LinkedLocus::Lanes;
constexpr int kLanes = LinkedLocus::kLanes;

typedef double V4 __attribute__((vector_size(32)));
typedef std::int64_t M4 __attribute__((vector_size(32)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

// The integer sums of four permutations at one locus, as the kernel reads them.
struct Group {
  alignas(16) std::int32_t copies1[4];
  alignas(16) std::int32_t weight1[4];
  alignas(16) std::int32_t hetero1[4];
  alignas(16) std::int32_t positions1[4];
  alignas(16) std::int32_t copies2[4];
  alignas(16) std::int32_t weight2[4];
  alignas(16) std::int32_t hetero2[4];
  alignas(16) std::int32_t positions2[4];
  alignas(16) std::int32_t squares1[4];  // sum c1^2
  alignas(16) std::int32_t squares2[4];  // sum c2^2
  alignas(16) std::int32_t n1n2[4];      // N1 N2
  alignas(16) std::int32_t tt[4];        // T^2
  alignas(32) double sumD2[4];
  alignas(32) double numR[4];  // sumP N1 N2 - sumD2
};

inline V4 Splat(double x) { return V4{x, x, x, x}; }
inline V4 Load(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double* p, V4 v) { std::memcpy(p, &v, sizeof v); }
// Integers below 2^31 in magnitude: exact in a double.
inline V4 Widen(const std::int32_t* p) {
  I4 i;
  std::memcpy(&i, p, sizeof i);
  return __builtin_convertvector(i, V4);
}
inline V4 Select(M4 m, V4 yes, V4 no) { return (V4)(((M4)yes & m) | ((M4)no & ~m)); }

// Sums the rows of the n pair-individuals of `sample` at a locus of W vectors
// per row; two chains of additions, so that they overlap.
template <int W>
inline void SumSample(const Lanes* rows, const std::uint16_t* sample, int n, Lanes* out) {
  Lanes even[W] = {};
  Lanes odd[W] = {};
  int i = 0;
  for (; i + 1 < n; i += 2) {
    const Lanes* r0 = rows + static_cast<std::size_t>(sample[i]) * W;
    const Lanes* r1 = rows + static_cast<std::size_t>(sample[i + 1]) * W;
    for (int w = 0; w < W; ++w) {
      even[w] += r0[w];
      odd[w] += r1[w];
    }
  }
  if (i < n) {
    const Lanes* r0 = rows + static_cast<std::size_t>(sample[i]) * W;
    for (int w = 0; w < W; ++w) even[w] += r0[w];
  }
  for (int w = 0; w < W; ++w) out[w] = even[w] + odd[w];
}

inline void SumSampleAny(const Lanes* rows, int width, const std::uint16_t* sample, int n, Lanes* out) {
  for (int w = 0; w < width; ++w) out[w] = Lanes{};
  for (int i = 0; i < n; ++i) {
    const Lanes* row = rows + static_cast<std::size_t>(sample[i]) * static_cast<std::size_t>(width);
    for (int w = 0; w < width; ++w) out[w] += row[w];
  }
}

// Lane `lane` of the group from the summed row of one permutation's first sample.
inline void IntegerSums(const LinkedLocus& locus, const Lanes* sum, Group& g, int lane) {
  const int width = locus.width;
  std::int64_t sq = 0;   // sum c1^2
  std::int64_t sct = 0;  // sum c1 * ct
#if defined(__SSE2__)
  // Counts and the pair's counts are below 2^15, and sum c1^2 and
  // sum c1 * ct are at most copies^2 < 2^30: 16-bit products summed in
  // 32-bit lanes are exact.
  __m128i squares = _mm_setzero_si128();
  __m128i products = _mm_setzero_si128();
  for (int w = 0; w < width; ++w) {
    const __m128i c = _mm_and_si128(reinterpret_cast<__m128i>(sum[w]), reinterpret_cast<__m128i>(locus.mask[w]));
    squares = _mm_add_epi32(squares, _mm_madd_epi16(c, c));
    products = _mm_add_epi32(products, _mm_madd_epi16(c, reinterpret_cast<__m128i>(locus.counts[w])));
  }
  alignas(16) std::int32_t q[4];
  alignas(16) std::int32_t p[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(q), squares);
  _mm_store_si128(reinterpret_cast<__m128i*>(p), products);
  sq = static_cast<std::int64_t>(q[0]) + q[1] + q[2] + q[3];
  sct = static_cast<std::int64_t>(p[0]) + p[1] + p[2] + p[3];
#else
  for (int a = 0; a < locus.alleles; ++a) {
    const std::int64_t c = sum[a / kLanes][a % kLanes];
    sq += c * c;
    sct += c * static_cast<std::int64_t>(locus.counts[a / kLanes][a % kLanes]);
  }
#endif
  const int last = width * kLanes - 4;
  const Lanes& tail = sum[last / kLanes];
  RawSummary r1;
  r1.copies = tail[4];
  r1.weight = tail[5];
  r1.hetero = tail[6];
  r1.positions = tail[7];
  const qvl::fst::SampleSummary s1 = ToSummary(r1);
  const qvl::fst::SampleSummary s2 = ToSummary(locus.total - r1);
  g.copies1[lane] = s1.copies;
  g.weight1[lane] = s1.weight;
  g.hetero1[lane] = s1.hetero;
  g.positions1[lane] = s1.positions;
  g.copies2[lane] = s2.copies;
  g.weight2[lane] = s2.weight;
  g.hetero2[lane] = s2.hetero;
  g.positions2[lane] = s2.positions;
  g.squares1[lane] = static_cast<std::int32_t>(sq);
  g.squares2[lane] = static_cast<std::int32_t>(locus.sumCt2 - 2 * sct + sq);
  // The sums of the kernel: sum D^2 and sum ct (T - ct) in closed form.
  const std::int64_t N1 = s1.copies;
  const std::int64_t N2 = s2.copies;
  const std::int64_t T = N1 + N2;
  const std::int64_t sumD2 = T * T * sq - 2 * T * N1 * sct + N1 * N1 * locus.sumCt2;
  const std::int64_t sumP = T * T - locus.sumCt2;
  g.n1n2[lane] = static_cast<std::int32_t>(N1 * N2);
  g.tt[lane] = static_cast<std::int32_t>(T * T);
  g.sumD2[lane] = static_cast<double>(sumD2);
  g.numR[lane] = static_cast<double>(sumP * N1 * N2 - sumD2);
}

// Observed heterozygosity (qvl::fst::HetObserved) of four samples.
inline V4 HetObserved4(V4 copies, V4 weight, V4 hetero, V4 positions) {
  const V4 one = Splat(1.0);
  const M4 ok = (copies != Splat(-1.0)) & (weight > one) & (positions > one);
  return Select(ok, hetero / (positions * Splat(0.5)), Splat(-1.0));
}

// Expected heterozygosity (qvl::fst::HetExpectedFromCounts) of four samples.
inline V4 HetExpected4(V4 copies, V4 weight, V4 squares) {
  const V4 zero = Splat(0.0);
  const V4 one = Splat(1.0);
  const V4 two = Splat(2.0);
  const V4 frequencies = Select(copies > zero, squares / (copies * copies), zero);
  V4 h = (one - frequencies) * weight / (weight - two);
  h = Select(h > one, one, h);
  return Select((copies != Splat(-1.0)) & (weight > two), h, Splat(-1.0));
}

// The floating-point part of the locus kernel for the four permutations of
// the group, added to their sums of a, b and c where the locus is defined.
inline void AddComponents(const Group& g, qvl::fst::HetChoice choice, double* sumA, double* sumB, double* sumC) {
  using qvl::fst::HetChoice;
  const V4 zero = Splat(0.0);
  const V4 one = Splat(1.0);
  const V4 two = Splat(2.0);
  const V4 half = Splat(0.5);
  const V4 c1 = Widen(g.copies1);
  const V4 c2 = Widen(g.copies2);
  const V4 w1 = Widen(g.weight1);
  const V4 w2 = Widen(g.weight2);
  V4 h1;
  V4 h2;
  if (choice == HetChoice::Observed) {
    h1 = HetObserved4(c1, w1, Widen(g.hetero1), Widen(g.positions1));
    h2 = HetObserved4(c2, w2, Widen(g.hetero2), Widen(g.positions2));
  } else {
    h1 = HetExpected4(c1, w1, Widen(g.squares1));
    h2 = HetExpected4(c2, w2, Widen(g.squares2));
    if (choice == HetChoice::Auto) {
      // Expected for both samples where either holds a haploid-flagged copy.
      const M4 expected = ((c1 > zero) & (w1 < two * c1)) | ((c2 > zero) & (w2 < two * c2));
      h1 = Select(expected, h1, HetObserved4(c1, w1, Widen(g.hetero1), Widen(g.positions1)));
      h2 = Select(expected, h2, HetObserved4(c2, w2, Widen(g.hetero2), Widen(g.positions2)));
    }
  }
  const V4 n1 = c1 * half;
  const V4 n2 = c2 * half;
  const V4 gg = n1 + n2;
  const V4 nc = two * n1 * n2 / gg;
  const M4 defined =
      (n1 > zero) & (n2 > zero) & (gg > two) & (h1 >= zero) & (h2 >= zero) & ((c1 > zero) | (c2 > zero)) & (nc > zero);
  const V4 k = Widen(g.n1n2) * Widen(g.tt);
  const V4 sumS2 = two * Load(g.sumD2) / k;
  const V4 sumR = Load(g.numR) / k;
  const V4 hbar = (n1 * h1 + n2 * h2) / gg;
  // WcComponents with r = 2 samples.
  const V4 nBar = gg * half;
  const V4 nm1 = nBar - one;
  const V4 a = (sumS2 - sumR / nm1) * nBar / nc + nBar * hbar / (two * nc * nm1);
  const V4 b = sumR * nBar / nm1 - hbar / two * (gg / (gg - two) + one);
  const V4 sa = Load(sumA);
  const V4 sb = Load(sumB);
  const V4 sc = Load(sumC);
  Store(sumA, Select(defined, sa + a, sa));
  Store(sumB, Select(defined, sb + b, sb));
  Store(sumC, Select(defined, sc + hbar, sc));
}

template <int W>
void PassOfWidth(const LinkedLocus& locus, const LinkedBlock& block) {
  Lanes fixed[W > 0 ? W : 1];
  Lanes* sum = W > 0 ? fixed : block.scratch;
  Group g;
  const int n = block.size;
  for (int r = 0; r < block.count; r += 4) {
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint16_t* sample = block.samples + static_cast<std::size_t>(r + lane) * block.stride;
      if (W > 0)
        SumSample<(W > 0 ? W : 1)>(locus.rows, sample, n, sum);
      else
        SumSampleAny(locus.rows, locus.width, sample, n, sum);
      if (block.rest)
        for (int w = 0; w < locus.width; ++w) sum[w] = locus.all[w] - sum[w];
      IntegerSums(locus, sum, g, lane);
    }
    AddComponents(g, block.choice, block.sumA + r, block.sumB + r, block.sumC + r);
  }
}

// Adds the locus to the sums of every permutation of the block.
inline void LocusPass(const LinkedLocus& locus, const LinkedBlock& block) {
  switch (locus.width) {
    case 1: PassOfWidth<1>(locus, block); break;
    case 2: PassOfWidth<2>(locus, block); break;
    case 3: PassOfWidth<3>(locus, block); break;
    case 4: PassOfWidth<4>(locus, block); break;
    default: PassOfWidth<0>(locus, block); break;
  }
}

}  // namespace
}  // namespace pair_fast
