#include "fstat/pair_linked.h"

#include <algorithm>

#include "numeric/workers.h"

namespace pair_fast {

namespace {

constexpr std::uint64_t kField = 0xFFFFu;

// Packed summary of one individual from the codes of its two slots.
std::uint64_t PackIndividual(int x, int y) {
  const std::uint64_t copies = (x >= 0 ? 1u : 0u) + (y >= 0 ? 1u : 0u);
  const std::uint64_t weight = (x >= 0 ? 2u - (x & 1) : 0u) + (y >= 0 ? 2u - (y & 1) : 0u);
  const std::uint64_t hetero = (x >= 0 && y >= 0 && (x >> 1) != (y >> 1)) ? 1u : 0u;
  const std::uint64_t positions = (x >= 0 || y >= 0) ? 2u : 0u;
  return copies | weight << 16 | hetero << 32 | positions << 48;
}

RawSummary Unpack(std::uint64_t p) {
  RawSummary r;
  r.copies = static_cast<int>(p & kField);
  r.weight = static_cast<int>((p >> 16) & kField);
  r.hetero = static_cast<int>((p >> 32) & kField);
  r.positions = static_cast<int>(p >> 48);
  return r;
}

RawSummary Rest(const RawSummary& total, const RawSummary& part) {
  RawSummary r;
  r.copies = total.copies - part.copies;
  r.weight = total.weight - part.weight;
  r.hetero = total.hetero - part.hetero;
  r.positions = total.positions - part.positions;
  return r;
}

}  // namespace

bool LinkedPairTable::Fits(const PairFastEstimator& estimator, int popA, int popB) {
  const int n1 = estimator.SlotCount(popA);
  const int n2 = estimator.SlotCount(popB);
  return estimator.genotypes() && n1 > 0 && n2 > 0 && n1 % 2 == 0 && (n1 + n2) / 2 <= kMaxIndividuals;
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
  codes_.clear();
  packed_.clear();
  pairCount_.clear();
  local_.assign(static_cast<std::size_t>(estimator.MaxAlleles()), 0);
  for (int l = 0; l < loci_; ++l) {
    if (!estimator.BothTyped(l, popA, popB)) continue;
    LocusInfo info;
    info.row = codes_.size();
    info.base = pairCount_.size();
    int length = 0;
    const std::int32_t* u = estimator.PairAlleles(popA, popB, l, length);
    info.counters = length + 1;
    const int* pa = estimator.PopAlleles(l, popA);
    const int* pb = estimator.PopAlleles(l, popB);
    pairCount_.push_back(0);
    for (int i = 0; i < length; ++i) {
      const std::int64_t ct = static_cast<std::int64_t>(pa[u[i]]) + pb[u[i]];
      pairCount_.push_back(ct);
      info.sumCt2 += ct * ct;
      local_[static_cast<std::size_t>(u[i])] = i + 1;
    }
    const RawSummary& ra = estimator.PopSummary(l, popA);
    const RawSummary& rb = estimator.PopSummary(l, popB);
    info.total.copies = ra.copies + rb.copies;
    info.total.weight = ra.weight + rb.weight;
    info.total.hetero = ra.hetero + rb.hetero;
    info.total.positions = ra.positions + rb.positions;
    const int* rowA = estimator.Codes(l, popA);
    const int* rowB = estimator.Codes(l, popB);
    for (int m = 0; m < individuals_; ++m) {
      const int* row = m < firstSize_ ? rowA + 2 * m : rowB + 2 * (m - firstSize_);
      const int x = row[0];
      const int y = row[1];
      const std::uint32_t ox = x >= 0 ? static_cast<std::uint32_t>(local_[static_cast<std::size_t>(x >> 1)]) : 0u;
      const std::uint32_t oy = y >= 0 ? static_cast<std::uint32_t>(local_[static_cast<std::size_t>(y >> 1)]) : 0u;
      codes_.push_back(ox | oy << 16);
      packed_.push_back(PackIndividual(x, y));
    }
    typed_.push_back(info);
  }
  counts_.assign(pairCount_.size(), 0);
}

qvl::fst::PairResult LinkedPairTable::Evaluate(const std::uint16_t* sample) {
  using namespace qvl::fst;
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  const int n = firstSize_;
  for (const LocusInfo& info : typed_) {
    std::int32_t* cnt = counts_.data() + info.base;
    const std::int64_t* ct = pairCount_.data() + info.base;
    const std::uint32_t* code = codes_.data() + info.row;
    const std::uint64_t* packed = packed_.data() + info.row;
    std::uint64_t sum = 0;
    std::int64_t sq = 0;   // sum c1^2, the missing copies' counter included
    std::int64_t sct = 0;  // sum c1 * ct
    for (int i = 0; i < n; ++i) {
      const int m = sample[i];
      const std::uint32_t cw = code[m];
      sum += packed[m];
      const std::uint32_t a = cw & 0xFFFFu;
      const std::uint32_t b = cw >> 16;
      const std::int64_t ca = ++cnt[a];
      sq += 2 * ca - 1;
      sct += ct[a];
      const std::int64_t cb = ++cnt[b];
      sq += 2 * cb - 1;
      sct += ct[b];
    }
    // The missing copies' counter reached 2n - copies and added its square.
    const RawSummary r1 = Unpack(sum);
    const std::int64_t missing = 2 * static_cast<std::int64_t>(n) - r1.copies;
    sq -= missing * missing;
    std::fill(cnt, cnt + info.counters, 0);
    const SampleSummary s1 = ToSummary(r1);
    const SampleSummary s2 = ToSummary(Rest(info.total, r1));
    double h1;
    double h2;
    if (UseExpected(choice_, s1, s2)) {
      h1 = HetExpectedFromCounts(s1, sq);
      h2 = HetExpectedFromCounts(s2, info.sumCt2 - 2 * sct + sq);
    } else {
      h1 = HetObserved(s1);
      h2 = HetObserved(s2);
    }
    const LocusComponents lc = WcLocusFromSums(
        s1, s2, h1, h2, s1.copies > 0 || s2.copies > 0,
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
                                     int permutations, int threads, const std::function<void(int)>& progress,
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
  const std::size_t budget = std::size_t{8} << 20;  // entries per buffer
  int block = 64;
  if (perPermutation > 0) block = static_cast<int>(std::min<std::size_t>(64, std::max<std::size_t>(1, budget / perPermutation)));
  block = std::min(block, permutations);
  std::vector<std::uint16_t> draws[2];
  for (auto& d : draws) d.assign(perPermutation * static_cast<std::size_t>(block), 0);
  const int workers = threads > 0 ? threads : 1;
  std::vector<LinkedPairTable> tables(static_cast<std::size_t>(workers));
  qvl::WorkerPool pool(workers);

  auto count = [&](std::size_t pair, const qvl::fst::PairResult& v) {
    const double permuted[3] = {v.fst, v.fit, v.fis};
    const Pair& q = pairs[pair];
    for (int m = 0; m < 3; ++m)
      if (permuted[m] >= observed[m].Cell(q.a, q.b)) ++reached[pair][static_cast<std::size_t>(m)];
  };
  // Draws permutations first ... first + n - 1 into buffer `into`.
  auto drawBlock = [&](int first, int n, std::vector<std::uint16_t>& into) {
    for (int r = 0; r < n; ++r) {
      progress(first + r);
      std::uint16_t* out = into.data() + static_cast<std::size_t>(r) * perPermutation;
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Pair& q = pairs[i];
        const int n1 = estimator.SlotCount(q.a);
        const int n2 = estimator.SlotCount(q.b);
        MakeMix2(1, 1, 1, 0, n1, n2, q.a, q.b, state.selA, state.selB, state.pool);
        if (!q.fits) {
          count(i, estimator.Mixed(q.a, q.b, state.selA, state.selB, n1, n2, []() { return false; }));
          continue;
        }
        const int half = n1 / 2;
        std::uint16_t* sample = out + q.offset;
        for (int k = 0; k < half; ++k) {
          const std::size_t at = static_cast<std::size_t>(2 * k);
          const int slot = state.selA.slot[at];
          sample[k] = static_cast<std::uint16_t>((state.selA.pop[at] == q.a ? 0 : half) + slot / 2);
        }
      }
    }
  };

  int first = 0;
  int n = std::min(block, permutations);
  drawBlock(first, n, draws[0]);
  for (int buffer = 0; n > 0; buffer ^= 1) {
    const std::vector<std::uint16_t>& ready = draws[buffer];
    const int readyCount = n;
    pool.Start(static_cast<int>(fitting.size()), [&, readyCount](int task, int worker) {
      const std::size_t pair = static_cast<std::size_t>(fitting[static_cast<std::size_t>(task)]);
      LinkedPairTable& table = tables[static_cast<std::size_t>(worker)];
      table.Build(estimator, pairs[pair].a, pairs[pair].b);
      for (int r = 0; r < readyCount; ++r)
        count(pair, table.Evaluate(ready.data() + static_cast<std::size_t>(r) * perPermutation + pairs[pair].offset));
    });
    first += n;
    n = std::min(block, permutations - first);
    if (n > 0) drawBlock(first, n, draws[buffer ^ 1]);
    pool.Finish();
  }
}

}  // namespace pair_fast
