/*
 * Reduces the Hardy-Weinberg rows to one line of counts in two passes: the first notes for each
 * population and locus whether the deficit test is significant, the second counts probability
 * tests and looks up their cells.
 */
#include "report/hwsummary.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace qvl {
namespace report {

std::string HardyWeinbergSummary(const Results& results) {
  long tests = 0, significant = 0, deficit = 0;
  std::map<std::pair<int, int>, bool> deficitCells;
  for (const Row& row : results.rows()) {
    if (std::strcmp(row.analysis, "hardy-weinberg") != 0 || row.population < 0 || row.locus < 0) continue;
    if (std::strcmp(row.statistic, "heterozygote deficit") == 0)
      deficitCells[{row.population, row.locus}] = std::isfinite(row.q) && row.q <= kHardyWeinbergFdr;
  }
  bool any = false;
  for (const Row& row : results.rows()) {
    if (std::strcmp(row.analysis, "hardy-weinberg") != 0) continue;
    // Set before the statistic is checked, so rows without a usable probability test still give a
    // line, with 0 of 0 tests.
    any = true;
    if (std::strcmp(row.statistic, "probability test") != 0 || row.population < 0 || row.locus < 0) continue;
    if (!std::isfinite(row.p)) continue;
    ++tests;
    if (std::isfinite(row.q) && row.q <= kHardyWeinbergFdr) {
      ++significant;
      // A cell without a deficit row is inserted as false here and not counted.
      if (deficitCells[{row.population, row.locus}]) ++deficit;
    }
  }
  if (!any) return std::string();
  return "HW: " + std::to_string(significant) + " of " + std::to_string(tests) + " tests significant at FDR 0.05" +
         " (deficit in " + std::to_string(deficit) + ")";
}

}  // namespace report
}  // namespace qvl
