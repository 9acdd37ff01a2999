// Pair sums of the individual distances.
#include "distance/indpairs.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvl {
namespace dist {

namespace {

// Class bits of a drawn locus.
constexpr std::int16_t kTyped = 1;
constexpr std::int16_t kHet = 2;      // two alleles (frequencies 1/2)
constexpr std::int16_t kTwo = 4;      // two copies: Ds applies
constexpr std::int16_t kHom = 8;      // homozygote: Jx' = 1 (a heterozygote has Jx' = 0)
constexpr std::int16_t kMeanOk = 16;

// Loci per chunk: 16-bit lane counters grow by at most 4 per step of eight
// loci, so they are emptied into 64-bit sums every kChunk steps.
constexpr int kChunk = 4096;

void Store(const SlotLayout& layout, PairTables& tables, int i, int j, const IndPairCounts& c) {
  const int* s = layout.slot;
  const double n = static_cast<double>(c.eligible);
  const double means = static_cast<double>(c.means);
  if (layout.enabled[kDps]) {
    tables.Sum(s[kDps], i, j) += static_cast<double>(c.S4) / 4;
    tables.Count(s[kDps], i, j) += n;
  }
  if (layout.enabled[kDfs]) {
    tables.Sum(s[kDfs], i, j) += static_cast<double>(c.A);
    tables.Count(s[kDfs], i, j) += static_cast<double>(c.U);
  }
  if (layout.enabled[kDad]) {
    tables.Sum(s[kDad], i, j) += static_cast<double>(c.dad2) / 2;
    tables.Count(s[kDad], i, j) += means;
  }
  if (layout.enabled[kDkf]) {
    tables.Sum(s[kDkf], i, j) += static_cast<double>(c.K4) / 4;
    tables.Count(s[kDkf], i, j) += n;
  }
  // For individuals D1 has no variance terms: it equals Dmu.
  for (int m : {kDmu, kD1}) {
    if (!layout.enabled[m]) continue;
    tables.Sum(s[m], i, j) += static_cast<double>(c.dmu4) / 4;
    tables.Count(s[m], i, j) += means;
  }
  if (layout.enabled[kDc]) {
    // Q of a single allele against a heterozygote sharing it is sqrt(1/2);
    // the chord sqrt(2 (1 - Q)) takes the values sqrt 2, 1, 0 and that of sqrt(1/2).
    const double root = std::sqrt(0.5);
    const double chordRoot = std::sqrt(2.0 * (1.0 - root));
    const double rootQ = static_cast<double>(c.rootQ);
    tables.Sum(s[kDc], i, j) +=
        std::sqrt(2.0) * static_cast<double>(c.chordZero) + static_cast<double>(c.chordHalf) + chordRoot * rootQ;
    tables.Count(s[kDc], i, j) += n;
    tables.Sum(s[kDa], i, j) += 0.5 * static_cast<double>(c.halfQ) + root * rootQ;
  }
  if (layout.enabled[kDs]) {
    tables.Sum(s[kDs], i, j) += static_cast<double>(c.dsK4) / 4;
    tables.Count(s[kDs], i, j) += static_cast<double>(c.ds);
    tables.Sum(s[kDs] + 1, i, j) += static_cast<double>(c.jxa);
    tables.Count(s[kDs] + 1, i, j) += static_cast<double>(c.jxb);
  }
}

// Counts of one pair over `count` drawn loci (a multiple of 8) from the
// columns of the two individuals, one locus at a time.
void CountScalar(const std::int16_t* a, const std::int16_t* b, int count, int padded, IndPairCounts& c) {
  const std::int16_t *a0 = a, *a1 = a + padded, *af = a + 2 * padded, *am = a + 3 * padded;
  const std::int16_t *b0 = b, *b1 = b + padded, *bf = b + 2 * padded, *bm = b + 3 * padded;
  for (int d = 0; d < count; ++d) {
    const int fa = af[d], fb = bf[d];
    if ((fa & kMeanOk) && (fb & kMeanOk)) {
      const std::int64_t diff = static_cast<std::int64_t>(am[d]) - bm[d];
      ++c.means;
      c.dad2 += diff < 0 ? -diff : diff;
      c.dmu4 += diff * diff;
    }
    if (!((fa & kTyped) && (fb & kTyped))) continue;
    const int raw = (a0[d] == b0[d]) + (a0[d] == b1[d]) + (a1[d] == b0[d]) + (a1[d] == b1[d]);
    const bool hetA = (fa & kHet) != 0, hetB = (fb & kHet) != 0;
    const bool hh = hetA && hetB, ss = !hetA && !hetB;
    const int A = hh ? raw : (raw > 0 ? 1 : 0);
    const int K4 = hh ? A : ss ? 4 * A : 2 * A;
    ++c.eligible;
    c.A += A;
    c.U += (hetA ? 2 : 1) + (hetB ? 2 : 1) - A;
    c.S4 += ss ? 4 * A : 2 * A;
    c.K4 += K4;
    if (hh) {
      c.halfQ += A;
      c.chordHalf += A == 1;
    } else if (ss) {
      c.halfQ += 2 * A;
    } else {
      c.rootQ += A;
    }
    c.chordZero += A == 0;
    if ((fa & kTwo) && (fb & kTwo)) {
      ++c.ds;
      c.dsK4 += K4;
      c.jxa += (fa & kHom) != 0;
      c.jxb += (fb & kHom) != 0;
    }
  }
}

#if defined(__SSE2__)

std::int64_t Lanes16(__m128i v) {
  // Sum of eight unsigned 16-bit lanes (each below 2^15 here).
  const __m128i pairs = _mm_madd_epi16(v, _mm_set1_epi16(1));
  alignas(16) std::int32_t out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(out), pairs);
  return static_cast<std::int64_t>(out[0]) + out[1] + out[2] + out[3];
}

std::int64_t Lanes32(__m128i v) {
  alignas(16) std::int32_t out[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
  return static_cast<std::int64_t>(out[0]) + out[1] + out[2] + out[3];
}

std::int64_t Lanes64(__m128i v) {
  alignas(16) std::int64_t out[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
  return out[0] + out[1];
}

__m128i Mask(__m128i flags, std::int16_t bit) {
  const __m128i b = _mm_set1_epi16(bit);
  return _mm_cmpeq_epi16(_mm_and_si128(flags, b), b);
}

// The same counts, eight loci per step.
void CountVector(const std::int16_t* a, const std::int16_t* b, int count, int padded, IndPairCounts& c) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i zero = _mm_setzero_si128();
  for (int from = 0; from < count; from += 8 * kChunk) {
    const int to = from + 8 * kChunk < count ? from + 8 * kChunk : count;
    // Shared alleles split by class pair: X heterozygote pairs, Y pairs of
    // single alleles, Z mixed pairs; A, 4S, 4K and Q follow from them.
    __m128i nE = zero, sX = zero, sY = zero, sZ = zero, sU = zero, nDs = zero, sDsK4 = zero, sJa = zero,
            sJb = zero, sC0 = zero, sC1 = zero, nMeans = zero;
    __m128i dad32 = zero, dmu64 = zero;
    for (int d = from; d < to; d += 8) {
      const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + d));
      const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + padded + d));
      const __m128i fa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * padded + d));
      const __m128i ma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 3 * padded + d));
      const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + d));
      const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + padded + d));
      const __m128i fb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * padded + d));
      const __m128i mb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 3 * padded + d));

      // Equal rows, 0..4 (each comparison gives -1).
      __m128i raw = _mm_add_epi16(_mm_cmpeq_epi16(a0, b0), _mm_cmpeq_epi16(a0, b1));
      raw = _mm_add_epi16(raw, _mm_cmpeq_epi16(a1, b0));
      raw = _mm_sub_epi16(zero, _mm_add_epi16(raw, _mm_cmpeq_epi16(a1, b1)));

      const __m128i n = _mm_and_si128(Mask(fa, kTyped), Mask(fb, kTyped));
      const __m128i hetA = Mask(fa, kHet), hetB = Mask(fb, kHet);
      const __m128i hh = _mm_and_si128(hetA, hetB);
      const __m128i ss = _mm_andnot_si128(_mm_or_si128(hetA, hetB), n);
      const __m128i mixed = _mm_andnot_si128(_mm_or_si128(hh, ss), n);
      // A single allele is stored twice: any equal comparison is one shared allele.
      const __m128i any = _mm_and_si128(_mm_cmpgt_epi16(raw, zero), one);
      const __m128i X = _mm_and_si128(hh, raw);
      const __m128i Y = _mm_and_si128(ss, any);
      const __m128i Z = _mm_and_si128(mixed, any);
      const __m128i A = _mm_or_si128(X, _mm_or_si128(Y, Z));

      nE = _mm_add_epi16(nE, _mm_and_si128(n, one));
      sX = _mm_add_epi16(sX, X);
      sY = _mm_add_epi16(sY, Y);
      sZ = _mm_add_epi16(sZ, Z);
      // U = alleles of both (1 or 2 each) minus the shared ones.
      const __m128i alleles = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(one, one), hetA), hetB);
      sU = _mm_add_epi16(sU, _mm_and_si128(n, _mm_sub_epi16(alleles, A)));
      sC0 = _mm_add_epi16(sC0, _mm_and_si128(_mm_and_si128(n, _mm_cmpeq_epi16(A, zero)), one));
      sC1 = _mm_add_epi16(sC1, _mm_and_si128(_mm_cmpeq_epi16(X, one), one));

      const __m128i ds = _mm_and_si128(Mask(fa, kTwo), Mask(fb, kTwo));
      nDs = _mm_add_epi16(nDs, _mm_and_si128(ds, one));
      // 4K: X + 4Y + 2Z.
      const __m128i Y2 = _mm_add_epi16(Y, Y);
      const __m128i K4 = _mm_add_epi16(X, _mm_add_epi16(_mm_add_epi16(Y2, Y2), _mm_add_epi16(Z, Z)));
      sDsK4 = _mm_add_epi16(sDsK4, _mm_and_si128(ds, K4));
      sJa = _mm_add_epi16(sJa, _mm_and_si128(_mm_and_si128(ds, Mask(fa, kHom)), one));
      sJb = _mm_add_epi16(sJb, _mm_and_si128(_mm_and_si128(ds, Mask(fb, kHom)), one));

      // Means: centred twice-means differ by at most 32767.
      const __m128i both = _mm_and_si128(Mask(fa, kMeanOk), Mask(fb, kMeanOk));
      nMeans = _mm_add_epi16(nMeans, _mm_and_si128(both, one));
      const __m128i diff = _mm_and_si128(both, _mm_sub_epi16(ma, mb));
      const __m128i sign = _mm_srai_epi16(diff, 15);
      const __m128i absDiff = _mm_sub_epi16(_mm_xor_si128(diff, sign), sign);
      dad32 = _mm_add_epi32(dad32, _mm_madd_epi16(absDiff, one));
      const __m128i squares = _mm_madd_epi16(diff, diff);  // non-negative, below 2^31
      dmu64 = _mm_add_epi64(dmu64, _mm_unpacklo_epi32(squares, zero));
      dmu64 = _mm_add_epi64(dmu64, _mm_unpackhi_epi32(squares, zero));
    }
    const std::int64_t x = Lanes16(sX), y = Lanes16(sY), z = Lanes16(sZ);
    c.eligible += Lanes16(nE);
    c.A += x + y + z;
    c.U += Lanes16(sU);
    c.S4 += 2 * (x + y + z) + 2 * y;
    c.K4 += x + 4 * y + 2 * z;
    c.ds += Lanes16(nDs);
    c.dsK4 += Lanes16(sDsK4);
    c.jxa += Lanes16(sJa);
    c.jxb += Lanes16(sJb);
    c.halfQ += x + 2 * y;
    c.rootQ += z;
    c.chordZero += Lanes16(sC0);
    c.chordHalf += Lanes16(sC1);
    c.means += Lanes16(nMeans);
    c.dad2 += Lanes32(dad32);
    c.dmu4 += Lanes64(dmu64);
  }
}

