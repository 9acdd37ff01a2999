// The replicate loops of the distance runs: free functions on the analysis
// object, used inside src/distance and by its tests.
#pragma once

#include <vector>

#include "core/analysedataobj.h"
#include "output/resultfolder.h"

// Replicate loop of the population distances (distance/popdistance.cpp):
// 0, -3 no measure selected, -1/-2 pair tables not allocated, -5 counters
// missing or not matching the data set.
int POP_DIST_POSA(AnalyseDataObj& obj, const qvl::Folder& folder);
// Replicate loop of the individual distances (distance/inddistance.cpp), same codes.
int IND_DIST_POSA(AnalyseDataObj& obj, const qvl::Folder& folder);

namespace qvl {
namespace dist {

// The rows i of the pairs (i, j > i) of n samples split into at most `bands`
// bands of neighbouring rows with about equal numbers of pairs, for the
// threads of a replicate loop: the first row of each band, then the end
// (n - 1; at least one band, empty for fewer than two samples). A task that
// takes a band writes only the cells of its own rows.
inline std::vector<int> PairRowBands(int n, int bands) {
  std::vector<int> first = {0};
  const double perBand = 0.5 * n * (n - 1.0) / (bands > 0 ? bands : 1);
  double inBand = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    inBand += n - 1 - i;
    if (inBand >= perBand && i + 2 < n) {
      first.push_back(i + 1);
      inBand = 0.0;
    }
  }
  first.push_back(n > 1 ? n - 1 : 0);
  return first;
}

}  // namespace dist
}  // namespace qvl
