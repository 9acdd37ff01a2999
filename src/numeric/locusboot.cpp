/*
 * Draws the resampled loci of all replicates up front into one flat array, and turns replicate
 * values into interpolated quantiles and percentile intervals.
 */
#include "numeric/locusboot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvl {

LocusBootstrap::LocusBootstrap(int loci, int replicates, StreamRandom random)
    : loci_(loci > 0 ? loci : 0), replicates_(replicates > 0 ? replicates : 0) {
  drawn_.resize(static_cast<std::size_t>(loci_) * static_cast<std::size_t>(replicates_));
  // With no loci the array is empty, so Below is not called with 0. The generator is a by-value
  // parameter, so the caller's own copy does not advance.
  for (std::int32_t& locus : drawn_) locus = static_cast<std::int32_t>(random.Below(static_cast<std::uint32_t>(loci_)));
}

double SortedQuantile(const std::vector<double>& sorted, double prob) {
  if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
  const double h = static_cast<double>(sorted.size() - 1) * prob;
  const std::size_t below = static_cast<std::size_t>(std::floor(h));
  // Reached for a single value or a probability of 1, where no upper neighbour exists.
  if (below + 1 >= sorted.size()) return sorted.back();
  const double fraction = h - static_cast<double>(below);
  if (fraction == 0 || sorted[below + 1] == sorted[below]) return sorted[below];
  // Five values at 0.025 give h = 0.1, hence 0.9 of the first plus 0.1 of the second.
  return (1 - fraction) * sorted[below] + fraction * sorted[below + 1];
}

PercentileBounds PercentileInterval(std::vector<double> values, double level) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }), values.end());
  std::sort(values.begin(), values.end());
  // The tail probability as the level's decimal figures give it (0.025, not
  // the 0.025000000000000022 of (1 - 0.95) / 2), as a user would name it.
  const double tail = std::round((1 - level) / 2 * 1e9) / 1e9;
  return PercentileBounds{SortedQuantile(values, tail), SortedQuantile(values, 1 - tail),
                          static_cast<int>(values.size())};
}

}  // namespace qvl
