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
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace pair_fast {
namespace {

using Lanes = LinkedLocus::Lanes;
constexpr int kLanes = LinkedLocus::kLanes;

typedef double V4 __attribute__((vector_size(32)));
typedef std::int64_t M4 __attribute__((vector_size(32)));
typedef std::int32_t I4 __attribute__((vector_size(16)));

inline V4 Splat(double x) { return V4{x, x, x, x}; }
inline V4 Load(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double* p, V4 v) { std::memcpy(p, &v, sizeof v); }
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

// What the floating-point part reads of four permutations at one locus:
// the two samples' summaries, their sums of squared counts and the sums
// D^2 and sumP N1 N2 - D^2 of the kernel.
struct Quad {
  V4 copies1, weight1, hetero1, positions1;
  V4 copies2, weight2, hetero2, positions2;
  V4 squares1, squares2;
  V4 sumD2, numR;
};

#if defined(__SSE2__)
// Sums of the four lanes of each of q[0 ... 3]: [sum q0, sum q1, sum q2, sum q3].
inline __m128i SumEach(const __m128i* q) {
  const __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(q[0], q[1]), _mm_unpackhi_epi32(q[0], q[1]));
  const __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(q[2], q[3]), _mm_unpackhi_epi32(q[2], q[3]));
  return _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
}

// Integers below 2^31 in magnitude: exact in a double.
inline V4 Widen(__m128i i) {
  I4 v;
  std::memcpy(&v, &i, sizeof v);
  return __builtin_convertvector(v, V4);
}

// ToSummary of four raw summaries: copies and weight -1 without copies.
inline void ToSummaries(__m128i& copies, __m128i& weight) {
  const __m128i some = _mm_cmpgt_epi32(copies, _mm_setzero_si128());
  copies = _mm_or_si128(_mm_and_si128(copies, some), _mm_andnot_si128(some, _mm_set1_epi32(-1)));
  weight = _mm_or_si128(_mm_and_si128(weight, some), _mm_andnot_si128(some, _mm_set1_epi32(-1)));
}
#endif

