/*
 * Computes the statistics of isolation by distance from per-locus variance components that are
 * worked out once for every population pair. Sums of these components over a list of loci give
 * Fst, which becomes a genetic distance and is regressed on the geographic one. The Mantel test
 * repeats the correlation with the populations rearranged, and the bootstrap repeats the slope
 * with loci redrawn. Undefined values travel as NaN and are skipped by the line fit. The work is
 * spread over a pool whose tasks write to separate places, so no locks are needed.
 */
#include "ibd/ibdkernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "numeric/workers.h"

namespace qvl {
namespace ibd {

namespace {

constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();

}  // namespace

PairComponents::PairComponents(const CounterTable& counters, fst::HetChoice choice, WorkerPool& pool) {
  // Row 0 holds the pooled counts, so a table of 5 rows means 4 populations and 6 pairs.
  pops_ = counters.empty() ? 0 : static_cast<int>(counters.size()) - 1;
  loci_ = pops_ > 0 ? static_cast<int>(counters[0].size()) : 0;
  pairs_ = pops_ * (pops_ - 1) / 2;
  // The zeros matter: an undefined locus and the unused slots of the last block are never written
  // and so add nothing to a sum.
  parts_.assign(static_cast<std::size_t>(blocks()) * static_cast<std::size_t>(loci_) * 3 * kBlock, 0.0);
  // One task per first population: its pairs write their own cells.
  pool.Start(pops_ > 1 ? pops_ - 1 : 0, [&](int i, int) {
    for (int j = i + 1; j < pops_; ++j) {
      const int pair = ConvertPoptoPoint(i, j, pops_);
      for (int l = 0; l < loci_; ++l) {
        const std::size_t li = static_cast<std::size_t>(l);
        const fst::LocusComponents lc =
            fst::PairLocusComponents(counters[0][li], counters[static_cast<std::size_t>(i) + 1][li],
                                     counters[static_cast<std::size_t>(j) + 1][li], choice);
        if (!lc.defined) continue;
        // Pair 37 lies in block 1, slot 5: its a, b and c go to positions 5, 37 and 69 of the
        // locus's run of 96 values.
        double* cell = parts_.data() + Offset(pair / kBlock, l) + pair % kBlock;
        cell[0] = lc.a;
        cell[kBlock] = lc.b;
        cell[2 * kBlock] = lc.c;
      }
    }
  });
  pool.Finish();
}

void PairComponents::SumBlock(int block, const std::int32_t* loci, int count, double* sums) const {
  // The sums in a local array that no component can alias, so that the
  // loop over the block is vectorised.
  double local[3 * kBlock] = {};
  // A bootstrap list may name a locus several times; its components are then added once per draw.
  for (int d = 0; d < count; ++d) {
    const double* parts = Parts(block, loci[d]);
    for (int k = 0; k < 3 * kBlock; ++k) local[k] += parts[k];
  }
  std::copy(local, local + 3 * kBlock, sums);
}

void PairComponents::FstOver(const std::int32_t* loci, int count, std::vector<double>& fst) const {
  fst.resize(static_cast<std::size_t>(pairs_));
  double sums[3 * kBlock];
  for (int block = 0; block < blocks(); ++block) {
    SumBlock(block, loci, count, sums);
    const int first = block * kBlock;
    // The second bound leaves out the padding: 40 pairs fill two blocks, and the last gives only 8
    // values.
    for (int k = 0; k < kBlock && first + k < pairs_; ++k)
      fst[static_cast<std::size_t>(first + k)] =
          fst::PairFromSums(sums[k], sums[kBlock + k], sums[2 * kBlock + k], count, kUndefined).fst;
  }
}

std::vector<double> PairComponents::Fst() const {
  std::vector<std::int32_t> all(static_cast<std::size_t>(loci_));
  std::iota(all.begin(), all.end(), 0);
  std::vector<double> fst;
  FstOver(all.data(), loci_, fst);
  return fst;
}

double GeneticDistance(double fst) {
  // Negative Fst values pass through, so the distance can be below zero; Fst 0.2 gives 0.25.
  if (!std::isfinite(fst) || fst == 1.0) return kUndefined;
  return fst / (1.0 - fst);
}

Line FitLine(const std::vector<double>& x, const std::vector<double>& y) {
  return FitLine(x.data(), y.data(), std::min(x.size(), y.size()));
}

Line FitLine(const double* x, const double* y, std::size_t size) {
  // With fewer than two usable pairs the line is returned as set here, all NaN, but with n
  // counted.
  Line line{kUndefined, kUndefined, kUndefined, 0};
  double sx = 0, sy = 0;
  for (std::size_t k = 0; k < size; ++k) {
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) continue;
    sx += x[k];
    sy += y[k];
    ++line.n;
  }
  if (line.n < 2) return line;
  const double mx = sx / static_cast<double>(line.n), my = sy / static_cast<double>(line.n);
  double sxx = 0, syy = 0, sxy = 0;
  for (std::size_t k = 0; k < size; ++k) {
    // Must skip the same pairs as the first pass, or the means would not belong to these sums.
    if (!std::isfinite(x[k]) || !std::isfinite(y[k])) continue;
    const double dx = x[k] - mx, dy = y[k] - my;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
  }
  // The slope needs x to vary, and r needs both to vary: a constant y gives slope 0 and an
  // undefined r. For x 1, 2, 3 and y 2, 4, 6, sxx is 2, syy 8 and sxy 4, so the slope is 2, the
  // intercept 0 and r 1.
  if (sxx > 0) {
    line.slope = sxy / sxx;
    line.intercept = my - line.slope * mx;
  }
  if (sxx > 0 && syy > 0) line.r = sxy / std::sqrt(sxx * syy);
  return line;
}

MantelResult Mantel(const std::vector<double>& geographic, const std::vector<double>& y, int pops, int permutations,
                    StreamRandom random, WorkerPool& pool) {
  const std::size_t n = static_cast<std::size_t>(pops);
  // The pair values of the geographic matrix with its populations in `order`.
  const auto arrange = [&](const int* order, std::vector<double>& x) {
    // Filled in the pair order of y. A rearranged pair may be read from below the diagonal, so the
    // matrix must be complete on both sides.
    x.resize(y.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        x[k++] = geographic[static_cast<std::size_t>(order[i]) * n + static_cast<std::size_t>(order[j])];
  };
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<double> x;
  arrange(order.data(), x);
  MantelResult result{FitLine(x, y).r, kUndefined, kUndefined, permutations};
  // Without permutations or a defined r, p and se stay NaN.
  if (permutations <= 0 || !std::isfinite(result.r)) return result;
  // Every permutation drawn in order (Fisher-Yates shuffles, each of the
  // previous arrangement), then evaluated on the worker threads.
  std::vector<int> orders(static_cast<std::size_t>(permutations) * n);
  // Drawn on the calling thread, so the arrangements do not depend on the number of workers or
  // their timing.
  for (int r = 0; r < permutations; ++r) {
    for (std::size_t i = n; i > 1; --i) {
      const std::size_t j = random.Below(static_cast<std::uint32_t>(i));
      std::swap(order[i - 1], order[j]);
    }
    std::copy(order.begin(), order.end(), orders.begin() + static_cast<std::ptrdiff_t>(r * n));
  }
  // One char per permutation, since tasks write neighbouring entries at once; vector<bool> would
  // pack them into shared bytes.
  std::vector<char> reached(static_cast<std::size_t>(permutations), 0);
  constexpr int kChunk = 64;
  // 1000 permutations make 16 tasks, the last with 40.
  pool.Start((permutations + kChunk - 1) / kChunk, [&](int chunk, int) {
    std::vector<double> permuted;
    const int last = std::min(permutations, (chunk + 1) * kChunk);
    for (int r = chunk * kChunk; r < last; ++r) {
      arrange(orders.data() + static_cast<std::size_t>(r) * n, permuted);
      // One-sided: only correlations as high as the observed one count. An undefined r compares
      // false and is not counted.
      reached[static_cast<std::size_t>(r)] = FitLine(permuted, y).r >= result.r ? 1 : 0;
    }
  });
  pool.Finish();
  // Starting at 1 keeps p above 0: 49 hits in 999 permutations give 50/1000 = 0.05, with a
  // standard error of about 0.0069.
  long atLeast = 1;  // the observed arrangement
  for (char hit : reached) atLeast += hit;
  const double draws = static_cast<double>(permutations) + 1.0;
  result.p = static_cast<double>(atLeast) / draws;
  result.se = std::sqrt(result.p * (1.0 - result.p) / permutations);
  return result;
}

std::vector<double> BootstrapSlopes(const PairComponents& components, const std::vector<double>& x,
                                    const LocusBootstrap& boot, WorkerPool& pool) {
  constexpr int kBlock = PairComponents::kBlock;
  const int pairs = components.pairs();
  const std::size_t stride = static_cast<std::size_t>(pairs);
  const int replicates = boot.replicates();
  std::vector<double> y(static_cast<std::size_t>(replicates) * stride);
  // One task per block of pairs: its components stay in the cache while
  // every replicate sums them.
  pool.Start(components.blocks(), [&](int block, int) {
    const int first = block * kBlock;
    const int width = std::min(kBlock, pairs - first);
    double sums[3 * kBlock];
    for (int r = 0; r < replicates; ++r) {
      components.SumBlock(block, boot.Replicate(r), boot.loci(), sums);
      // Row r holds all pairs of replicate r; each task fills only its own block's columns.
      double* out = y.data() + static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(first);
      for (int k = 0; k < width; ++k)
        out[k] = GeneticDistance(
            fst::PairFromSums(sums[k], sums[kBlock + k], sums[2 * kBlock + k], boot.loci(), kUndefined).fst);
    }
  });
  pool.Finish();
  std::vector<double> slopes(static_cast<std::size_t>(replicates), kUndefined);
  // Starts only after the first Finish, because a row is complete once every block has been
  // summed.
  pool.Start(replicates, [&](int r, int) {
    slopes[static_cast<std::size_t>(r)] =
        FitLine(x.data(), y.data() + static_cast<std::size_t>(r) * stride, std::min(x.size(), stride)).slope;
  });
  pool.Finish();
  return slopes;
}

}  // namespace ibd
}  // namespace qvl
