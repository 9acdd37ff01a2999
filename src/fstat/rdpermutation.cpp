// Permutation test after random discarding or jackknifing: every draw first
// reduces the data (an inbred individual keeps one of its two alleles in
// both positions; jackknifing leaves out about a tenth of the individuals
// of each population), then compares a permutation of the reduced data
// with the reduced data of the same draw. The results become means over the
// draws, with optional confidence bounds of Fst.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/pair_fast.h"
#include "fstat/pair_mix.h"
#include "fstat/pair_pvalues.h"
#include "numeric/ordering.h"
#include "numeric/randsci.h"
#include "output/ausgabe.h"
#include "output/progress.h"

// Fills each row of the slot map, one per locus and population, with the source slots that the
// target slots read in this draw. Slots b and b + 1 belong to one individual, and -1 marks an
// empty slot. The data set itself is only read, so the next draw starts from the complete data
// again.
int CreateNewDataSheetMix(AnalyseDataObj& obj, PairSlotMap& slotMap) {
  if (!obj.DataSet) return 0;
  const std::uint32_t flags = obj.Settings.FstFlags;
  const bool linked = (flags & FF_LOCI_LINKED) != 0;
  const bool jackknife = (flags & FF_JACKKNIFE) != 0;
  const bool discard = (flags & FF_RANDOM_DISCARD) != 0;
  const int pops = slotMap.pops();
  const int loci = slotMap.loci();
  std::vector<std::int32_t> leaveOut;  // individuals to pass over, ascending, then a terminating 0

  auto build = [&](int l, int q) {
    const int m = slotMap.Count(q);
    int* row = slotMap.Row(l, q);
    int count = 0;
    int kept = m;
    leaveOut.clear();
    if (jackknife) {
      count = JackknifeCut(m / 2, obj.Settings.JackknifeFraction);
      auto draw = [&]() {
        // A population of at most 5 slots draws -1, which matches no slot, so it keeps all its
        // individuals.
        if (m <= 5) return std::int32_t{-1};
        const std::int32_t r = static_cast<std::int32_t>(qvl::Scaled(obj.Draws().random, static_cast<float>(m / 2)));
        return r < m / 2 ? r : m / 2 - 1;  // an individual of the population
      };
      for (int i = 0; i < count; ++i) leaveOut.push_back(draw());
      qvl::SortAscending(leaveOut.data(), leaveOut.size());
      // Every individual is left out at most once: a repeated number is drawn again.
      for (int i = 0; i + 1 < count;) {
        // In the sorted list equal numbers stand side by side. A redrawn number can land anywhere,
        // hence the new sort and the restart at 0. Without the test m > 5 the loop would never end
        // for a small population, whose draws are all -1.
        if (m > 5 && leaveOut[static_cast<std::size_t>(i)] == leaveOut[static_cast<std::size_t>(i + 1)]) {
          leaveOut[static_cast<std::size_t>(i + 1)] = draw();
          qvl::SortAscending(leaveOut.data(), leaveOut.size());
          i = 0;
        } else {
          ++i;
        }
      }
      kept = m - 2 * count;
      leaveOut.push_back(0);
    }
    std::size_t next = 0;
    int current = jackknife ? leaveOut[0] : -1;
    int s = 0;
    for (int b = 0; b < m; b += 2) {
      // The source s runs ahead of the target b by two for each skip. With m = 20 and the single
      // number 3, targets 0 to 5 read slots 0 to 5, target 6 reads slot 8, target 16 reads slot
      // 18, and targets 18 and 19 have no source left.
      if (jackknife && b == 2 * current) {
        s += 2;
        if (next + 1 < leaveOut.size()) ++next;
        current = leaveOut[next];
      }
      int u1 = s;
      int u2 = s + 1;
      // After a skip s can pass the end of the population, so s < m is tested before the data are
      // asked. Both targets then read the same slot, the first or the second with equal chance.
      if (s < m && l < obj.LociCount && discard && obj.DataSet->Locus(l + 1).isHaploid(q + 1, s) == 1) {
        if (obj.Draws().random.Next() < 0.5)
          u1 = u2;
        else
          u2 = u1;
      }
      row[b] = u1;
      if (b + 1 < m) row[b + 1] = u2;
      // Targets from kept onwards are emptied. Below kept, s is at most b + 2 * count and so stays
      // inside the population. A current of -1 means that nobody was left out, and the tail must
      // then survive.
      if (jackknife && b >= kept && current >= 0) {
        row[b] = -1;
        if (b + 1 < m) row[b + 1] = -1;
      }
      s += 2;
    }
  };

  // Linked loci share the map drawn at the first locus, so an individual left out is missing at
  // all of them. Unlinked loci get independent draws.
  if (linked) {
    if (loci < 1) return 0;
    for (int q = 0; q < pops; ++q) build(0, q);
    for (int l = 1; l < loci; ++l)
      for (int q = 0; q < pops; ++q) {
        const int* from = slotMap.Row(0, q);
        int* to = slotMap.Row(l, q);
        for (int k = 0; k < slotMap.Count(q); ++k) to[k] = from[k];
      }
  } else {
    for (int l = 0; l < loci; ++l)
      for (int q = 0; q < pops; ++q) build(l, q);
  }
  return 0;
}

