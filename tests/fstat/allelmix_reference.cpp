/*
 * Counts the alleles of two populations after their copies have been reassigned at random, one
 * copy at a time. MakeMix2 fills the two selections with population and slot pairs, the slot map
 * turns each pair into a data slot for the locus at hand, and the allele found there goes into the
 * pooled counter and the counter of its sample. Linked runs reuse one reassignment for all loci,
 * while unlinked runs draw a new one at each locus typed in both populations. The second function
 * also recounts the unpermuted populations through the same slot map.
 */
#include "allelmix_reference.h"

namespace qvltest {

int AllelMix(const Datensatz& data, const CounterTable& counts, CounterTable& mix, int popA, int popB,
             const PairSlotMap& slotMap, PairSelection& selA, PairSelection& selB, int genotypes, int linked,
             int permutation, double jackknife, PairPool& pool, qvl::RandomGenerator& random) {
  // This check must stay ahead of the access to loci[0]. On too few rows or no loci, mix is left
  // untouched.
  if (data.numLoci < 1 || mix.size() < 3) return 0;
  // Population numbers are 0-based in the parameters and 1-based in Datensatz and counts, hence +
  // 1. The sizes of the first locus are used at every locus.
  const int n1 = data.loci[0].GetAnzDatenChromosome(popA + 1);
  const int n2 = data.loci[0].GetAnzDatenChromosome(popB + 1);
  if (linked) MakeMix2(permutation, genotypes, 1, jackknife, n1, n2, popA, popB, selA, selB, pool, random);
  for (int l = 0; l < data.numLoci; ++l) {
    const std::size_t li = static_cast<std::size_t>(l);
    // Cleared before the typing check, since a skipped locus would otherwise keep the counts of
    // the previous permutation.
    for (int row = 0; row < 3; ++row) mix[static_cast<std::size_t>(row)][li].Clr();
    const bool typedA = counts[static_cast<std::size_t>(popA + 1)][li].numCopies > 0;
    const bool typedB = counts[static_cast<std::size_t>(popB + 1)][li].numCopies > 0;
    if (!typedA || !typedB) continue;
    // Drawn only after the check: a skipped locus makes no draw, so moving this up would shift the
    // random sequence for later loci.
    if (!linked) MakeMix2(permutation, genotypes, 0, jackknife, n1, n2, popA, popB, selA, selB, pool, random);
    const LociObj& locus = data.loci[li];
    auto add = [&](const PairSelection& sel, int n, AllelCount& sample) {
      for (int k = 0; k < n; ++k) {
        const int q = sel.pop[static_cast<std::size_t>(k)];
        // A negative map entry means there is no data slot. It is counted as allele -1 with flag
        // 0, without reading the locus.
        const int s = slotMap.Row(l, q)[sel.slot[static_cast<std::size_t>(k)]];
        const int allele = s >= 0 ? locus.GetDataChromosom(q + 1, s) : -1;
        const int flag = s >= 0 ? locus.isHaploid(q + 1, s) : 0;
        mix[0][li].AddAllel(allele, flag);
        sample.AddAllel(allele, flag);
      }
    };
    add(selA, n1, mix[1][li]);
    add(selB, n2, mix[2][li]);
  }
  return 0;
}

int AllelMixE(const Datensatz& data, const CounterTable& counts, CounterTable& mix, int popA, int popB,
              const PairSlotMap& slotMap, PairSelection& selA, PairSelection& selB, int genotypes, int linked,
              int permutation, double jackknife, PairPool& pool, qvl::RandomGenerator& random) {
  if (data.numLoci < 1 || mix.size() < 6) return 0;
  const int n1 = data.loci[0].GetAnzDatenChromosome(popA + 1);
  const int n2 = data.loci[0].GetAnzDatenChromosome(popB + 1);
  if (linked) MakeMix2(permutation, genotypes, 1, jackknife, n1, n2, popA, popB, selA, selB, pool, random);
  for (int l = 0; l < data.numLoci; ++l) {
    const std::size_t li = static_cast<std::size_t>(l);
    for (std::size_t row = 0; row < 6; ++row) mix[row][li].Clr();
    const bool typedA = counts[static_cast<std::size_t>(popA + 1)][li].numCopies > 0;
    const bool typedB = counts[static_cast<std::size_t>(popB + 1)][li].numCopies > 0;
    if (!typedA || !typedB) continue;
    if (!linked) MakeMix2(permutation, genotypes, 0, jackknife, n1, n2, popA, popB, selA, selB, pool, random);
    const LociObj& locus = data.loci[li];
    auto read = [&](int q, int position, int& allele, int& flag) {
      const int s = slotMap.Row(l, q)[position];
      allele = s >= 0 ? locus.GetDataChromosom(q + 1, s) : -1;
      flag = s >= 0 ? locus.isHaploid(q + 1, s) : 0;
    };
    auto add = [&](const PairSelection& sel, int n, int own, std::size_t permutedRow, std::size_t ownRow) {
      for (int k = 0; k < n; ++k) {
        int allele;
        int flag;
        read(sel.pop[static_cast<std::size_t>(k)], sel.slot[static_cast<std::size_t>(k)], allele, flag);
        mix[0][li].AddAllel(allele, flag);
        mix[permutedRow][li].AddAllel(allele, flag);
        // Slot k of the population itself goes through the same map, so the observed counts treat
        // absent slots just like the permuted ones.
        read(own, k, allele, flag);
        mix[3][li].AddAllel(allele, flag);
        mix[ownRow][li].AddAllel(allele, flag);
      }
    };
    // With n1 = 4 and n2 = 6, rows 0 and 3 each receive ten calls, rows 1 and 4 four, and rows 2
    // and 5 six.
    add(selA, n1, popA, 1, 4);
    add(selB, n2, popB, 2, 5);
  }
  return 0;
}

}  // namespace qvltest
