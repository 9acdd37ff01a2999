/*
 * Estimates a step for each locus from the gaps between neighbouring sizes in the pooled counters.
 * CalcLocusSteps collects the sizes and LocusStep lowers a running minimum gap by gap, asking
 * LargestDivisorBelow when a gap does not fit.
 */
#include "convert/locusstep.h"

#include <algorithm>

#include "convert/converthelpers.h"
#include "core/analysedataobj.h"

namespace qvl {

int LargestDivisorBelow(int gap, int m) {
  for (int d = m - 1; d >= 2; --d) {
    if (gap % d == 0) return d;
  }
  return 1;
}

int LocusStep(const std::vector<int>& sizes, int repeat) {
  if (sizes.size() < 2) return repeat > 0 ? repeat : 1;
  int h = 10000;  // no step yet
  int previous = sizes[0];
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    int gap = sizes[i] - previous;
    if (gap <= 0) continue;  // the sizes are distinct and ascending; nothing to learn otherwise
    if (repeat <= 0) {
      // A larger gap that h does not divide is replaced by a divisor of its own: sizes 100, 106,
      // 115 give h = 6, then gap 9 becomes 3, so the step is 3.
      if (h <= 9999 && gap % h != 0 && h < gap) gap = LargestDivisorBelow(gap, h);
    } else {
      if (h <= 9999 && gap % repeat != 0 && gap % h != 0) gap = LargestDivisorBelow(gap, std::min(h, repeat));
    }
    h = std::min(h, gap);
    previous = sizes[i];
  }
  int step = repeat >= 1 ? std::min(h, repeat) : h;
  return step > 0 ? step : 1;
}

}  // namespace qvl

std::vector<int> CalcLocusSteps(const AnalyseDataObj& obj) {
  std::vector<int> steps;
  if (!obj.DataSet || obj.PopCounts.empty()) return steps;
  const CounterRow& pooled = obj.PopCounts[0];
  int nLoci = obj.DataSet->GetLociAnzahl();
  // Loci beyond the pooled row keep step 1, so callers can divide by every entry.
  steps.resize(static_cast<std::size_t>(nLoci > 0 ? nLoci : 0), 1);
  std::vector<int> sizes;
  for (int l = 0; l < nLoci && l < static_cast<int>(pooled.size()); ++l) {
    const AllelCount& c = pooled[static_cast<std::size_t>(l)];
    sizes.clear();
    for (int i = 0; i < c.numAlleles; ++i) sizes.push_back(c.alleles[static_cast<std::size_t>(i)].size);
    steps[static_cast<std::size_t>(l)] = qvl::LocusStep(sizes, obj.DataSet->GetLociRepeatMuster(l + 1));
  }
  return steps;
}
