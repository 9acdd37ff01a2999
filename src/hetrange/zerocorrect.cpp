/*
 * Replaces extreme heterozygosities by finite-sample values.
 */
#include "hetrange/zerocorrect.h"

namespace qvl {

long double ZeroCorrectHet(long double h, int weight) {
  const int k = weight / 2;
  const long double kk = k;
  if (h == 0) {
    // k = 1 would divide by zero; weight 4 gives 8/9.
    if (k <= 1)
      h = -1;
    else
      h = kk / (kk - 1) * (2 * kk) / ((kk + 1) * (kk + 1));
  }
  if (h > 0.999999) {
    if (k <= 1)
      h = -1;
    else
      h = 1 - 2 / (kk * (kk + 1));
  }
  return h;
}

}  // namespace qvl
