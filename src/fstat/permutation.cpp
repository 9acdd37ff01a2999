// Permutation test of the pairwise F-statistics: the individuals (or the
// alleles) of the two populations of every pair are reassigned at random
// between them, and the share of reassignments whose Fst, Fit and Fis reach
// the observed values becomes the p-value.
#include <new>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"
#include "app/progress.h"
#include "fstat/pair_fast.h"
#include "fstat/pair_mix.h"
#include "fstat/pair_pvalues.h"
#include "numeric/randsci.h"

int Datensatz::AllelMix(const CounterTable& counts, CounterTable& mix, int popA, int popB, const PairSlotMap& slotMap,
                        PairSelection& selA, PairSelection& selB, int genotypes, int linked, int permutation,
                        int jackknife, PairPool& pool) const {
  if (numLoci < 1 || mix.size() < 3) return 0;
  const int n1 = loci[0].GetAnzDatenChromosome(popA + 1);
  const int n2 = loci[0].GetAnzDatenChromosome(popB + 1);
  if (linked) MakeMix2(permutation, genotypes, 1, jackknife, n1, n2, popA, popB, selA, selB, pool);
  for (int l = 0; l < numLoci; ++l) {
    const std::size_t li = static_cast<std::size_t>(l);
    for (int row = 0; row < 3; ++row) mix[static_cast<std::size_t>(row)][li].Clr();
    const bool typedA = counts[static_cast<std::size_t>(popA + 1)][li].numCopies > 0;
    const bool typedB = counts[static_cast<std::size_t>(popB + 1)][li].numCopies > 0;
    if (!typedA || !typedB) continue;
    if (!linked) MakeMix2(permutation, genotypes, 0, jackknife, n1, n2, popA, popB, selA, selB, pool);
    const LociObj& locus = loci[li];
    auto add = [&](const PairSelection& sel, int n, AllelCount& sample) {
      for (int k = 0; k < n; ++k) {
        const int q = sel.pop[static_cast<std::size_t>(k)];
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

int AnalyseDataObj::FST_P_WC84(CMatrix* pValues, CMatrix* observed, CounterTable& counts, CMatrix& perLocus) {
  // The permuted per-locus values are never read: the heterogeneity analysis
  // has used the observed ones before the test starts.
  (void)perLocus;
  const char* const name = "The permutation test of the pairwise F-statistics";
  if (pValues == nullptr || observed == nullptr || !DataSet || counts.empty()) {
    ReportUnfinished(name, "no data");
    return -1;
  }
  const std::uint32_t flags = Settings.FstFlags;
  const int genotypes = (flags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  const int linked = (flags & FF_LOCI_LINKED) ? 1 : 0;
  // Randomisation mode has no reassignment of its own; the test runs as a
  // permutation test so that its p-values keep their meaning.
  const int permutation = 1;
  const int jackknife = (flags & FF_JACKKNIFE) ? 1 : 0;
  const int p = PopulationCount;
  for (int m = 0; m < 3; ++m) pValues[m].SetZero();

  try {
    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*DataSet, counts, LociCount, flags, UndefinedValue);
    PairMixState state;
    state.Prepare(estimator.MaxSlots());

    // One seed for the whole test; the sequence then runs on.
    InternStartRDGen();
    qvl::ProgressLine progress("Permutations", PermutationCount);
    for (int r = 0; r < PermutationCount; ++r) {
      if (!progress.active()) AUSGABE(57, r);
      progress.Update(r);
      for (int j = 0; j < p - 1; ++j) {
        for (int k = j + 1; k < p; ++k) {
          const qvl::fst::PairResult v =
              pair_fast::MixedPair(estimator, state, permutation, genotypes, linked, jackknife, j, k);
          const double permuted[3] = {v.fst, v.fit, v.fis};
          for (int m = 0; m < 3; ++m)
            if (permuted[m] >= observed[m].Cell(j, k)) pValues[m].Cell(j, k) += 1.0;
        }
      }
      progress.Update(r + 1);
    }
    progress.Finish();
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    ReportUnfinished(name, "not enough memory");
    return -1;
  }

  pair_pvalues::CountsToPValues(pValues, p, [&](int, int) { return static_cast<double>(PermutationCount); });
  return 0;
}
