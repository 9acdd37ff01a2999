#include "fstat/pair_linked.h"

#include <algorithm>
#include <cstring>

#include "fstat/pair_linked_kernel.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"

namespace pair_fast {

#if !defined(__x86_64__) && !defined(__i386__)
const LinkedLocusPass kLinkedLocusPassAvx2 = nullptr;
#endif

namespace {

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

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

// Replays the picks of `count` permutations (picks[r * stride ...]) on pools
// of at most 128 pair-individuals into samples[r * size ...]: the picked
// pair-individuals, or with `rest` those left. Four permutations at a time,
// so that their chains of picks overlap.
template <class Select>
__attribute__((always_inline)) inline void PicksInTwoWords(int individuals, int taken, const std::uint16_t* picks,
                                                           std::size_t stride, int count, bool rest,
                                                           std::uint16_t* samples, std::size_t size, Select select) {
  int r = 0;
  for (; r + 4 <= count; r += 4) {
    SmallPool p0(individuals), p1(individuals), p2(individuals), p3(individuals);
    const std::uint16_t* k0 = picks + static_cast<std::size_t>(r) * stride;
    const std::uint16_t* k1 = k0 + stride;
    const std::uint16_t* k2 = k1 + stride;
    const std::uint16_t* k3 = k2 + stride;
    std::uint16_t* s0 = samples + static_cast<std::size_t>(r) * size;
    std::uint16_t* s1 = s0 + size;
    std::uint16_t* s2 = s1 + size;
    std::uint16_t* s3 = s2 + size;
    for (int k = 0; k < taken; ++k) {
      const int v0 = p0.Take(k0[k], select);
      const int v1 = p1.Take(k1[k], select);
      const int v2 = p2.Take(k2[k], select);
      const int v3 = p3.Take(k3[k], select);
      if (!rest) {
        s0[k] = static_cast<std::uint16_t>(v0);
        s1[k] = static_cast<std::uint16_t>(v1);
        s2[k] = static_cast<std::uint16_t>(v2);
        s3[k] = static_cast<std::uint16_t>(v3);
      }
    }
    if (rest) {
      p0.Rest(s0);
      p1.Rest(s1);
      p2.Rest(s2);
      p3.Rest(s3);
    }
  }
  for (; r < count; ++r) {
    SmallPool pool(individuals);
    const std::uint16_t* k0 = picks + static_cast<std::size_t>(r) * stride;
    std::uint16_t* s0 = samples + static_cast<std::size_t>(r) * size;
    for (int k = 0; k < taken; ++k) {
      const int v = pool.Take(k0[k], select);
      if (!rest) s0[k] = static_cast<std::uint16_t>(v);
    }
    if (rest) pool.Rest(s0);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("bmi,bmi2"))) void PicksInTwoWordsBmi2(int individuals, int taken, const std::uint16_t* picks,
                                                             std::size_t stride, int count, bool rest,
                                                             std::uint16_t* samples, std::size_t size) {
  PicksInTwoWords(
      individuals, taken, picks, stride, count, rest, samples, size,
      [](std::uint64_t w, int k) __attribute__((target("bmi,bmi2"))) {
        return static_cast<int>(__builtin_ctzll(__builtin_ia32_pdep_di(std::uint64_t{1} << k, w)));
      });
}
#endif

// The samples of `count` permutations of a pair of n1 and n2 slots from
// their picks, as PicksInTwoWords; `rest` only for at most 128
// pair-individuals.
void PicksToSamples(int n1, int n2, const std::uint16_t* picks, std::size_t stride, int count, bool rest,
                    PairPool& pool, std::uint16_t* samples, std::size_t size) {
  const int individuals = (n1 + n2) / 2;
  const int taken = n1 / 2;
  if (individuals <= SmallPool::kMax) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasBmi2()) {
      PicksInTwoWordsBmi2(individuals, taken, picks, stride, count, rest, samples, size);
      return;
    }
#endif
    PicksInTwoWords(individuals, taken, picks, stride, count, rest, samples, size, &PairPool::SelectInWord);
    return;
  }
  for (int r = 0; r < count; ++r) {
    const std::uint16_t* p = picks + static_cast<std::size_t>(r) * stride;
    std::uint16_t* sample = samples + static_cast<std::size_t>(r) * size;
    pool.Fill(individuals);
    for (int k = 0; k < taken; ++k) {
      const int m = pool.At(p[k]);
      pool.Remove(m);
      sample[k] = static_cast<std::uint16_t>(m);
    }
  }
}

}  // namespace

