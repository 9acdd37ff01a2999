// Random-discarding-aware values of a counter: for a counter with
// haploid-flagged copies whose discarding has run, the mean over its
// replicates; otherwise the plain statistic. Reading them never starts
// discarding (only Datensatz::CalcRDHet and CalcRDAllele do).
#pragma once

#include <cstdint>

#include "model/lociclass.h"

namespace qvl {

// The largest table output of the generator whose draw is at most 0.5:
// random discarding takes an individual's second chromosome exactly when the
// draw's table output is above it.
std::int32_t HalfDrawThreshold();

inline bool HasRDValues(const AllelCount& c) { return c.isHaploid() && c.rdDone > 0; }

// Expected heterozygosity.
inline long double RDHet(const AllelCount& c) { return HasRDValues(c) ? c.rdSumHet / c.rdDone : c.CalcHet(); }

// Allele-size variance.
inline long double RDVar(const AllelCount& c) {
  return HasRDValues(c) ? c.rdSumVar / c.rdDone : c.CalcVar(c.CalcMean());
}

// Mean allele size.
inline long double RDMean(const AllelCount& c) { return HasRDValues(c) ? c.rdSumMean / c.rdDone : c.CalcMean(); }

// Number of alleles (-1 for an empty counter).
inline long double RDAlleles(const AllelCount& c) {
  if (HasRDValues(c)) return c.rdSumAlleles / c.rdDone;
  return c.numAlleles >= 1 ? c.numAlleles : -1;
}

}  // namespace qvl
