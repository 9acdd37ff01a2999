/*
 * Turns the linkage rows whose population is kAll into counts and, on request, a matrix, in a
 * single pass. The text line needs only the counts.
 */
#include "report/linkagesummary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qvl {
namespace report {

std::string LinkageOverview::Line() const {
  std::string line =
      "LD: " + std::to_string(significant) + " of " + std::to_string(pairs) + " locus pairs significant at FDR 0.05";
  if (untested > 0) line += " (" + std::to_string(untested) + " not testable)";
  return line;
}

LinkageOverview SummariseLinkage(const Results& results, bool matrix) {
  LinkageOverview o;
  const int loci = static_cast<int>(results.loci.size());
  o.matrix.analysis = "linkage disequilibrium";
  o.matrix.statistic = "combined p";
  for (const Row& row : results.rows()) {
    if (std::strcmp(row.analysis, "linkage disequilibrium") != 0 || row.population != kAll) continue;
    ++o.pairs;
    // Without a finite p the pair is untested whatever its q; a NaN q compares false, so it never
    // counts as significant.
    if (!std::isfinite(row.p))
      ++o.untested;
    else if (row.q < 0.05)
      ++o.significant;
    if (!matrix) continue;
    // Allocated at the first matching row, so without one the matrix stays empty; cells that no
    // row fills keep kNA.
    if (o.matrix.size == 0) {
      o.matrix.size = loci;
      o.matrix.values.assign(static_cast<std::size_t>(loci) * static_cast<std::size_t>(loci), kNA);
      o.matrix.p = o.matrix.values;
    }
    if (row.locus < 0 || row.locus2 < 0 || row.locus >= loci || row.locus2 >= loci) continue;
    const std::size_t a = static_cast<std::size_t>(row.locus), b = static_cast<std::size_t>(row.locus2);
    const std::size_t n = static_cast<std::size_t>(loci);
    o.matrix.values[a * n + b] = o.matrix.values[b * n + a] = row.p;
    // With 4 loci, pair (3, 1) puts p at index 1 * 4 + 3 = 7 and q at 3 * 4 + 1 = 13.
    o.matrix.p[std::min(a, b) * n + std::max(a, b)] = row.p;
    o.matrix.p[std::max(a, b) * n + std::min(a, b)] = row.q;
  }
  return o;
}

}  // namespace report
}  // namespace qvl
