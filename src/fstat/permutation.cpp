// Permutation test of the pairwise F-statistics: the individuals (or the
// alleles) of the two populations of every pair are reassigned at random
// between them, and the share of reassignments whose Fst, Fit and Fis reach
// the observed values becomes the p-value.
#include <new>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/pair_fast.h"
#include "fstat/pair_linked.h"
#include "fstat/pair_mix.h"
#include "fstat/pair_pvalues.h"
#include "fstat/pair_unlinked.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/progress.h"

int FST_P_WC84(AnalyseDataObj& obj, CMatrix* pValues, CMatrix* observed, CounterTable& counts, CMatrix& perLocus) {
  // The permuted per-locus values are never read: the heterogeneity analysis
  // has used the observed ones before the test starts.
  (void)perLocus;
  const char* const name = "The permutation test of the pairwise F-statistics";
  if (pValues == nullptr || observed == nullptr || !obj.DataSet || counts.empty()) {
    obj.ReportUnfinished(name, "no data");
    return -1;
  }
  const std::uint32_t flags = obj.Settings.FstFlags;
  const int genotypes = (flags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  const int linked = (flags & FF_LOCI_LINKED) ? 1 : 0;
  // Randomisation mode has no reassignment of its own; the test runs as a
  // permutation test so that its p-values keep their meaning.
  const int permutation = 1;
  const double jackknife = (flags & FF_JACKKNIFE) ? obj.Settings.JackknifeFraction : 0.0;
  const int p = obj.PopulationCount;
  for (int m = 0; m < 3; ++m) pValues[m].SetZero();

  try {
    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*obj.DataSet, counts, obj.LociCount, flags, obj.UndefinedValue,
                    qvl::ThreadCount(obj.Settings.Threads));
    PairMixState state;
    state.Prepare(estimator.MaxSlots());

    // One seed for the whole test; the sequence then runs on.
    obj.Draws().SeedFromClock();
    qvl::ProgressLine progress("Permutations", obj.PermutationCount, obj.Settings.Quiet);
    if (jackknife == 0.0) {
      const int threads = qvl::ThreadCount(obj.Settings.Threads);
      auto onPermutation = [&](int r) {
        ProgressMark(!progress.marks(), 57, r);
        progress.Update(r);
      };
      std::vector<std::array<std::int64_t, 3>> reached;
      if (genotypes && linked)
        pair_fast::CountLinkedGenotypePermutations(estimator, state, observed, obj.PermutationCount, threads,
                                                   obj.Draws().random, onPermutation, reached);
      else
        pair_fast::CountPermutations(estimator, genotypes, linked, observed, obj.PermutationCount, threads,
                                     obj.Draws().random, onPermutation, reached);
      std::size_t pair = 0;
      for (int j = 0; j < p - 1; ++j)
        for (int k = j + 1; k < p; ++k, ++pair)
          for (int m = 0; m < 3; ++m)
            pValues[m].Cell(j, k) = static_cast<double>(reached[pair][static_cast<std::size_t>(m)]);
    } else {
      for (int r = 0; r < obj.PermutationCount; ++r) {
        ProgressMark(!progress.marks(), 57, r);
        progress.Update(r);
        for (int j = 0; j < p - 1; ++j) {
          for (int k = j + 1; k < p; ++k) {
            const qvl::fst::PairResult v = pair_fast::MixedPair(estimator, state, permutation, genotypes, linked,
                                                                jackknife, j, k, obj.Draws().random);
            const double permuted[3] = {v.fst, v.fit, v.fis};
            for (int m = 0; m < 3; ++m)
              if (permuted[m] >= observed[m].Cell(j, k)) pValues[m].Cell(j, k) += 1.0;
          }
        }
      }
    }
    progress.Update(obj.PermutationCount);
    progress.Finish();
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    obj.ReportUnfinished(name, "not enough memory");
    return -1;
  }

  pair_pvalues::CountsToPValues(pValues, p, [&](int, int) { return static_cast<double>(obj.PermutationCount); });
  return 0;
}
