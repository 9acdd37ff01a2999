// Turns the counts of permuted values that reached the observed ones into
// p-values: the upper triangle holds c / N (1 / N when c is 0, so never
// below 1 / N), the lower triangle the same times the number of pairs M
// (not capped at 1). Pairs with N <= 0 keep their cells.
#pragma once

#include "model/cmatrix.h"

namespace pair_pvalues {

template <class Divisor>
void CountsToPValues(CMatrix* pValues, int populations, Divisor&& divisorOf) {
  const double m = (static_cast<double>(populations) * populations - populations) * 0.5;
  for (int j = 0; j < populations - 1; ++j) {
    for (int k = j + 1; k < populations; ++k) {
      const double n = divisorOf(j, k);
      if (!(n > 0.0)) continue;
      for (int s = 0; s < 3; ++s) {
        const double c = pValues[s].Cell(j, k);
        if (c != 0.0) {
          pValues[s].Cell(j, k) = c / n;
          pValues[s].Cell(k, j) = m * c / n;
        } else {
          pValues[s].Cell(j, k) = 1.0 / n;
          pValues[s].Cell(k, j) = m / n;
        }
      }
    }
  }
}

}  // namespace pair_pvalues