bool LinkedPairKernel::Fits(const PairFastEstimator& estimator, int popA, int popB) {
  const int n1 = estimator.SlotCount(popA);
  const int n2 = estimator.SlotCount(popB);
  return estimator.genotypes() && n1 > 0 && n2 > 0 && n1 % 2 == 0 && (n1 + n2) / 2 <= kMaxIndividuals;
}

const LinkedLocusPass kLinkedLocusPassBaseline = &LocusPass;

LinkedPairKernel::LinkedPairKernel()
    : pass_(kLinkedLocusPassAvx2 != nullptr && HasAvx2() ? kLinkedLocusPassAvx2 : kLinkedLocusPassBaseline) {}

LinkedPairKernel::LinkedPairKernel(LinkedLocusPass pass) : pass_(pass) {}

void LinkedPairKernel::Prefetch(const PairFastEstimator& estimator, int popA, int popB, int l) {
  auto fetch = [](const void* from, std::size_t bytes) {
    const char* p = static_cast<const char*>(from);
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
  };
  for (const int pop : {popA, popB}) {
    const std::size_t slots = static_cast<std::size_t>(estimator.SlotCount(pop));
    fetch(estimator.Codes(l, pop), slots * sizeof(int));
    fetch(estimator.PopAlleles(l, pop), static_cast<std::size_t>(estimator.MaxAlleles()) * sizeof(int));
    fetch(&estimator.PopSummary(l, pop), sizeof(RawSummary));
  }
}

LinkedLocus LinkedPairKernel::Layout(const PairFastEstimator& estimator, int popA, int popB, int l) {
  const int n1 = estimator.SlotCount(popA);
  const int n2 = estimator.SlotCount(popB);
  const int firstSize = n1 / 2;
  const int individuals = (n1 + n2) / 2;
  LinkedLocus info;
  alleles_.resize(static_cast<std::size_t>(estimator.MaxAlleles()));
  const std::int32_t* u = alleles_.data();
  const int length = estimator.PairAlleles(popA, popB, l, alleles_.data());
  info.alleles = length;
  info.width = Width(length);
  const std::size_t width = static_cast<std::size_t>(info.width);
  counts_.assign(width, Lanes{});
  mask_.assign(width, Lanes{});
  if (scratch_.size() < 4 * width) scratch_.resize(4 * width);
  const int* pa = estimator.PopAlleles(l, popA);
  const int* pb = estimator.PopAlleles(l, popB);
  for (int i = 0; i < length; ++i) {
    const std::int64_t ct = static_cast<std::int64_t>(pa[u[i]]) + pb[u[i]];
    info.sumCt2 += ct * ct;
    counts_[static_cast<std::size_t>(i / kLanes)][i % kLanes] = static_cast<std::uint16_t>(ct);
    mask_[static_cast<std::size_t>(i / kLanes)][i % kLanes] = 0xFFFFu;
    local_[static_cast<std::size_t>(u[i])] = i;
  }
  info.total = estimator.PopSummary(l, popA) + estimator.PopSummary(l, popB);
  // The rows are built as 16-bit words and copied into their lanes at once.
  const std::size_t rowWords = width * kLanes;
  words_.assign(rowWords * static_cast<std::size_t>(individuals + 1), 0);
  std::uint16_t* sum = words_.data() + rowWords * static_cast<std::size_t>(individuals);  // of all rows
  const int* rowA = estimator.Codes(l, popA);
  const int* rowB = estimator.Codes(l, popB);
  const std::size_t last = rowWords - 4;  // word of the copies
  for (int m = 0; m < individuals; ++m) {
    const int* codes = m < firstSize ? rowA + 2 * m : rowB + 2 * (m - firstSize);
    std::uint16_t* row = words_.data() + rowWords * static_cast<std::size_t>(m);
    const int x = codes[0];
    const int y = codes[1];
    for (const int code : {x, y}) {
      if (code < 0) continue;
      const std::size_t a = static_cast<std::size_t>(local_[static_cast<std::size_t>(code >> 1)]);
      const std::uint16_t weight = static_cast<std::uint16_t>(2 - (code & 1));
      ++row[a];
      ++row[last];
      row[last + 1] = static_cast<std::uint16_t>(row[last + 1] + weight);
      ++sum[a];
      ++sum[last];
      sum[last + 1] = static_cast<std::uint16_t>(sum[last + 1] + weight);
    }
    const bool hetero = x >= 0 && y >= 0 && (x >> 1) != (y >> 1);
    const bool typed = x >= 0 || y >= 0;
    row[last + 2] = hetero ? 1 : 0;
    row[last + 3] = typed ? 2 : 0;
    sum[last + 2] = static_cast<std::uint16_t>(sum[last + 2] + (hetero ? 1 : 0));
    sum[last + 3] = static_cast<std::uint16_t>(sum[last + 3] + (typed ? 2 : 0));
  }
  rows_.resize(width * static_cast<std::size_t>(individuals + 1));
  std::memcpy(rows_.data(), words_.data(), words_.size() * sizeof(std::uint16_t));
  info.rows = rows_.data();
  info.all = rows_.data() + width * static_cast<std::size_t>(individuals);
  info.counts = counts_.data();
  info.mask = mask_.data();
  return info;
}

