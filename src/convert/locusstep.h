// The locus step: a per-locus divisor that turns allele sizes into numbers
// of mutation steps, estimated from the gaps between the sorted sizes seen at
// the locus (and bounded by the repeat unit when that is known).
#pragma once

#include <vector>

namespace qvl {

// Largest d with 2 <= d < m that divides gap; 1 when there is none.
int LargestDivisorBelow(int gap, int m);

// Step of the ascending distinct sizes `sizes` with repeat unit `repeat`
// (<= 0 when unknown). With fewer than two sizes there are no gaps: the
// repeat unit when positive, else 1. The result is always positive.
int LocusStep(const std::vector<int>& sizes, int repeat);

}  // namespace qvl