namespace {

// The U most extreme values of one pair cell, kept ascending.
void EnterLow(double* low, int u, double v) {
  // The last entry is the largest of the u smallest values and the one to give way: with u = 2,
  // {0.01, 0.03} and v = 0.02 become {0.01, 0.02}.
  if (v < low[u - 1]) {
    low[u - 1] = v;
    qvl::SortAscending(low, static_cast<std::size_t>(u));
  }
}
void EnterHigh(double* high, int u, double v) {
  // Here the first entry gives way, being the smallest of the u largest values.
  if (v > high[0]) {
    high[0] = v;
    qvl::SortAscending(high, static_cast<std::size_t>(u));
  }
}

}  // namespace

// Replaces the contents of results by means over the draws, so the caller must have used the
// observed values before. Returns -1 when the test could not finish; the matrices may then hold
// zeros or partial sums.
int FST_RD_WC84(AnalyseDataObj& obj, CMatrix* pValues, CMatrix* results, CounterTable& counts, CMatrix& lowerBound,
                CMatrix& upperBound, CMatrix& perLocus) {
  // The per-locus values of the draws are never read (see FST_P_WC84).
  (void)perLocus;
  const char* const name = (obj.Settings.FstFlags & FF_JACKKNIFE)
                               ? "The jackknife permutation test of the pairwise F-statistics"
                               : "The permutation test with random discarding of the pairwise F-statistics";
  if (pValues == nullptr || results == nullptr || !obj.DataSet || counts.empty()) {
    obj.ReportUnfinished(name, "no data");
    return -1;
  }
  const std::uint32_t flags = obj.Settings.FstFlags;
  const int genotypes = (flags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  const int linked = (flags & FF_LOCI_LINKED) ? 1 : 0;
  const int permutation = 1;  // randomisation mode runs as permutation (see FST_P_WC84)
  const double jackknife = (flags & FF_JACKKNIFE) ? obj.Settings.JackknifeFraction : 0.0;
  const bool ci = (flags & FF_CI_TEST) != 0;
  const bool ciPermuted = (flags & FF_CI_PERMUTED) != 0;
  const int p = obj.PopulationCount;
  const std::size_t cells = static_cast<std::size_t>(p > 0 ? p : 0) * static_cast<std::size_t>(p > 0 ? p : 0);

  // Number of extreme values kept per tail, one more than the rank that is read. 1000 permutations
  // with an alpha of 0.05 give 26. At least 2 are needed because the bounds are read at hi[1] and
  // lo[u - 2].
  int u = static_cast<int>(obj.PermutationCount * obj.Settings.ConfidenceAlpha * 0.5 + 1.0);
  if (u < 2) u = 2;
  try {
    std::vector<double> low;
    std::vector<double> high;
    if (ci) {
      std::printf("\nConfidenz intervall:%d\n", u);
      std::fflush(stdout);
      // Each pair cell owns a run of u consecutive values. The start values lie far outside the
      // range of Fst, so the first u real values push them out.
      low.assign(cells * static_cast<std::size_t>(u), 100000.0);
      high.assign(cells * static_cast<std::size_t>(u), -100000.0);
    }
    for (int m = 0; m < 3; ++m) {
      pValues[m].SetZero();
      results[m].SetZero();
    }
    // obj.Draws with a defined reduced Fst, and with a defined Fit and Fis for their means.
    std::vector<double> defined(cells, 0.0);
    std::vector<double> definedFit(cells, 0.0);
    std::vector<double> definedFis(cells, 0.0);

    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*obj.DataSet, counts, obj.LociCount, flags, obj.UndefinedValue);
    PairMixState state;
    state.Prepare(estimator.MaxSlots());
    std::vector<int> slotCounts(static_cast<std::size_t>(p > 0 ? p : 0));
    for (int q = 0; q < p; ++q) slotCounts[static_cast<std::size_t>(q)] = estimator.SlotCount(q);
    // The map takes its row lengths from the estimator and must exist before the first draw, which
    // reads its loop limits from it.
    state.slotMap.Create(obj.LociCount, slotCounts);

    obj.Draws().SeedFromClock();
    qvl::ProgressLine progress("Permutations", obj.PermutationCount);
    for (int r = 0; r < obj.PermutationCount; ++r) {
      if (!progress.active()) AUSGABE(57, r);
      progress.Update(r);
      // One reduced data set serves all pairs of this draw. It has to be built and handed to the
      // estimator before either estimate below, since both must rest on the same reduction.
      CreateNewDataSheetMix(obj, state.slotMap);
      estimator.UseSlotMap(state.slotMap);
      for (int j = 0; j < p - 1; ++j) {
        for (int k = j + 1; k < p; ++k) {
          const qvl::fst::PairResult perm = pair_fast::MixedPair(estimator, state, permutation, genotypes, linked,
                                                                 jackknife, j, k, obj.Draws().random);
          const qvl::fst::PairResult red = estimator.Own(j, k);
          // A draw without a reduced Fst counts for nothing in this pair: neither the means, the
          // bounds nor the p-values see it.
          if (red.fst == obj.UndefinedValue) continue;
          const std::size_t cell =
              static_cast<std::size_t>(j) * static_cast<std::size_t>(p) + static_cast<std::size_t>(k);
          defined[cell] += 1.0;
          results[0].Cell(j, k) += red.fst;
          if (red.fit != obj.UndefinedValue) {
            definedFit[cell] += 1.0;
            results[1].Cell(j, k) += red.fit;
          }
          if (red.fis != obj.UndefinedValue) {
            definedFis[cell] += 1.0;
            results[2].Cell(j, k) += red.fis;
          }
          if (ci) {
            // The bounds describe either the permuted or the reduced Fst, whichever the flag
            // selects.
            const double v = ciPermuted ? perm.fst : red.fst;
            if (v != obj.UndefinedValue) {
              EnterLow(low.data() + cell * static_cast<std::size_t>(u), u, v);
              EnterHigh(high.data() + cell * static_cast<std::size_t>(u), u, v);
            }
          }
          const double permuted[3] = {perm.fst, perm.fit, perm.fis};
          const double reduced[3] = {red.fst, red.fit, red.fis};
          for (int m = 0; m < 3; ++m)
            if (permuted[m] >= reduced[m]) pValues[m].Cell(j, k) += 1.0;
        }
      }
    }
    progress.Update(obj.PermutationCount);
    progress.Finish();

    for (int j = 0; j < p - 1; ++j) {
      for (int k = j + 1; k < p; ++k) {
        const std::size_t cell =
            static_cast<std::size_t>(j) * static_cast<std::size_t>(p) + static_cast<std::size_t>(k);
        const double d = defined[cell];
        const double counted[3] = {d, definedFit[cell], definedFis[cell]};
        for (int m = 0; m < 3; ++m) {
          // Fit and Fis can be undefined where Fst is not, so each mean has its own divisor; a
          // divisor of 0 gives the undefined value instead of 0 / 0.
          const double mean = (d > 0.0 && counted[m] > 0.0) ? results[m].Cell(j, k) / counted[m] : obj.UndefinedValue;
          results[m].Cell(j, k) = mean;
          results[m].Cell(k, j) = mean;
        }
        if (d > 0.0 && ci) {
          const double* hi = high.data() + cell * static_cast<std::size_t>(u);
          const double* lo = low.data() + cell * static_cast<std::size_t>(u);
          // Both arrays ascend, so with u = 26 hi[1] is the 25th largest value and lo[24] the 25th
          // smallest.
          upperBound.Cell(j, k) = upperBound.Cell(k, j) = hi[1];
          lowerBound.Cell(j, k) = lowerBound.Cell(k, j) = lo[u - 2];
        }
      }
    }
    // All three statistics are divided by the number of draws with a defined reduced Fst: 48 hits
    // in 960 such draws give 0.05, even if 1000 were run. A pair without any keeps its zeros.
    pair_pvalues::CountsToPValues(pValues, p, [&](int j, int k) {
      return defined[static_cast<std::size_t>(j) * static_cast<std::size_t>(p) + static_cast<std::size_t>(k)];
    });
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    obj.ReportUnfinished(name, "not enough memory");
    return -1;
  }
  return 0;
}