void LinkedPairKernel::Count(const PairFastEstimator& estimator, int popA, int popB, const std::uint16_t* picks,
                             std::size_t stride, int count, const double* observed, std::int64_t* reached) {
  Evaluate(estimator, popA, popB, picks, stride, count, [&](const qvl::fst::PairResult& v) {
    reached[0] += v.fst >= observed[0] ? 1 : 0;
    reached[1] += v.fit >= observed[1] ? 1 : 0;
    reached[2] += v.fis >= observed[2] ? 1 : 0;
  });
}

void LinkedPairKernel::Values(const PairFastEstimator& estimator, int popA, int popB, const std::uint16_t* picks,
                              std::size_t stride, int count, std::vector<qvl::fst::PairResult>& out) {
  out.clear();
  Evaluate(estimator, popA, popB, picks, stride, count, [&](const qvl::fst::PairResult& v) { out.push_back(v); });
}

template <class Visit>
void LinkedPairKernel::Evaluate(const PairFastEstimator& estimator, int popA, int popB, const std::uint16_t* picks,
                                std::size_t stride, int count, Visit&& visit) {
  if (count <= 0) return;
  const int n1 = estimator.SlotCount(popA);
  const int n2 = estimator.SlotCount(popB);
  const int firstSize = n1 / 2;
  const int individuals = (n1 + n2) / 2;
  // The first sample's sums are those of its rows, or, where fewer
  // pair-individuals are left out of it, the pair's sums minus theirs.
  const bool rest = individuals <= SmallPool::kMax && individuals - firstSize < firstSize;
  const int size = rest ? individuals - firstSize : firstSize;
  const std::size_t width = static_cast<std::size_t>(size > 0 ? size : 1);
  const std::size_t padded = (static_cast<std::size_t>(count) + 3) & ~std::size_t{3};
  // The samples, the last one repeated up to a multiple of four.
  samples_.resize(padded * width);
  PicksToSamples(n1, n2, picks, stride, count, rest, pool_, samples_.data(), width);
  for (std::size_t r = static_cast<std::size_t>(count); r < padded; ++r)
    std::copy_n(samples_.data() + (static_cast<std::size_t>(count) - 1) * width, width, samples_.data() + r * width);
  sums_.assign(3 * padded, 0.0);
  local_.resize(static_cast<std::size_t>(estimator.MaxAlleles()));
  LinkedBlock block;
  block.samples = samples_.data();
  block.size = size;
  block.stride = width;
  block.rest = rest;
  block.count = static_cast<int>(padded);
  block.choice = estimator.choice();
  block.sumA = sums_.data();
  block.sumB = sums_.data() + padded;
  block.sumC = sums_.data() + 2 * padded;
  for (int l = 0; l < estimator.loci(); ++l) {
    // The next locus's codes and counts are far apart in memory: fetched
    // while this one is evaluated.
    if (l + 1 < estimator.loci()) Prefetch(estimator, popA, popB, l + 1);
    if (!estimator.BothTyped(l, popA, popB)) continue;
    const LinkedLocus locus = Layout(estimator, popA, popB, l);
    block.scratch = scratch_.data();
    pass_(locus, block);
  }
  for (int r = 0; r < count; ++r) {
    const std::size_t at = static_cast<std::size_t>(r);
    visit(qvl::fst::PairFromSums(block.sumA[at], block.sumB[at], block.sumC[at], estimator.loci(),
                                 estimator.undefined()));
  }
}