#endif

}  // namespace

bool IndProfiles::Build(const CounterTable& individuals, const CounterRow& pooled) {
  loci_ = static_cast<int>(pooled.size());
  profiles_.assign(individuals.size() * pooled.size(), IndProfile());
  for (const AllelCount& c : pooled)
    if (c.numAlleles > 32767) return false;
  std::int64_t lowest = 0, highest = 0;
  bool anyMean = false;
  for (std::size_t t = 0; t < individuals.size(); ++t) {
    const CounterRow& row = individuals[t];
    if (row.size() != pooled.size()) return false;
    for (int l = 0; l < loci_; ++l) {
      const AllelCount& c = row[static_cast<std::size_t>(l)];
      IndProfile& p = profiles_[t * pooled.size() + static_cast<std::size_t>(l)];
      if (c.numAlleles < 1) continue;
      if (c.numAlleles > 2 || c.numCopies > 2 || c.numCopies < c.numAlleles) return false;
      for (int r = 0; r < c.numAlleles; ++r) {
        const int row1 = pooled[static_cast<std::size_t>(l)].GetAllelNummer(c.alleles[static_cast<std::size_t>(r)].size);
        if (row1 == 0) return false;
        p.idx[r] = static_cast<std::int16_t>(row1 - 1);
      }
      if (c.numAlleles == 1) p.idx[1] = p.idx[0];
      p.cls = static_cast<std::uint8_t>(c.numAlleles == 2 ? 3 : c.numCopies == 2 ? 2 : 1);
      const double mean = SampleMean(c);
      if (mean > -1) {
        // Twice the mean of at most two sizes is a whole number.
        if (!(2 * mean < 1e9) || std::floor(2 * mean) != 2 * mean) return false;
        p.mean2 = static_cast<std::int32_t>(2 * mean);
        p.meanOk = 1;
        if (!anyMean || p.mean2 < lowest) lowest = p.mean2;
        if (!anyMean || p.mean2 > highest) highest = p.mean2;
        anyMean = true;
      }
    }
  }
  // Differences of centred twice-means must fit 16 bits.
  if (highest - lowest > 32767) return false;
  meanCentre_ = static_cast<std::int32_t>((lowest + highest) / 2);
  return true;
}

