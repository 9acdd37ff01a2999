// Correction of a resampled heterozygosity of exactly 0 or of (nearly) 1,
// which a finite sample can show although the population is not fixed.
#pragma once

namespace qvl {

// k = half the counter's weight (rounded toward zero). A value of exactly 0
// becomes k/(k-1) * 2k/(k+1)^2, the unbiased gene diversity of a sample in
// which one of k+1 copies carries a second allele; then a value above
// 0.999999 becomes 1 - 2/(k(k+1)). With k <= 1 either case gives -1.
inline long double ZeroCorrectHet(long double h, int weight) {
  const int k = weight / 2;
  const long double kk = k;
  if (h == 0) {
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
