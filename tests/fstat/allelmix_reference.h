// Reference forms of the pairwise permutation counting: the permuted
// samples of one pair counted allele by allele through the slot map, against
// which the tests check the fast counting of the pair runs.
#pragma once

#include "fstat/pair_mix.h"
#include "model/lociclass.h"

namespace qvltest {

// Fill the rows of `mix` (LociCount counters each) for populations popA and
// popB (0-based) at every locus from a reassignment drawn by MakeMix2 into
// selA/selB, the slots read through slotMap. AllelMix fills rows 0 (pooled),
// 1 and 2 (the mixed samples); AllelMixE also rows 3, 4 and 5 with the two
// populations' own slots through the slot map. Loci at which either
// population has no data in `counts` keep empty counters. The draws come
// from `random`. Return 0.
int AllelMix(const Datensatz& data, const CounterTable& counts, CounterTable& mix, int popA, int popB,
             const PairSlotMap& slotMap, PairSelection& selA, PairSelection& selB, int genotypes, int linked,
             int permutation, double jackknife, PairPool& pool, qvl::RandomGenerator& random);
int AllelMixE(const Datensatz& data, const CounterTable& counts, CounterTable& mix, int popA, int popB,
              const PairSlotMap& slotMap, PairSelection& selA, PairSelection& selB, int genotypes, int linked,
              int permutation, double jackknife, PairPool& pool, qvl::RandomGenerator& random);

}  // namespace qvltest
