// Nei's gene differentiation from the within-population and total gene
// diversities, shared by the GST sheet and the global F-statistics (which
// evaluate it on every permutation too).
#pragma once

#include "numeric/ratio.h"

namespace qvl {

// Largest total diversity possible for k populations of mean diversity hs.
template <class Real>
Real HtMax(Real hs, int k) {
  return (static_cast<Real>(k - 1) + hs) / static_cast<Real>(k);
}

// Gst = 1 - Hs/Ht and Gst' = Gst / (1 - Hs/Ht(max)) from the two ratios
// hsOverHt and hsOverHtMax; Gst' is `undefined` where 1 - Hs/Ht(max) is
// zero (a single population, whose Ht(max) equals Hs) or the quotient is
// not finite.
template <class Real>
void GstFromRatios(Real hsOverHt, Real hsOverHtMax, Real undefined, Real& gst, Real& gstPrime) {
  gst = 1 - hsOverHt;
  gstPrime = Ratio(gst, 1 - hsOverHtMax, undefined);
}

}  // namespace qvl