// The quad of four permutations from the summed rows of their first samples
// (sums[i] the locus.width vectors of permutation i).
inline Quad QuadSums(const LinkedLocus& locus, const Lanes* const* sums) {
  const int width = locus.width;
  Quad out;
  alignas(16) std::int32_t sq[4];   // sum c1^2
  alignas(16) std::int32_t sct[4];  // sum c1 * ct
  alignas(16) std::int32_t n1[4];
  alignas(16) std::int32_t n2[4];
#if defined(__SSE2__)
  // Counts and the pair's counts are below 2^15, and sum c1^2 and
  // sum c1 * ct are at most copies^2 < 2^30: 16-bit products summed in
  // 32-bit lanes are exact.
  __m128i squares[4];
  __m128i products[4];
  for (int i = 0; i < 4; ++i) {
    squares[i] = _mm_setzero_si128();
    products[i] = _mm_setzero_si128();
    for (int w = 0; w < width; ++w) {
      const __m128i c = _mm_and_si128(reinterpret_cast<__m128i>(sums[i][w]), reinterpret_cast<__m128i>(locus.mask[w]));
      squares[i] = _mm_add_epi32(squares[i], _mm_madd_epi16(c, c));
      products[i] = _mm_add_epi32(products[i], _mm_madd_epi16(c, reinterpret_cast<__m128i>(locus.counts[w])));
    }
  }
  const __m128i sq4 = SumEach(squares);
  const __m128i sct4 = SumEach(products);
  // The last four lanes of each sum (copies, weight, heterozygotes,
  // positions) transposed into one vector of four permutations each.
  const __m128i t01 =
      _mm_unpackhi_epi64(reinterpret_cast<__m128i>(sums[0][width - 1]), reinterpret_cast<__m128i>(sums[1][width - 1]));
  const __m128i t23 =
      _mm_unpackhi_epi64(reinterpret_cast<__m128i>(sums[2][width - 1]), reinterpret_cast<__m128i>(sums[3][width - 1]));
  const __m128i x = _mm_unpacklo_epi16(t01, t23);
  const __m128i y = _mm_unpackhi_epi16(t01, t23);
  const __m128i cw = _mm_unpacklo_epi16(x, y);  // copies of 0 ... 3, weights of 0 ... 3
  const __m128i hp = _mm_unpackhi_epi16(x, y);  // heterozygotes, positions
  const __m128i zero = _mm_setzero_si128();
  __m128i copies1 = _mm_unpacklo_epi16(cw, zero);
  __m128i weight1 = _mm_unpackhi_epi16(cw, zero);
  const __m128i hetero1 = _mm_unpacklo_epi16(hp, zero);
  const __m128i positions1 = _mm_unpackhi_epi16(hp, zero);
  __m128i copies2 = _mm_sub_epi32(_mm_set1_epi32(locus.total.copies), copies1);
  __m128i weight2 = _mm_sub_epi32(_mm_set1_epi32(locus.total.weight), weight1);
  const __m128i hetero2 = _mm_sub_epi32(_mm_set1_epi32(locus.total.hetero), hetero1);
  const __m128i positions2 = _mm_sub_epi32(_mm_set1_epi32(locus.total.positions), positions1);
  ToSummaries(copies1, weight1);
  ToSummaries(copies2, weight2);
  // sum c2^2 = sum ct^2 - 2 sum c1 ct + sum c1^2, below 2^30; the steps wrap
  // in 32 bits and end exact.
  const __m128i sq2 = _mm_add_epi32(
      _mm_sub_epi32(_mm_set1_epi32(static_cast<std::int32_t>(locus.sumCt2)), _mm_add_epi32(sct4, sct4)), sq4);
  out.copies1 = Widen(copies1);
  out.weight1 = Widen(weight1);
  out.hetero1 = Widen(hetero1);
  out.positions1 = Widen(positions1);
  out.copies2 = Widen(copies2);
  out.weight2 = Widen(weight2);
  out.hetero2 = Widen(hetero2);
  out.positions2 = Widen(positions2);
  out.squares1 = Widen(sq4);
  out.squares2 = Widen(sq2);
  _mm_store_si128(reinterpret_cast<__m128i*>(sq), sq4);
  _mm_store_si128(reinterpret_cast<__m128i*>(sct), sct4);
  _mm_store_si128(reinterpret_cast<__m128i*>(n1), copies1);
  _mm_store_si128(reinterpret_cast<__m128i*>(n2), copies2);
#else
  double c1[4], w1[4], h1[4], p1[4], c2[4], w2[4], h2[4], p2[4], q1[4], q2[4];
  for (int i = 0; i < 4; ++i) {
    const Lanes* sum = sums[i];
    std::int64_t a2 = 0;
    std::int64_t ac = 0;
    for (int a = 0; a < locus.alleles; ++a) {
      const std::int64_t c = sum[a / kLanes][a % kLanes];
      a2 += c * c;
      ac += c * static_cast<std::int64_t>(locus.counts[a / kLanes][a % kLanes]);
    }
    const Lanes& tail = sum[width - 1];
    RawSummary r1;
    r1.copies = tail[4];
    r1.weight = tail[5];
    r1.hetero = tail[6];
    r1.positions = tail[7];
    const qvl::fst::SampleSummary s1 = ToSummary(r1);
    const qvl::fst::SampleSummary s2 = ToSummary(locus.total - r1);
    sq[i] = static_cast<std::int32_t>(a2);
    sct[i] = static_cast<std::int32_t>(ac);
    n1[i] = s1.copies;
    n2[i] = s2.copies;
    c1[i] = s1.copies;
    w1[i] = s1.weight;
    h1[i] = s1.hetero;
    p1[i] = s1.positions;
    c2[i] = s2.copies;
    w2[i] = s2.weight;
    h2[i] = s2.hetero;
    p2[i] = s2.positions;
    q1[i] = static_cast<double>(a2);
    q2[i] = static_cast<double>(locus.sumCt2 - 2 * ac + a2);
  }
  out.copies1 = Load(c1);
  out.weight1 = Load(w1);
  out.hetero1 = Load(h1);
  out.positions1 = Load(p1);
  out.copies2 = Load(c2);
  out.weight2 = Load(w2);
  out.hetero2 = Load(h2);
  out.positions2 = Load(p2);
  out.squares1 = Load(q1);
  out.squares2 = Load(q2);
#endif
  // The sums of the kernel in exact 64-bit integers: sum D^2 and
  // sum ct (T - ct) in closed form.
  double d2[4];
  double nr[4];
  for (int i = 0; i < 4; ++i) {
    const std::int64_t N1 = n1[i];
    const std::int64_t N2 = n2[i];
    const std::int64_t T = N1 + N2;
    const std::int64_t sumD2 = T * T * sq[i] - 2 * T * N1 * sct[i] + N1 * N1 * locus.sumCt2;
    const std::int64_t sumP = T * T - locus.sumCt2;
    d2[i] = static_cast<double>(sumD2);
    nr[i] = static_cast<double>(sumP * N1 * N2 - sumD2);
  }
  out.sumD2 = V4{d2[0], d2[1], d2[2], d2[3]};
  out.numR = V4{nr[0], nr[1], nr[2], nr[3]};
  return out;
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
inline void AddComponents(const Quad& g, qvl::fst::HetChoice choice, double* sumA, double* sumB, double* sumC) {
  using qvl::fst::HetChoice;
  const V4 zero = Splat(0.0);
  const V4 one = Splat(1.0);
  const V4 two = Splat(2.0);
  const V4 half = Splat(0.5);
  const V4 c1 = g.copies1;
  const V4 c2 = g.copies2;
  const V4 w1 = g.weight1;
  const V4 w2 = g.weight2;
  V4 h1;
  V4 h2;
  if (choice == HetChoice::Observed) {
    h1 = HetObserved4(c1, w1, g.hetero1, g.positions1);
    h2 = HetObserved4(c2, w2, g.hetero2, g.positions2);
  } else {
    h1 = HetExpected4(c1, w1, g.squares1);
    h2 = HetExpected4(c2, w2, g.squares2);
    if (choice == HetChoice::Auto) {
      // Expected for both samples where either holds a haploid-flagged copy.
      const M4 expected = ((c1 > zero) & (w1 < two * c1)) | ((c2 > zero) & (w2 < two * c2));
      h1 = Select(expected, h1, HetObserved4(c1, w1, g.hetero1, g.positions1));
      h2 = Select(expected, h2, HetObserved4(c2, w2, g.hetero2, g.positions2));
    }
  }
  const V4 n1 = c1 * half;
  const V4 n2 = c2 * half;
  const V4 gg = n1 + n2;
  const V4 nc = two * n1 * n2 / gg;
  const M4 defined =
      (n1 > zero) & (n2 > zero) & (gg > two) & (h1 >= zero) & (h2 >= zero) & ((c1 > zero) | (c2 > zero)) & (nc > zero);
  // double(N1 N2) double(T^2): both products are exact in doubles.
  const V4 tt = c1 + c2;
  const V4 k = (c1 * c2) * (tt * tt);
  const V4 sumS2 = two * g.sumD2 / k;
  const V4 sumR = g.numR / k;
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
  Lanes fixed[4][W > 0 ? W : 1];
  Lanes* sums[4];
  for (int i = 0; i < 4; ++i)
    sums[i] = W > 0 ? fixed[i] : block.scratch + static_cast<std::size_t>(i) * static_cast<std::size_t>(locus.width);
  const int n = block.size;
  for (int r = 0; r < block.count; r += 4) {
    for (int lane = 0; lane < 4; ++lane) {
      const std::uint16_t* sample = block.samples + static_cast<std::size_t>(r + lane) * block.stride;
      Lanes* sum = sums[lane];
      if (W > 0)
        SumSample<(W > 0 ? W : 1)>(locus.rows, sample, n, sum);
      else
        SumSampleAny(locus.rows, locus.width, sample, n, sum);
      if (block.rest)
        for (int w = 0; w < locus.width; ++w) sum[w] = locus.all[w] - sum[w];
    }
    AddComponents(QuadSums(locus, sums), block.choice, block.sumA + r, block.sumB + r, block.sumC + r);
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
