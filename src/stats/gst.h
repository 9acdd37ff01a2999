// Nei's gene differentiation from the within-population and total gene
// diversities, shared by the GST sheet and the global F-statistics (which
// evaluate it on every permutation too).
#pragma once

namespace qvl {

// Largest total diversity possible for k populations of mean diversity hs.
template <class Real>
Real HtMax(Real hs, int k) {
  return (static_cast<Real>(k - 1) + hs) / static_cast<Real>(k);
}

// Gst = 1 - Hs/Ht and Gst' = Gst / (1 - Hs/Ht(max)) from the two ratios
// hsOverHt and hsOverHtMax. Returns false, leaving gstPrime as it is, when
// 1 - Hs/Ht(max) is zero (a single population, whose Ht(max) equals Hs).
template <class Real>
bool GstFromRatios(Real hsOverHt, Real hsOverHtMax, Real& gst, Real& gstPrime) {
  gst = 1 - hsOverHt;
  const Real den = 1 - hsOverHtMax;
  if (den == 0) return false;
  gstPrime = gst / den;
  return true;
}

}  // namespace qvl
