// The summary line of the Hardy-Weinberg tests from the collector's rows,
// for the report and the end of a run: "HW: 7 of 240 tests significant at
// FDR 0.05 (deficit in 6)".
#pragma once

#include <string>

#include "report/results.h"

namespace qvl {
namespace report {

// The false-discovery rate of the summary and of the report's marks.
constexpr double kHardyWeinbergFdr = 0.05;

// Counts the population x locus probability tests with a q-value at most
// the rate among the defined ones, and of them those whose deficit test's
// q-value is also at most the rate; "" when no Hardy-Weinberg row exists.
std::string HardyWeinbergSummary(const Results& results);

}  // namespace report
}  // namespace qvl