void DrawnProfiles::Gather(const IndProfiles& profiles, const std::vector<int>& draws) {
  const int count = static_cast<int>(draws.size());
  padded_ = (count + 7) / 8 * 8;
  const int n = profiles.individuals();
  data_.assign(static_cast<std::size_t>(n) * 4 * static_cast<std::size_t>(padded_), 0);
  for (int t = 0; t < n; ++t) {
    std::int16_t* block = data_.data() + static_cast<std::size_t>(t) * 4 * static_cast<std::size_t>(padded_);
    const IndProfile* row = profiles.Row(t);
    for (int d = 0; d < padded_; ++d) {
      if (d >= count) {
        block[d] = block[padded_ + d] = -1;
        continue;
      }
      const IndProfile& p = row[draws[static_cast<std::size_t>(d)]];
      block[d] = p.idx[0];
      block[padded_ + d] = p.idx[1];
      std::int16_t flags = 0;
      if (p.cls != 0) flags |= kTyped;
      if (p.cls == 3) flags |= kHet;
      if (p.cls >= 2) flags |= kTwo;
      if (p.cls == 2) flags |= kHom;
      if (p.meanOk) flags |= kMeanOk;
      block[2 * padded_ + d] = flags;
      block[3 * padded_ + d] = p.meanOk ? static_cast<std::int16_t>(p.mean2 - profiles.meanCentre()) : 0;
    }
  }
}