void CountLinkedGenotypePermutations(const PairFastEstimator& estimator, PairMixState& state, const CMatrix* observed,
                                     int permutations, int threads, qvl::RandomGenerator& random,
                                     const std::function<void(int)>& progress,
                                     std::vector<std::array<std::int64_t, 3>>& reached) {
  struct Pair {
    int a;
    int b;
    bool fits;
    std::size_t offset;  // of its first sample within one permutation's draws
    double observed[3];
  };
  std::vector<Pair> pairs;
  std::vector<int> fitting;  // indices into pairs of the pairs the kernel holds
  std::size_t perPermutation = 0;
  const int pops = estimator.pops();
  for (int a = 0; a + 1 < pops; ++a)
    for (int b = a + 1; b < pops; ++b) {
      const bool fits = LinkedPairKernel::Fits(estimator, a, b);
      pairs.push_back(
          Pair{a, b, fits, perPermutation, {observed[0].Cell(a, b), observed[1].Cell(a, b), observed[2].Cell(a, b)}});
      if (fits) {
        fitting.push_back(static_cast<int>(pairs.size() - 1));
        perPermutation += static_cast<std::size_t>(estimator.SlotCount(a) / 2);
      }
    }
  reached.assign(pairs.size(), {0, 0, 0});
  if (permutations <= 0) return;

  // Blocks of permutations: large enough that each pair's loci are laid out
  // once for many permutations, small enough for two buffers of draws.
  const std::size_t budget = std::size_t{16} << 20;  // entries per buffer
  int block = 256;
  if (perPermutation > 0)
    block = static_cast<int>(std::min<std::size_t>(256, std::max<std::size_t>(1, budget / perPermutation)));
  block = std::min(block, permutations);
  std::vector<std::uint16_t> draws[2];
  for (auto& d : draws) d.assign(perPermutation * static_cast<std::size_t>(block), 0);
  const int workers = threads > 0 ? threads : 1;
  std::vector<LinkedPairKernel> kernels(static_cast<std::size_t>(workers));
  qvl::WorkerPool team(workers);
  // The drawing thread's own scratch for the pairs the kernel cannot hold.
  MixedScratch own;
  estimator.PrepareScratch(own);

  // Draws permutations first ... first + n - 1 into buffer `into`: for each
  // pair that the kernel holds, the picks of its first sample; every other
  // pair is drawn and evaluated here.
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
          const qvl::fst::PairResult v =
              estimator.Mixed(q.a, q.b, state.selA, state.selB, n1, n2, own, []() { return false; });
          const double permuted[3] = {v.fst, v.fit, v.fis};
          for (std::size_t m = 0; m < 3; ++m) reached[i][m] += permuted[m] >= q.observed[m] ? 1 : 0;
          continue;
        }
        FirstPicks(n1, n2, random, out + q.offset);
      }
    }
  };

  // The first block is drawn before any worker starts: with several
  // threads and many permutations the blocks start small and double, so
  // that the workers start soon and the drawing overlaps their work.
  int size = workers > 1 && permutations > 64 ? std::min(block, 16) : block;
  int first = 0;
  int n = std::min(size, permutations);
  drawBlock(first, n, draws[0]);
  for (int buffer = 0; n > 0; buffer ^= 1) {
    const std::vector<std::uint16_t>& ready = draws[buffer];
    const int readyCount = n;
    team.Start(static_cast<int>(fitting.size()), [&, readyCount](int task, int worker) {
      const std::size_t pair = static_cast<std::size_t>(fitting[static_cast<std::size_t>(task)]);
      const Pair& q = pairs[pair];
      kernels[static_cast<std::size_t>(worker)].Count(estimator, q.a, q.b, ready.data() + q.offset, perPermutation,
                                                      readyCount, q.observed, reached[pair].data());
    });
    first += n;
    size = std::min(block, 2 * size);
    n = std::min(size, permutations - first);
    if (n > 0) drawBlock(first, n, draws[buffer ^ 1]);
    team.Finish();
  }
}

}  // namespace pair_fast
