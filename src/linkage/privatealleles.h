// Private alleles: the alleles of a population that no other population
// carries, counted over the allele copies of the population counters, and
// private allelic richness rarefied to g copies, the smallest sample at the
// locus (Kalinowski 2004):
//   pi_j = sum_i (1 - Q_ij) prod_{k != j} Q_ik,  Q_ij = C(N_j - N_ij, g) / C(N_j, g),
// the expected number of alleles that a sample of g copies of population j
// holds and samples of g copies of every other population miss. A
// population without copies at the locus carries nothing (Q = 1) and is
// left out of the smallest sample.
#pragma once

#include <vector>

#include "model/lociclass.h"

class CFactorial;

namespace qvl {
namespace linkage {

struct PrivateLocus {
  int g = 0;                                   // copies of the rarefaction; < 2: no richness
  std::vector<long> copies;                    // N_j per population
  std::vector<int> count;                      // private alleles; -1 without copies
  std::vector<std::vector<AlleleEntry>> list;  // the private alleles (size, copies) per population
  std::vector<double> richness;                // pi_j; NaN without copies or with g < 2
};

// The private alleles at one locus from the allele tables (size, copies) of
// every population.
PrivateLocus PrivateAllelesAt(const std::vector<std::vector<AlleleEntry>>& populations, CFactorial& factorials);

}  // namespace linkage
}  // namespace qvl
