// Pair sums of the individual distances.
#include "distance/indpairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "distance/distancehelpers.h"
#include "distance/indpairs_kernel.h"
#include "numeric/workers.h"
#include "output/progress.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvl {
namespace dist {

namespace {

// Bands of rows per thread: enough that a thread held up by other work on
// the machine leaves no long tail.
constexpr int kBandsPerThread = 16;
// Bands on one thread too, for the progress line.
constexpr int kMinBands = 64;
// Later individuals met by all rows of a band before the next ones: their
// columns (about 5.5 KB each at 678 loci) stay in the core's own cache.
constexpr int kIndividualsPerChunk = 32;

// Sets the sums of pair (i, j) from its counts: each pair is stored once
// per replicate, so the cells are set rather than added to.
void Store(const SlotLayout& layout, PairTables& tables, int i, int j, const IndPairCounts& c) {
  const int* s = layout.slot;
  const double n = static_cast<double>(c.eligible);
  const double means = static_cast<double>(c.means);
  if (layout.enabled[kDps]) {
    tables.Sum(s[kDps], i, j) = static_cast<double>(c.S4) / 4;
    tables.Count(s[kDps], i, j) = n;
  }
  if (layout.enabled[kDfs]) {
    tables.Sum(s[kDfs], i, j) = static_cast<double>(c.A);
    tables.Count(s[kDfs], i, j) = static_cast<double>(c.U);
  }
  if (layout.enabled[kDad]) {
    tables.Sum(s[kDad], i, j) = static_cast<double>(c.dad2) / 2;
    tables.Count(s[kDad], i, j) = means;
  }
  if (layout.enabled[kDkf]) {
    tables.Sum(s[kDkf], i, j) = static_cast<double>(c.K4) / 4;
    tables.Count(s[kDkf], i, j) = n;
  }
  // For individuals D1 has no variance terms: it equals Dmu.
  for (int m : {kDmu, kD1}) {
    if (!layout.enabled[m]) continue;
    tables.Sum(s[m], i, j) = static_cast<double>(c.dmu4) / 4;
    tables.Count(s[m], i, j) = means;
  }
  if (layout.enabled[kDc]) {
    // Q of a single allele against a heterozygote sharing it is sqrt(1/2);
    // the chord sqrt(2 (1 - Q)) takes the values sqrt 2, 1, 0 and that of sqrt(1/2).
    const double root = std::sqrt(0.5);
    const double chordRoot = std::sqrt(2.0 * (1.0 - root));
    const double rootQ = static_cast<double>(c.rootQ);
    tables.Sum(s[kDc], i, j) =
        std::sqrt(2.0) * static_cast<double>(c.chordZero) + static_cast<double>(c.chordHalf) + chordRoot * rootQ;
    tables.Count(s[kDc], i, j) = n;
    tables.Sum(s[kDa], i, j) = 0.5 * static_cast<double>(c.halfQ) + root * rootQ;
  }
  if (layout.enabled[kDs]) {
    tables.Sum(s[kDs], i, j) = static_cast<double>(c.dsK4) / 4;
    tables.Count(s[kDs], i, j) = static_cast<double>(c.ds);
    tables.Sum(s[kDs] + 1, i, j) = static_cast<double>(c.jxa);
    tables.Count(s[kDs] + 1, i, j) = static_cast<double>(c.jxb);
  }
}

// Counts of one pair over `count` drawn loci (a multiple of 8) from the
// columns of the two individuals, one locus at a time.
void CountScalar(const std::int16_t* a, const std::int16_t* b, int count, int padded, IndPairCounts& c) {
  // An individual's block is four columns of `padded` values in a row: first allele index, second
  // allele index, flags, centred doubled mean. Gather writes this order, so both must change
  // together.
  const std::int16_t *a0 = a, *a1 = a + padded, *af = a + 2 * padded, *am = a + 3 * padded;
  const std::int16_t *b0 = b, *b1 = b + padded, *bf = b + 2 * padded, *bm = b + 3 * padded;
  for (int d = 0; d < count; ++d) {
    const int fa = af[d], fb = bf[d];
    // Loci with a mean are tested apart from typed loci and have their own count, the divisor for
    // Dad, Dmu and D1.
    if ((fa & kMeanOk) && (fb & kMeanOk)) {
      // The common centre cancels in the difference. The 64-bit type leaves room for the sum of
      // squares, as one square can already reach 32767 * 32767.
      const std::int64_t diff = static_cast<std::int64_t>(am[d]) - bm[d];
      ++c.means;
      c.dad2 += diff < 0 ? -diff : diff;
      c.dmu4 += diff * diff;
    }
    if (!((fa & kTyped) && (fb & kTyped))) continue;
    // Two heterozygotes give the number of shared alleles, 0 to 2. Any other genotype stores its
    // one allele twice, so a match is counted 2 or 4 times and is cut down to 1 below.
    const int raw = (a0[d] == b0[d]) + (a0[d] == b1[d]) + (a1[d] == b0[d]) + (a1[d] == b1[d]);
    const bool hetA = (fa & kHet) != 0, hetB = (fb & kHet) != 0;
    const bool hh = hetA && hetB, ss = !hetA && !hetB;
    const int A = hh ? raw : (raw > 0 ? 1 : 0);
    // K4 is four times the chance that one allele drawn from each individual matches. For 100/104
    // against 100/100, raw is 2, A is 1 and K4 is 2, which is one half; U becomes 2 + 1 - 1 = 2.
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
    // The Ds terms need two gene copies in both individuals, so a genotype with a single copy is
    // left out of all four counts.
    if ((fa & kTwo) && (fb & kTwo)) {
      ++c.ds;
      c.dsK4 += K4;
      c.jxa += (fa & kHom) != 0;
      c.jxb += (fb & kHom) != 0;
    }
  }
}

#if defined(__SSE2__)

// 128-bit integer vectors: eight loci per step.
struct Sse2 {
  using V = __m128i;
  static constexpr int kLanes = 8;
  // The unaligned load is needed because the columns start wherever the vector's storage and the
  // padding put them.
  static V Load(const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static V Zero() { return _mm_setzero_si128(); }
  static V Set16(std::int16_t v) { return _mm_set1_epi16(v); }
  static V Add16(V x, V y) { return _mm_add_epi16(x, y); }
  static V Sub16(V x, V y) { return _mm_sub_epi16(x, y); }
  static V And(V x, V y) { return _mm_and_si128(x, y); }
  // The order of the arguments matters: the result is (not x) and y.
  static V AndNot(V x, V y) { return _mm_andnot_si128(x, y); }
  static V Or(V x, V y) { return _mm_or_si128(x, y); }
  static V Xor(V x, V y) { return _mm_xor_si128(x, y); }
  static V Eq16(V x, V y) { return _mm_cmpeq_epi16(x, y); }
  static V Gt16(V x, V y) { return _mm_cmpgt_epi16(x, y); }
  static V Sign16(V x) { return _mm_srai_epi16(x, 15); }
  // Multiplies 16-bit lanes and adds neighbouring products, which leaves four 32-bit sums.
  static V Madd16(V x, V y) { return _mm_madd_epi16(x, y); }
  static V Add32(V x, V y) { return _mm_add_epi32(x, y); }
  static V Add64(V x, V y) { return _mm_add_epi64(x, y); }
  static V Low32(V x, V y) { return _mm_unpacklo_epi32(x, y); }
  static V High32(V x, V y) { return _mm_unpackhi_epi32(x, y); }
  static std::int64_t Sum32(V v) {
    alignas(16) std::int32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
    // Widening the first lane makes the whole addition 64-bit, so the total of four large lanes
    // cannot overflow.
    return static_cast<std::int64_t>(out[0]) + out[1] + out[2] + out[3];
  }
  static std::int64_t Sum64(V v) {
    alignas(16) std::int64_t out[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
    return out[0] + out[1];
  }
};

#endif

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
// The AVX2 form of the kernel (distance/indpairs_avx2.cpp).
void CountAvx2(const std::int16_t* a, const std::int16_t* b, int count, int padded, IndPairCounts& c);
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Whether the processor runs the AVX2 form, asked once.
bool HasAvx2() {
  // The query runs while static objects are initialised, so the processor data is set up
  // explicitly first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool kHasAvx2 = HasAvx2();
#endif

// Counts of one pair with the widest vectors the processor has.
void CountVector(const std::int16_t* a, const std::int16_t* b, int count, int padded, IndPairCounts& c) {
#if defined(__x86_64__) || defined(__i386__)
  if (kHasAvx2) {
    CountAvx2(a, b, count, padded, c);
    return;
  }
#endif
#if defined(__SSE2__)
  CountPairKernel<Sse2>(a, b, count, padded, c);
#else
  CountScalar(a, b, count, padded, c);
#endif
}

}  // namespace

bool IndProfiles::Build(const CounterTable& individuals, const CounterRow& pooled) {
  Release();
  for (const AllelCount& c : pooled)
    if (c.numAlleles > 32767) return false;
  for (const CounterRow& row : individuals)
    if (row.size() != pooled.size()) return false;
  const int loci = static_cast<int>(pooled.size());
  // First the range of the twice-means (their centre is subtracted), then
  // the columns; a counter that fits no profile leaves them empty.
  std::int64_t lowest = 0, highest = 0;
  bool anyMean = false;
  for (const CounterRow& row : individuals)
    for (const AllelCount& c : row) {
      const double mean = c.numAlleles >= 1 ? SampleMean(c) : -1;
      // Twice the mean of at most two sizes is a whole number.
      if (!(mean > -1) || !(2 * mean < 1e9) || std::floor(2 * mean) != 2 * mean) continue;
      const std::int64_t mean2 = static_cast<std::int64_t>(2 * mean);
      if (!anyMean || mean2 < lowest) lowest = mean2;
      if (!anyMean || mean2 > highest) highest = mean2;
      anyMean = true;
    }
  // Differences of centred twice-means must fit 16 bits.
  if (highest - lowest > 32767) return false;
  const std::int64_t centre = (lowest + highest) / 2;

  loci_ = loci;
  padded_ = (loci + kPadding - 1) / kPadding * kPadding;
  individuals_ = static_cast<int>(individuals.size());
  const std::size_t column = static_cast<std::size_t>(padded_);
  data_.assign(BytesFor(individuals_, loci_) / sizeof(std::int16_t), 0);
  for (std::size_t t = 0; t < individuals.size(); ++t) {
    const CounterRow& row = individuals[t];
    std::int16_t* block = data_.data() + t * 4 * column;
    std::fill(block, block + 2 * column, static_cast<std::int16_t>(-1));
    for (std::size_t d = 0; d < row.size(); ++d) {
      const AllelCount& c = row[d];
      if (c.numAlleles < 1) continue;
      if (c.numAlleles > 2 || c.numCopies > 2 || c.numCopies < c.numAlleles) {
        Release();
        return false;
      }
      for (int r = 0; r < c.numAlleles; ++r) {
        const int found = pooled[d].GetAllelNummer(c.alleles[static_cast<std::size_t>(r)].size);
        if (found == 0) {
          Release();
          return false;
        }
        block[static_cast<std::size_t>(r) * column + d] = static_cast<std::int16_t>(found - 1);
      }
      if (c.numAlleles == 1) block[column + d] = block[d];
      std::int16_t flags = kTyped;
      if (c.numAlleles == 2) flags |= kHet | kTwo;
      if (c.numAlleles == 1 && c.numCopies == 2) flags |= kTwo | kHom;
      const double mean = SampleMean(c);
      if (mean > -1) {
        if (!(2 * mean < 1e9) || std::floor(2 * mean) != 2 * mean) {
          Release();
          return false;
        }
        flags |= kMeanOk;
        block[3 * column + d] = static_cast<std::int16_t>(static_cast<std::int64_t>(2 * mean) - centre);
      }
      block[2 * column + d] = flags;
    }
  }
  return true;
}

void IndProfiles::Release() {
  std::vector<std::int16_t>().swap(data_);
  loci_ = padded_ = individuals_ = 0;
}

std::size_t IndProfiles::BytesFor(int individuals, int loci) { return DrawnProfiles::BytesFor(individuals, loci); }

std::size_t DrawnProfiles::BytesFor(int individuals, int draws) {
  const std::size_t padded = static_cast<std::size_t>((draws + kPadding - 1) / kPadding * kPadding);
  return static_cast<std::size_t>(individuals) * 4 * padded * sizeof(std::int16_t);
}

bool DrawnProfiles::AllInOrder(const std::vector<int>& draws, int loci) {
  if (static_cast<int>(draws.size()) != loci) return false;
  for (int d = 0; d < loci; ++d)
    if (draws[static_cast<std::size_t>(d)] != d) return false;
  return true;
}

void DrawnProfiles::Gather(const IndProfiles& profiles, const std::vector<int>& draws, WorkerPool* team) {
  if (AllInOrder(draws, profiles.loci())) {
    std::vector<std::int16_t>().swap(data_);
    base_ = profiles.Block(0);
    padded_ = profiles.padded();
    return;
  }
  const int count = static_cast<int>(draws.size());
  padded_ = (count + kPadding - 1) / kPadding * kPadding;
  const int n = profiles.individuals();
  const std::size_t column = static_cast<std::size_t>(padded_);
  const std::size_t from = static_cast<std::size_t>(profiles.padded());
  data_.assign(BytesFor(n, count) / sizeof(std::int16_t), 0);
  auto gather = [&](int t) {
    std::int16_t* block = data_.data() + static_cast<std::size_t>(t) * 4 * column;
    const std::int16_t* source = profiles.Block(t);
    for (std::size_t k = 0; k < 4; ++k) {
      std::int16_t* to = block + k * column;
      const std::int16_t* of = source + k * from;
      for (int d = 0; d < count; ++d) to[d] = of[draws[static_cast<std::size_t>(d)]];
      // The padding: no rows (class bits and means stay 0).
      if (k < 2) std::fill(to + count, to + padded_, static_cast<std::int16_t>(-1));
    }
  };
  // Individuals in groups, each written by one task.
  const int groups = team != nullptr ? std::min(n, kBandsPerThread * team->threads()) : 1;
  if (groups < 2 || team->threads() < 2) {
    for (int t = 0; t < n; ++t) gather(t);
  } else {
    team->Start(groups, [&](int g, int) {
      for (int t = static_cast<int>(static_cast<long>(n) * g / groups);
           t < static_cast<int>(static_cast<long>(n) * (g + 1) / groups); ++t)
        gather(t);
    });
    team->Finish();
  }
  base_ = data_.data();
}

IndPairCounts DrawnProfiles::Count(int t, int u) const {
  IndPairCounts c;
  CountVector(Block(t), Block(u), padded_, padded_, c);
  return c;
}

// Lets a caller choose the kernel by its lanes, so that their counts can be compared. It returns
// false with zeroed counts when the build or the processor lacks that width.
bool DrawnProfiles::CountWith(int lanes, int t, int u, IndPairCounts& counts) const {
  counts = IndPairCounts();
  if (lanes == 1) {
    CountScalar(Block(t), Block(u), padded_, padded_, counts);
    return true;
  }
#if defined(__SSE2__)
  if (lanes == 8) {
    CountPairKernel<Sse2>(Block(t), Block(u), padded_, padded_, counts);
    return true;
  }
#endif
#if defined(__x86_64__) || defined(__i386__)
  if (lanes == 16 && __builtin_cpu_supports("avx2")) {
    CountAvx2(Block(t), Block(u), padded_, padded_, counts);
    return true;
  }
#endif
  return false;
}

double IndividualColumnBytes(int individuals, int loci, int draws, bool bootstrap) {
  double bytes = static_cast<double>(IndProfiles::BytesFor(individuals, loci));
  if (bootstrap) bytes += static_cast<double>(DrawnProfiles::BytesFor(individuals, draws));
  return bytes;
}

void AccumulateIndividualPairs(const SlotLayout& layout, PairTables& tables, const CounterTable& individuals,
                               const CounterRow& pooled, const std::vector<int>& draws, const IndProfiles* profiles,
                               WorkerPool* team, ProgressLine* progress, long pairsBefore) {
  const int n = tables.size();
  DrawnProfiles drawn;
  if (profiles != nullptr) drawn.Gather(*profiles, draws, team);
  // Pairs done, told to the progress line after each band.
  std::mutex progressMutex;
  long done = 0;
  // Pair (t, u): its sums in the order of the draws.
  auto pair = [&](int t, int u) {
    if (profiles != nullptr) {
      Store(layout, tables, t, u, drawn.Count(t, u));
      return;
    }
    for (int slot = 0; slot < layout.slots; ++slot) tables.Sum(slot, t, u) = tables.Count(slot, t, u) = 0.0;
    const CounterRow& a = individuals[static_cast<std::size_t>(t)];
    const CounterRow& b = individuals[static_cast<std::size_t>(u)];
    for (const int l : draws) {
      const std::size_t li = static_cast<std::size_t>(l);
      Accumulate(layout, tables, t, u, IndPairTerms(a[li], b[li], pooled[li]));
    }
  };
  // The pairs of rows first ... last - 1 with every later individual, the
  // later ones taken a few at a time, so that they stay in the cache while
  // every row of the band meets them.
  auto band = [&](int first, int last) {
    for (int from = first + 1; from < n; from += kIndividualsPerChunk) {
      const int to = std::min(from + kIndividualsPerChunk, n);
      for (int t = first; t < last; ++t)
        for (int u = std::max(t + 1, from); u < to; ++u) pair(t, u);
    }
    if (progress == nullptr) return;
    const std::lock_guard<std::mutex> lock(progressMutex);
    for (int t = first; t < last; ++t) done += n - 1 - t;
    progress->Update(pairsBefore + done);
  };
  const int threads = team != nullptr ? team->threads() : 1;
  const std::vector<int> bands = PairRowBands(n, std::max(kMinBands, kBandsPerThread * threads));
  const int bandCount = static_cast<int>(bands.size()) - 1;
  auto task = [&](int k, int) { band(bands[static_cast<std::size_t>(k)], bands[static_cast<std::size_t>(k) + 1]); };
  if (threads < 2) {
    for (int k = 0; k < bandCount; ++k) task(k, 0);
    return;
  }
  team->Start(bandCount, task);
  team->Finish();
}

}  // namespace dist
}  // namespace qvl
