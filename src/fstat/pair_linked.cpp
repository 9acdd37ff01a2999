#include "fstat/pair_linked.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numeric/randsci.h"
#include "numeric/workers.h"

namespace pair_fast {

namespace {

// The draws of MakeMix2 for whole individuals of two populations of n1 (even)
// and n2 slots, without jackknifing, in two steps. Each draw picks position r
// of the pool of pair-individuals left; the first n1 / 2 picked form the first
// sample. FirstPicks draws the picks r of the first sample into `picks`; the
// later draws only place the rest in the second sample, which is the pair's
// total minus the first: they are drawn and not used. PicksToSample then
// replays the picks on the pool and writes the pair-individual numbers
// (below n1 / 2 the first population's individual m, else the second's
// m - n1 / 2), on whichever thread evaluates the pair.
void FirstPicks(int n1, int n2, qvl::RandomGenerator& random, std::uint16_t* picks) {
  const int individuals = (n1 + n2) / 2;
  const int taken = n1 / 2;
  int half = individuals;
  random.GenerateRaw(taken, [&](std::int32_t iy) {
    int r = static_cast<int>(qvl::RandomGenerator::ToUnit(iy) * static_cast<float>(half));
    if (r >= half) r = half - 1;
    *picks++ = static_cast<std::uint16_t>(r);
    --half;
  });
  // The rest of the individuals, and the lone last slot of an odd total.
  const int rest = individuals - taken + ((n1 + n2) % 2 != 0 ? 1 : 0);
  random.GenerateRaw(rest, [](std::int32_t) {});
}

void PicksToSample(int n1, int n2, const std::uint16_t* picks, PairPool& pool, std::uint16_t* sample) {
  pool.Fill((n1 + n2) / 2);
  for (int k = 0; k < n1 / 2; ++k) {
    const int m = pool.At(picks[k]);
    pool.Remove(m);
    sample[k] = static_cast<std::uint16_t>(m);
  }
}

}  // namespace

bool LinkedPairTable::Fits(const PairFastEstimator& estimator, int popA, int popB) {
  const int n1 = estimator.SlotCount(popA);
  const int n2 = estimator.SlotCount(popB);
  if (!estimator.genotypes() || n1 <= 0 || n2 <= 0 || n1 % 2 != 0 || (n1 + n2) / 2 > kMaxIndividuals) return false;
  double rows = 0.0;
  for (int l = 0; l < estimator.loci(); ++l) {
    if (!estimator.BothTyped(l, popA, popB)) continue;
    int length = 0;
    estimator.PairAlleles(popA, popB, l, length);
    rows += Width(length);
  }
  return rows * ((n1 + n2) / 2) * sizeof(Lanes) <= kMaxBytes;
}

void LinkedPairTable::Build(const PairFastEstimator& estimator, int popA, int popB) {
  choice_ = estimator.choice();
  undefined_ = estimator.undefined();
  loci_ = estimator.loci();
  const int n1 = estimator.SlotCount(popA);
  const int n2 = estimator.SlotCount(popB);
  firstSize_ = n1 / 2;
  individuals_ = (n1 + n2) / 2;
  typed_.clear();
  pairCount_.clear();
  countLanes_.clear();
  alleleMask_.clear();
  local_.assign(static_cast<std::size_t>(estimator.MaxAlleles()), 0);
  std::size_t rows = 0;
  int widest = 1;
  for (int l = 0; l < loci_; ++l) {
    if (!estimator.BothTyped(l, popA, popB)) continue;
    LocusInfo info;
    info.row = rows;
    info.base = pairCount_.size();
    info.lanes = countLanes_.size();
    int length = 0;
    const std::int32_t* u = estimator.PairAlleles(popA, popB, l, length);
    info.alleles = length;
    info.width = Width(length);
    widest = std::max(widest, info.width);
    rows += static_cast<std::size_t>(info.width) * static_cast<std::size_t>(individuals_);
    const int* pa = estimator.PopAlleles(l, popA);
    const int* pb = estimator.PopAlleles(l, popB);
    countLanes_.resize(countLanes_.size() + static_cast<std::size_t>(info.width), Lanes{});
    alleleMask_.resize(alleleMask_.size() + static_cast<std::size_t>(info.width), Lanes{});
    for (int i = 0; i < length; ++i) {
      const std::int64_t ct = static_cast<std::int64_t>(pa[u[i]]) + pb[u[i]];
      pairCount_.push_back(ct);
      info.sumCt2 += ct * ct;
      countLanes_[info.lanes + static_cast<std::size_t>(i / kLanes)][i % kLanes] = static_cast<std::uint16_t>(ct);
      alleleMask_[info.lanes + static_cast<std::size_t>(i / kLanes)][i % kLanes] = 0xFFFFu;
    }
    info.total = estimator.PopSummary(l, popA) + estimator.PopSummary(l, popB);
    typed_.push_back(info);
  }
  rows_.assign(rows, Lanes{});
  sum_.assign(static_cast<std::size_t>(widest), Lanes{});
  std::size_t t = 0;
  for (int l = 0; l < loci_; ++l) {
    if (!estimator.BothTyped(l, popA, popB)) continue;
    const LocusInfo& info = typed_[t++];
    int length = 0;
    const std::int32_t* u = estimator.PairAlleles(popA, popB, l, length);
    for (int i = 0; i < length; ++i) local_[static_cast<std::size_t>(u[i])] = i;
    const int* rowA = estimator.Codes(l, popA);
    const int* rowB = estimator.Codes(l, popB);
    const int last = info.width * kLanes - 4;  // lane of the copies
    for (int m = 0; m < individuals_; ++m) {
      const int* codes = m < firstSize_ ? rowA + 2 * m : rowB + 2 * (m - firstSize_);
      Lanes* row = rows_.data() + info.row + static_cast<std::size_t>(m) * static_cast<std::size_t>(info.width);
      // Vector elements are read and written by value: not every compiler
      // lets a reference bind to one.
      auto get = [row](int k) -> int { return row[k / kLanes][k % kLanes]; };
      auto set = [row](int k, int v) { row[k / kLanes][k % kLanes] = static_cast<std::uint16_t>(v); };
      const int x = codes[0];
      const int y = codes[1];
      for (const int code : {x, y}) {
        if (code < 0) continue;
        const int a = local_[static_cast<std::size_t>(code >> 1)];
        set(a, get(a) + 1);
        set(last, get(last) + 1);
        set(last + 1, get(last + 1) + 2 - (code & 1));
      }
      set(last + 2, (x >= 0 && y >= 0 && (x >> 1) != (y >> 1)) ? 1 : 0);
      set(last + 3, (x >= 0 || y >= 0) ? 2 : 0);
    }
  }
}

template <int W>
void LinkedPairTable::SumRows(const Lanes* rows, const std::uint16_t* sample, int n) {
  // Two chains of additions, so that they overlap.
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
  for (int w = 0; w < W; ++w) sum_[static_cast<std::size_t>(w)] = even[w] + odd[w];
}

qvl::fst::PairResult LinkedPairTable::Evaluate(const std::uint16_t* sample) {
  using namespace qvl::fst;
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  const int n = firstSize_;
  for (const LocusInfo& info : typed_) {
    const Lanes* rows = rows_.data() + info.row;
    const int width = info.width;
    Lanes* sum = sum_.data();
    switch (width) {
      case 1: SumRows<1>(rows, sample, n); break;
      case 2: SumRows<2>(rows, sample, n); break;
      case 3: SumRows<3>(rows, sample, n); break;
      default:
        for (int w = 0; w < width; ++w) sum[w] = Lanes{};
        for (int i = 0; i < n; ++i) {
          const Lanes* row = rows + static_cast<std::size_t>(sample[i]) * static_cast<std::size_t>(width);
          for (int w = 0; w < width; ++w) sum[w] += row[w];
        }
    }
    auto lane = [sum](int k) -> int { return sum[k / kLanes][k % kLanes]; };
    std::int64_t sq = 0;   // sum c1^2
    std::int64_t sct = 0;  // sum c1 * ct
#if defined(__SSE2__)
    // Counts and the pair's counts are below 2^15, and sum c1^2 and
    // sum c1 * ct are at most copies^2 < 2^30: 16-bit products summed in
    // 32-bit lanes are exact.
    {
      const Lanes* ctl = countLanes_.data() + info.lanes;
      const Lanes* mask = alleleMask_.data() + info.lanes;
      __m128i squares = _mm_setzero_si128();
      __m128i products = _mm_setzero_si128();
      for (int w = 0; w < width; ++w) {
        const __m128i c = _mm_and_si128(reinterpret_cast<__m128i>(sum[w]), reinterpret_cast<__m128i>(mask[w]));
        squares = _mm_add_epi32(squares, _mm_madd_epi16(c, c));
        products = _mm_add_epi32(products, _mm_madd_epi16(c, reinterpret_cast<__m128i>(ctl[w])));
      }
      alignas(16) std::int32_t q[4];
      alignas(16) std::int32_t p[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q), squares);
      _mm_store_si128(reinterpret_cast<__m128i*>(p), products);
      sq = static_cast<std::int64_t>(q[0]) + q[1] + q[2] + q[3];
      sct = static_cast<std::int64_t>(p[0]) + p[1] + p[2] + p[3];
    }
#else
    const std::int64_t* ct = pairCount_.data() + info.base;
    for (int a = 0; a < info.alleles; ++a) {
      const std::int64_t c = lane(a);
      sq += c * c;
      sct += c * ct[a];
    }
#endif
    const int last = width * kLanes - 4;
    RawSummary r1;
    r1.copies = lane(last);
    r1.weight = lane(last + 1);
    r1.hetero = lane(last + 2);
    r1.positions = lane(last + 3);
    const SampleSummary s1 = ToSummary(r1);
    const SampleSummary s2 = ToSummary(info.total - r1);
    double h1;
    double h2;
    if (UseExpected(choice_, s1, s2)) {
      h1 = HetExpectedFromCounts(s1, sq);
      h2 = HetExpectedFromCounts(s2, info.sumCt2 - 2 * sct + sq);
    } else {
      h1 = HetObserved(s1);
      h2 = HetObserved(s2);
    }
    const LocusComponents lc =
        WcLocusFromSums(s1, s2, h1, h2, s1.copies > 0 || s2.copies > 0,
                        [&](std::int64_t N1, std::int64_t, std::int64_t T, std::int64_t& sumD2, std::int64_t& sumP) {
                          sumD2 = T * T * sq - 2 * T * N1 * sct + N1 * N1 * info.sumCt2;
                          sumP = T * T - info.sumCt2;
                        });
    if (lc.defined) {
      sumA += lc.a;
      sumB += lc.b;
      sumC += lc.c;
    }
  }
  return PairFromSums(sumA, sumB, sumC, loci_, undefined_);
}

