// Ratios of estimator sums that may vanish: every F-statistic and Gst
// value goes through these, so that a division without a finite result
// reads as the caller's undefined value everywhere alike.
#pragma once

#include <cmath>

namespace qvl {

// num / den, or `undefined` where the division has no finite result.
template <class Real>
Real Ratio(Real num, Real den, Real undefined) {
  if (den == 0 || !std::isfinite(den)) return undefined;
  const Real v = num / den;
  return std::isfinite(v) ? v : undefined;
}

// 1 - num / den, or `undefined` where the ratio is undefined.
template <class Real>
Real OneMinusRatio(Real num, Real den, Real undefined) {
  const Real v = Ratio(num, den, undefined);
  return v == undefined ? undefined : 1 - v;
}

}  // namespace qvl