IndPairCounts DrawnProfiles::Count(int t, int u) const {
  IndPairCounts c;
#if defined(__SSE2__)
  CountVector(Block(t), Block(u), padded_, padded_, c);
#else
  CountScalar(Block(t), Block(u), padded_, padded_, c);
#endif
  return c;
}

IndPairCounts DrawnProfiles::CountOneByOne(int t, int u) const {
  IndPairCounts c;
  CountScalar(Block(t), Block(u), padded_, padded_, c);
  return c;
}

void AccumulateIndividualPairs(const SlotLayout& layout, PairTables& tables, const CounterTable& individuals,
                               const CounterRow& pooled, const std::vector<int>& draws,
                               const IndProfiles* profiles) {
  const int n = static_cast<int>(individuals.size());
  if (profiles != nullptr) {
    DrawnProfiles drawn;
    drawn.Gather(*profiles, draws);
    for (int t = 0; t + 1 < n; ++t)
      for (int u = t + 1; u < n; ++u) Store(layout, tables, t, u, drawn.Count(t, u));
    return;
  }
  for (int t = 0; t + 1 < n; ++t) {
    for (int u = t + 1; u < n; ++u) {
      for (const int l : draws) {
        const std::size_t li = static_cast<std::size_t>(l);
        const PairTerms terms = IndPairTerms(individuals[static_cast<std::size_t>(t)][li],
                                             individuals[static_cast<std::size_t>(u)][li], pooled[li]);
        Accumulate(layout, tables, t, u, terms);
      }
    }
  }
}

}  // namespace dist
}  // namespace qvl