void CountLinkedGenotypePermutations(PairFastEstimator& estimator, PairMixState& state, const CMatrix* observed,
                                     int permutations, int threads, qvl::RandomGenerator& random,
                                     const std::function<void(int)>& progress,
                                     std::vector<std::array<std::int64_t, 3>>& reached) {
  struct Pair {
    int a;
    int b;
    bool fits;
    std::size_t offset;  // of its first sample within one permutation's draws
  };
  std::vector<Pair> pairs;
  std::vector<int> fitting;  // indices into pairs of the pairs the table holds
  std::size_t perPermutation = 0;
  const int pops = estimator.pops();
  for (int a = 0; a + 1 < pops; ++a)
    for (int b = a + 1; b < pops; ++b) {
      const bool fits = LinkedPairTable::Fits(estimator, a, b);
      pairs.push_back(Pair{a, b, fits, perPermutation});
      if (fits) {
        fitting.push_back(static_cast<int>(pairs.size() - 1));
        perPermutation += static_cast<std::size_t>(estimator.SlotCount(a) / 2);
      }
    }
  reached.assign(pairs.size(), {0, 0, 0});
  if (permutations <= 0) return;

  // Blocks of permutations: large enough that each pair's table is laid out
  // once for many permutations, small enough for two buffers of draws.
  const std::size_t budget = std::size_t{16} << 20;  // entries per buffer
  int block = 256;
  if (perPermutation > 0)
    block = static_cast<int>(std::min<std::size_t>(256, std::max<std::size_t>(1, budget / perPermutation)));
  block = std::min(block, permutations);
  std::vector<std::uint16_t> draws[2];
  for (auto& d : draws) d.assign(perPermutation * static_cast<std::size_t>(block), 0);
  const int workers = threads > 0 ? threads : 1;
  // What each worker evaluates with.
  struct Scratch {
    LinkedPairTable table;
    PairPool pool;
    std::vector<std::uint16_t> sample;
  };
  std::vector<Scratch> scratch(static_cast<std::size_t>(workers));
  qvl::WorkerPool team(workers);

  auto count = [&](std::size_t pair, const qvl::fst::PairResult& v) {
    const double permuted[3] = {v.fst, v.fit, v.fis};
    const Pair& q = pairs[pair];
    for (int m = 0; m < 3; ++m)
      if (permuted[m] >= observed[m].Cell(q.a, q.b)) ++reached[pair][static_cast<std::size_t>(m)];
  };
  // Draws permutations first ... first + n - 1 into buffer `into`: for each
  // pair that the table holds, the picks of its first sample.
  auto drawBlock = [&](int first, int n, std::vector<std::uint16_t>& into) {
    for (int r = 0; r < n; ++r) {
      progress(first + r);
      std::uint16_t* out = into.data() + static_cast<std::size_t>(r) * perPermutation;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& q = pairs[i];
        const int n1 = estimator.SlotCount(q.a);
        const int n2 = estimator.SlotCount(q.b);
        if (!q.fits) {
          MakeMix2(1, 1, 1, 0.0, n1, n2, q.a, q.b, state.selA, state.selB, state.pool, random);
          count(i, estimator.Mixed(q.a, q.b, state.selA, state.selB, n1, n2, []() { return false; }));
          continue;
        }
        FirstPicks(n1, n2, random, out + q.offset);
      }
    }
  };

  int first = 0;
  int n = std::min(block, permutations);
  drawBlock(first, n, draws[0]);
  for (int buffer = 0; n > 0; buffer ^= 1) {
    const std::vector<std::uint16_t>& ready = draws[buffer];
    const int readyCount = n;
    team.Start(static_cast<int>(fitting.size()), [&, readyCount](int task, int worker) {
      const std::size_t pair = static_cast<std::size_t>(fitting[static_cast<std::size_t>(task)]);
      const Pair& q = pairs[pair];
      const int n1 = estimator.SlotCount(q.a);
      const int n2 = estimator.SlotCount(q.b);
      Scratch& own = scratch[static_cast<std::size_t>(worker)];
      own.table.Build(estimator, q.a, q.b);
      own.sample.resize(static_cast<std::size_t>(n1 / 2));
      for (int r = 0; r < readyCount; ++r) {
        PicksToSample(n1, n2, ready.data() + static_cast<std::size_t>(r) * perPermutation + q.offset, own.pool,
                      own.sample.data());
        count(pair, own.table.Evaluate(own.sample.data()));
      }
    });
    first += n;
    n = std::min(block, permutations - first);
    if (n > 0) drawBlock(first, n, draws[buffer ^ 1]);
    team.Finish();
  }
}

}  // namespace pair_fast
