#include "fstat/fst_ci.h"

#include <algorithm>
#include <cmath>

#include "fstat/global_sums.h"
#include "numeric/workers.h"

// The replicate sums are built twice, for AVX2 and for any processor, and
// the loader picks one (an ifunc). ThreadSanitizer cannot run the loader's
// picker, which it instruments before its own start: there the sums are
// built once.
#if defined(__SANITIZE_THREAD__)
#define QVL_AVX2_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QVL_AVX2_CLONES
#endif
#endif
#ifndef QVL_AVX2_CLONES
#define QVL_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif

namespace qvl {
namespace fst {

LocusComponentTable::LocusComponentTable(int items, int loci)
    : items_(items > 0 ? items : 0),
      loci_(loci > 0 ? loci : 0),
      cells_(static_cast<std::size_t>(items_) * static_cast<std::size_t>(loci_)) {}

PairResult SumComponents(const LocusComponents* row, const std::int32_t* loci, int count, double undefined) {
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  for (int k = 0; k < count; ++k) {
    const LocusComponents& lc = row[loci[k]];
    if (!lc.defined) continue;
    sumA += lc.a;
    sumB += lc.b;
    sumC += lc.c;
  }
  return PairFromSums(sumA, sumB, sumC, count, undefined);
}

ComponentSource PairComponents(const pair_fast::PairFastEstimator& estimator, int threads) {
  const int pops = estimator.pops();
  auto firstOf = std::make_shared<std::vector<int>>();
  auto secondOf = std::make_shared<std::vector<int>>();
  for (int a = 0; a + 1 < pops; ++a)
    for (int b = a + 1; b < pops; ++b) {
      firstOf->push_back(a);
      secondOf->push_back(b);
    }
  const int workers = threads > 0 ? threads : 1;
  auto alleles = std::make_shared<std::vector<std::vector<std::int32_t>>>(
      static_cast<std::size_t>(workers), std::vector<std::int32_t>(estimator.MaxAlleles() + 1u));
  return [&estimator, firstOf, secondOf, alleles](int k, int worker, LocusComponents* out) {
    estimator.OwnComponents((*firstOf)[static_cast<std::size_t>(k)], (*secondOf)[static_cast<std::size_t>(k)],
                            (*alleles)[static_cast<std::size_t>(worker)].data(), out);
  };
}

LocusComponentTable GlobalComponents(const CounterTable& counters, int loci, int pops, HetChoice choice,
                                     double undefined) {
  LocusComponentTable table(1, loci);
  GlobalSums sums;
  SumsFromCounters(counters, loci, pops, sums);
  GlobalValues values;
  std::vector<LocusComponents> components;
  GlobalWc84FromSums(sums, choice, undefined, values, nullptr, &components);
  for (int l = 0; l < loci && l < static_cast<int>(components.size()); ++l)
    table.At(0, l) = components[static_cast<std::size_t>(l)];
  return table;
}

ComponentSource TableSource(const LocusComponentTable& table) {
  return [&table](int item, int, LocusComponents* out) {
    for (int l = 0; l < table.loci(); ++l) out[l] = table.At(item, l);
  };
}

namespace {

// The components a, b, c and 0 of one locus as the replicate loop adds
// them, in one vector (two SSE registers, or one AVX register); an
// undefined locus is all zeros. A sum that starts at +0 is never -0 (x + -x
// is +0), so adding +0 leaves it as it is: the sums equal those that skip
// the undefined loci, bit for bit. Each lane is an IEEE addition of its
// own, so the vector sums have the bits of the scalar ones.
typedef double V4 __attribute__((vector_size(32)));
struct Packed {
  V4 abc;
};

void Pack(const LocusComponents* components, int loci, std::vector<Packed>& out) {
  out.resize(static_cast<std::size_t>(loci));
  for (int l = 0; l < loci; ++l) {
    const LocusComponents& lc = components[l];
    out[static_cast<std::size_t>(l)].abc = lc.defined ? V4{lc.a, lc.b, lc.c, 0.0} : V4{0.0, 0.0, 0.0, 0.0};
  }
}

// Replicates summed side by side: each one's sums are a chain of
// additions in its draw order, and several chains keep the adder busy.
constexpr int kLanes = 8;

// Fst, Fit and Fis of replicates r0 ... r0 + n - 1 (n <= kLanes) into out.
// The accumulators are named one by one, so that they stay in registers;
// built for AVX2 beside the ordinary build, and chosen where the processor
// has it.
QVL_AVX2_CLONES void SumReplicates(const Packed* row, const LocusBootstrap& boot, int r0, int n, double undefined,
                                   PairResult* out) {
  const int loci = boot.loci();
  V4 sum[kLanes];
  auto replicate = [&](int r) { return boot.Replicate(r); };
  if (n == kLanes) {
    const std::int32_t* d0 = replicate(r0);
    const std::int32_t* d1 = replicate(r0 + 1);
    const std::int32_t* d2 = replicate(r0 + 2);
    const std::int32_t* d3 = replicate(r0 + 3);
    const std::int32_t* d4 = replicate(r0 + 4);
    const std::int32_t* d5 = replicate(r0 + 5);
    const std::int32_t* d6 = replicate(r0 + 6);
    const std::int32_t* d7 = replicate(r0 + 7);
    const V4 zero{0.0, 0.0, 0.0, 0.0};
    V4 s0 = zero, s1 = zero, s2 = zero, s3 = zero, s4 = zero, s5 = zero, s6 = zero, s7 = zero;
    for (int k = 0; k < loci; ++k) {
      s0 += row[d0[k]].abc;
      s1 += row[d1[k]].abc;
      s2 += row[d2[k]].abc;
      s3 += row[d3[k]].abc;
      s4 += row[d4[k]].abc;
      s5 += row[d5[k]].abc;
      s6 += row[d6[k]].abc;
      s7 += row[d7[k]].abc;
    }
    sum[0] = s0, sum[1] = s1, sum[2] = s2, sum[3] = s3, sum[4] = s4, sum[5] = s5, sum[6] = s6, sum[7] = s7;
  } else {
    for (int j = 0; j < n; ++j) {
      const std::int32_t* d = replicate(r0 + j);
      V4 x{0.0, 0.0, 0.0, 0.0};
      for (int k = 0; k < loci; ++k) x += row[d[k]].abc;
      sum[j] = x;
    }
  }
  for (int j = 0; j < n; ++j) out[j] = PairFromSums(sum[j][0], sum[j][1], sum[j][2], loci, undefined);
}

// The same for two items at once, four replicates each: each drawn locus
// is read once for both items.
QVL_AVX2_CLONES void SumReplicatesOfTwo(const Packed* rowA, const Packed* rowB, const LocusBootstrap& boot, int r0,
                                        double undefined, PairResult* outA, PairResult* outB) {
  const int loci = boot.loci();
  const std::int32_t* d0 = boot.Replicate(r0);
  const std::int32_t* d1 = boot.Replicate(r0 + 1);
  const std::int32_t* d2 = boot.Replicate(r0 + 2);
  const std::int32_t* d3 = boot.Replicate(r0 + 3);
  const V4 zero{0.0, 0.0, 0.0, 0.0};
  V4 a0 = zero, a1 = zero, a2 = zero, a3 = zero, b0 = zero, b1 = zero, b2 = zero, b3 = zero;
  for (int k = 0; k < loci; ++k) {
    const std::int32_t l0 = d0[k], l1 = d1[k], l2 = d2[k], l3 = d3[k];
    a0 += rowA[l0].abc;
    b0 += rowB[l0].abc;
    a1 += rowA[l1].abc;
    b1 += rowB[l1].abc;
    a2 += rowA[l2].abc;
    b2 += rowB[l2].abc;
    a3 += rowA[l3].abc;
    b3 += rowB[l3].abc;
  }
  const V4 a[4] = {a0, a1, a2, a3};
  const V4 b[4] = {b0, b1, b2, b3};
  for (int j = 0; j < 4; ++j) {
    outA[j] = PairFromSums(a[j][0], a[j][1], a[j][2], loci, undefined);
    outB[j] = PairFromSums(b[j][0], b[j][1], b[j][2], loci, undefined);
  }
}

void SumAll(const std::vector<Packed>& row, const LocusBootstrap& boot, double undefined, PairResult* out) {
  for (int r0 = 0; r0 < boot.replicates(); r0 += kLanes) {
    const int n = boot.replicates() - r0 < kLanes ? boot.replicates() - r0 : kLanes;
    SumReplicates(row.data(), boot, r0, n, undefined, out + r0);
  }
}

double Pick(const PairResult& r, int statistic, double undefined) {
  const double v = statistic == 0 ? r.fst : statistic == 1 ? r.fit : r.fis;
  return v == undefined ? std::nan("") : v;
}

}  // namespace

std::vector<PairResult> ReplicateValues(const LocusComponents* components, const LocusBootstrap& boot,
                                        double undefined) {
  std::vector<Packed> row;
  Pack(components, boot.loci(), row);
  std::vector<PairResult> out(static_cast<std::size_t>(boot.replicates()));
  SumAll(row, boot, undefined, out.data());
  return out;
}

std::vector<std::array<BootstrapInterval, 3>> BootstrapIntervals(int items, const ComponentSource& source,
                                                                 const LocusBootstrap& boot, unsigned statistics,
                                                                 int threads, double undefined,
                                                                 std::vector<double>* replicateFst) {
  const double nan = std::nan("");
  const BootstrapInterval none{{nan, nan, 0}, {nan, nan, 0}};
  const std::size_t count = static_cast<std::size_t>(items > 0 ? items : 0);
  std::vector<std::array<BootstrapInterval, 3>> out(count, {none, none, none});
  const int replicates = boot.replicates();
  const std::size_t perItem = static_cast<std::size_t>(replicates);
  if (replicateFst != nullptr) replicateFst->assign(perItem * count, nan);
  if (count == 0 || replicates == 0) return out;
  // A task takes a group of items; it sums blocks of replicates for each
  // item of the group in turn, so that the drawn loci of a block are read
  // from the cache once per group while each item's packed components stay
  // in the first-level cache for the block.
  constexpr int kGroup = 8;
  constexpr int kBlock = 8 * kLanes;
  const int groups = (items + kGroup - 1) / kGroup;
  const int workers = threads > 0 ? threads : 1;
  struct Scratch {
    std::vector<LocusComponents> components;
    std::vector<Packed> packed[kGroup];
    std::vector<PairResult> values[kGroup];
    std::vector<double> statistic;
  };
  std::vector<Scratch> scratch(static_cast<std::size_t>(workers));
  for (Scratch& s : scratch) {
    s.components.resize(static_cast<std::size_t>(boot.loci()));
    for (std::vector<PairResult>& v : s.values) v.resize(perItem);
    s.statistic.resize(perItem);
  }
  auto run = [&](int group, int worker) {
    Scratch& own = scratch[static_cast<std::size_t>(worker)];
    const int first = group * kGroup;
    const int n = items - first < kGroup ? items - first : kGroup;
    for (int g = 0; g < n; ++g) {
      source(first + g, worker, own.components.data());
      Pack(own.components.data(), boot.loci(), own.packed[g]);
    }
    for (int b0 = 0; b0 < replicates; b0 += kBlock) {
      const int b1 = replicates - b0 < kBlock ? replicates : b0 + kBlock;
      // Two items at a time, each drawn locus read once for both.
      int g = 0;
      for (; g + 1 < n; g += 2) {
        int r0 = b0;
        for (; r0 + 4 <= b1; r0 += 4)
          SumReplicatesOfTwo(own.packed[g].data(), own.packed[g + 1].data(), boot, r0, undefined,
                             own.values[g].data() + r0, own.values[g + 1].data() + r0);
        for (int h = g; h < g + 2; ++h)
          if (r0 < b1) SumReplicates(own.packed[h].data(), boot, r0, b1 - r0, undefined, own.values[h].data() + r0);
      }
      for (; g < n; ++g)
        for (int r0 = b0; r0 < b1; r0 += kLanes)
          SumReplicates(own.packed[g].data(), boot, r0, b1 - r0 < kLanes ? b1 - r0 : kLanes, undefined,
                        own.values[g].data() + r0);
    }
    for (int g = 0; g < n; ++g) {
      const std::size_t item = static_cast<std::size_t>(first + g);
      const std::vector<PairResult>& values = own.values[g];
      if (replicateFst != nullptr)
        for (std::size_t r = 0; r < perItem; ++r) (*replicateFst)[r * count + item] = Pick(values[r], 0, undefined);
      for (int s = 0; s < 3; ++s) {
        if (!(statistics & (1u << s))) continue;
        // The finite values sorted once, and the quantiles of both levels
        // taken from them (PercentileInterval's tails: 0.025 and 0.005).
        own.statistic.clear();
        for (std::size_t r = 0; r < perItem; ++r) {
          const double v = Pick(values[r], s, undefined);
          if (std::isfinite(v)) own.statistic.push_back(v);
        }
        std::sort(own.statistic.begin(), own.statistic.end());
        const int used = static_cast<int>(own.statistic.size());
        BootstrapInterval& to = out[item][static_cast<std::size_t>(s)];
        to.ci95 =
            PercentileBounds{SortedQuantile(own.statistic, 0.025), SortedQuantile(own.statistic, 1 - 0.025), used};
        to.ci99 =
            PercentileBounds{SortedQuantile(own.statistic, 0.005), SortedQuantile(own.statistic, 1 - 0.005), used};
      }
    }
  };
  if (workers <= 1 || groups <= 1) {
    for (int g = 0; g < groups; ++g) run(g, 0);
    return out;
  }
  WorkerPool team(workers);
  team.Start(groups, run);
  team.Finish();
  return out;
}

}  // namespace fst
}  // namespace qvl
