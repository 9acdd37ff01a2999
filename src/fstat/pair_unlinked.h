// Permutation test of the pairwise F-statistics in the modes the
// linked-genotype kernel (pair_linked.h) does not take: alleles moved, or a
// reassignment of its own for every locus.
//
// One thread walks the generator in the order of the design (permutation by
// permutation, pair by pair, locus by locus) and records the positions each
// reassignment draws (DrawReassignment); worker threads take the entries
// from those positions (PlaceReassignment) and evaluate the pair with the
// estimator, each with its own selections, pool and scratch space, while
// the next chunk of pair-permutations is drawn. Each pair-permutation
// writes whether its values reach the observed ones into a cell of its own;
// the drawing thread adds the cells up in order, so the counts do not
// depend on the thread count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "fstat/pair_fast.h"
#include "model/cmatrix.h"
#include "numeric/randsci.h"

namespace pair_fast {

// Counts, for every pair (in pair order; reached is resized), the
// permutations whose Fst, Fit and Fis reach the observed values, on
// `threads` threads. genotypes: whole individuals are moved; linked: one
// reassignment serves every locus, else every locus at which both
// populations have data draws its own. Draws from `random` exactly what the
// reassignments draw, in the same order; progress(r) is called on the
// drawing thread before permutation r is drawn. A chunk of
// pair-permutations records at most chunkPositions positions (at least one
// pair-permutation).
void CountPermutations(const PairFastEstimator& estimator, int genotypes, int linked, const CMatrix* observed,
                       int permutations, int threads, qvl::RandomGenerator& random,
                       const std::function<void(int)>& progress, std::vector<std::array<std::int64_t, 3>>& reached,
                       std::size_t chunkPositions = std::size_t{4} << 20);

}  // namespace pair_fast
