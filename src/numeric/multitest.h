// Corrections for families of tests.
#pragma once

#include <vector>

namespace qvl {

// Benjamini-Hochberg q-values of a family of p-values, in the order given:
// q(i) = min over p(j) >= p(i) of m p(j) / rank(j), at most 1, where m counts
// the defined p-values. Undefined (NaN) p-values get NaN and are not counted;
// tied p-values get the same q-value.
std::vector<double> BenjaminiHochberg(const std::vector<double>& p);

}  // namespace qvl
