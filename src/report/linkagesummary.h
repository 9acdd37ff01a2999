// The linkage-disequilibrium rows of a run at a glance: the combined
// p-value of every pair of loci as a loci x loci matrix (for the heat map)
// and the count of pairs significant at a false-discovery rate of 0.05 (the
// report's and the end summary's line).
#pragma once

#include <string>

#include "report/results.h"

namespace qvl {
namespace report {

struct LinkageOverview {
  long pairs = 0;        // pairs of loci with a combined row
  long significant = 0;  // of them with q < 0.05
  long untested = 0;     // of them without a combined p-value
  // Loci x loci: the combined p-value in both triangles; p: the same above
  // the diagonal, the q-value below it (empty unless asked for).
  PairMatrix matrix;
  // "LD: 3 of 36 locus pairs significant at FDR 0.05", with the untested pairs.
  std::string Line() const;
};

// The counts, and with `matrix` the matrix (made only when there are rows).
LinkageOverview SummariseLinkage(const Results& results, bool matrix);

}  // namespace report
}  // namespace qvl
