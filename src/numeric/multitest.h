// Corrections for families of tests.
#pragma once

#include <vector>

namespace qvl {

// Benjamini-Hochberg q-values of a family of p-values, in the order given:
// q(i) = min over p(j) >= p(i) of m p(j) / rank(j), at most 1, where m counts
// the defined p-values. Undefined (NaN) p-values get NaN and are not counted;
// tied p-values get the same q-value.
std::vector<double> BenjaminiHochberg(const std::vector<double>& p);

// The upper tail P(X >= x) of a chi-square variable with 2k degrees of
// freedom (k >= 1): exp(-x/2) times the sum of (x/2)^i / i! for i < k,
// summed in logarithms so that neither large x nor large k overflows.
double ChiSquareUpperEvenDf(double x, int k);

// Fisher's combination of independent p-values: -2 sum ln p against a
// chi-square with twice as many degrees of freedom as defined p-values.
// Undefined (NaN) p-values are left out; a p of 0 gives 0; none gives NaN.
struct FisherResult {
  double statistic;  // -2 sum ln p
  int tests;         // the defined p-values combined
  double p;
};
FisherResult FisherCombined(const std::vector<double>& p);

}  // namespace qvl
