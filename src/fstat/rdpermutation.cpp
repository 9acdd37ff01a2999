// Permutation test after random discarding or jackknifing: every draw first
// reduces the data (an inbred individual keeps one of its two alleles in
// both positions; jackknifing leaves out about a tenth of the individuals
// of each population), then compares a permutation of the reduced data
// with the reduced data of the same draw. The results become means over the
// draws, with optional confidence bounds of Fst.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/pair_fast.h"
#include "fstat/pair_linked.h"
#include "fstat/pair_mix.h"
#include "fstat/pair_pvalues.h"
#include "numeric/ordering.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/memorylimit.h"
#include "output/progress.h"

int CreateNewDataSheetMix(AnalyseDataObj& obj, PairSlotMap& slotMap) {
  return CreateNewDataSheetMix(obj, slotMap, obj.Draws().random);
}

int CreateNewDataSheetMix(const AnalyseDataObj& obj, PairSlotMap& slotMap, qvl::RandomGenerator& random) {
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
        if (m <= 5) return std::int32_t{-1};
        const std::int32_t r = static_cast<std::int32_t>(qvl::Scaled(random, static_cast<float>(m / 2)));
        return r < m / 2 ? r : m / 2 - 1;  // an individual of the population
      };
      for (int i = 0; i < count; ++i) leaveOut.push_back(draw());
      qvl::SortAscending(leaveOut.data(), leaveOut.size());
      // Every individual is left out at most once: a repeated number is drawn again.
      for (int i = 0; i + 1 < count;) {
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
      if (jackknife && b == 2 * current) {
        s += 2;
        if (next + 1 < leaveOut.size()) ++next;
        current = leaveOut[next];
      }
      int u1 = s;
      int u2 = s + 1;
      if (s < m && l < obj.LociCount && discard && obj.DataSet->Locus(l + 1).isHaploid(q + 1, s) == 1) {
        if (random.Next() < 0.5)
          u1 = u2;
        else
          u2 = u1;
      }
      row[b] = u1;
      if (b + 1 < m) row[b + 1] = u2;
      if (jackknife && b >= kept && current >= 0) {
        row[b] = -1;
        if (b + 1 < m) row[b + 1] = -1;
      }
      s += 2;
    }
  };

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

// Draws of the reassignments of one draw (every pair in order), as
// MixedPair makes them: one reassignment per pair with linked loci, else
// one per locus at which both populations have data; each takes one draw
// per individual (or slot) of the pair left in the shuffle, and one for a
// lone last slot.
std::int64_t MixDraws(const pair_fast::PairFastEstimator& estimator, bool genotypes, bool linked, double jackknife) {
  std::int64_t total = 0;
  const int pops = estimator.pops();
  for (int j = 0; j < pops - 1; ++j)
    for (int k = j + 1; k < pops; ++k) {
      const int n1 = estimator.SlotCount(j);
      const int n2 = estimator.SlotCount(k);
      const int d = n1 - (jackknife > 0 ? JackknifeSlots(n1, jackknife) : 0) + n2 -
                    (jackknife > 0 ? JackknifeSlots(n2, jackknife) : 0);
      const std::int64_t per = genotypes ? d / 2 + d % 2 : d;
      std::int64_t times = 1;
      if (!linked) {
        times = 0;
        for (int l = 0; l < estimator.loci(); ++l) times += estimator.BothTyped(l, j, k) ? 1 : 0;
      }
      total += per * times;
    }
  return total;
}

// Workers for the draws: one estimator each, so as many as the threads
// asked for and as about 2 GB of estimators hold (per locus: the slot codes
// as read and through the slot map; per population the allele counts, the
// summary, the typed mark and the bit set of the alleles present), and no
// more than half the memory limit.
int DrawWorkers(const pair_fast::PairFastEstimator& estimator, int threads) {
  double slots = 0.0;
  for (int q = 0; q < estimator.pops(); ++q) slots += estimator.SlotCount(q);
  const double pops = estimator.pops();
  const double words = (estimator.MaxAlleles() + 63) / 64;
  const double bytes =
      estimator.loci() * (2.0 * sizeof(int) * slots + pops * (sizeof(int) * estimator.MaxAlleles() +
                                                              sizeof(pair_fast::RawSummary) + 1.0 + 8.0 * words));
  const double budget = std::min(2.0e9, 0.5 * static_cast<double>(qvl::MemoryLimitBytes()));
  const double fit = bytes > 0.0 ? budget / bytes : threads;
  return std::max(1, std::min(threads, static_cast<int>(std::min<double>(fit, threads))));
}

// kept[q]: the slot map leaves population q whole at every locus.
void KeptPopulations(const PairSlotMap& map, std::vector<char>& kept) {
  kept.assign(static_cast<std::size_t>(map.pops()), 1);
  for (int l = 0; l < map.loci(); ++l)
    for (int q = 0; q < map.pops(); ++q) {
      const int* row = map.Row(l, q);
      for (int k = 0; k < map.Count(q) && kept[static_cast<std::size_t>(q)]; ++k)
        if (row[k] != k) kept[static_cast<std::size_t>(q)] = 0;
    }
}

// True when a draw of the reduced data takes nothing from the generator and
// keeps every slot in place (random discarding of data without
// haploid-marked individuals); leaves that draw in `map`.
bool ReducesNothing(const AnalyseDataObj& obj, PairSlotMap& map, const qvl::RandomGenerator& random) {
  qvl::RandomGenerator probe = random;
  CreateNewDataSheetMix(obj, map, probe);
  const qvl::RandomGenerator::Raw before = random.GetRaw();
  const qvl::RandomGenerator::Raw after = probe.GetRaw();
  if (before.idom != after.idom || before.iy != after.iy || !std::equal(before.iv, before.iv + 32, after.iv))
    return false;
  std::vector<char> kept;
  KeptPopulations(map, kept);
  return std::find(kept.begin(), kept.end(), 0) == kept.end();
}

}  // namespace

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

  int u = static_cast<int>(obj.PermutationCount * obj.Settings.ConfidenceAlpha * 0.5 + 1.0);
  if (u < 2) u = 2;
  try {
    std::vector<double> low;
    std::vector<double> high;
    if (ci) {
      std::printf("\nConfidenz intervall:%d\n", u);
      std::fflush(stdout);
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
    state.slotMap.Create(obj.LociCount, slotCounts);

    // One draw: the reduced data, then for every pair in order the
    // permuted and the reduced values.
    struct PairValues {
      qvl::fst::PairResult perm;
      qvl::fst::PairResult red;
    };
    const std::size_t pairs = p > 1 ? static_cast<std::size_t>(p) * static_cast<std::size_t>(p - 1) / 2 : 0;
    // The values of the observed data (the estimator reads them until the
    // first draw): the reduced values of a pair whose populations a draw
    // keeps whole.
    std::vector<qvl::fst::PairResult> observedPairs;
    observedPairs.reserve(pairs);
    for (int j = 0; j < p - 1; ++j)
      for (int k = j + 1; k < p; ++k) observedPairs.push_back(estimator.Own(j, k));
    auto evaluate = [&](pair_fast::PairFastEstimator& est, PairMixState& st, qvl::RandomGenerator& random,
                        std::vector<char>& kept, PairValues* out) {
      CreateNewDataSheetMix(obj, st.slotMap, random);
      est.UseSlotMap(st.slotMap);
      KeptPopulations(st.slotMap, kept);
      const qvl::fst::PairResult* observedPair = observedPairs.data();
      for (int j = 0; j < p - 1; ++j)
        for (int k = j + 1; k < p; ++k, ++out, ++observedPair) {
          out->perm = pair_fast::MixedPair(est, st, permutation, genotypes, linked, jackknife, j, k, random);
          const bool whole = kept[static_cast<std::size_t>(j)] && kept[static_cast<std::size_t>(k)];
          out->red = whole ? *observedPair : est.Own(j, k);
        }
    };
    // Adds the reduced values of one draw of pair (j, k) to its sums and
    // counts, and `bound` (the value the bounds take) to its bounds.
    auto addReduced = [&](int j, int k, std::size_t cell, const qvl::fst::PairResult& red, double bound) {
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
      if (ci && bound != obj.UndefinedValue) {
        EnterLow(low.data() + cell * static_cast<std::size_t>(u), u, bound);
        EnterHigh(high.data() + cell * static_cast<std::size_t>(u), u, bound);
      }
    };
    // Adds one draw's values to the sums, counts and bounds, pair by pair.
    auto tally = [&](const PairValues* values) {
      for (int j = 0; j < p - 1; ++j) {
        for (int k = j + 1; k < p; ++k, ++values) {
          const qvl::fst::PairResult& perm = values->perm;
          const qvl::fst::PairResult& red = values->red;
          if (red.fst == obj.UndefinedValue) continue;
          const std::size_t cell =
              static_cast<std::size_t>(j) * static_cast<std::size_t>(p) + static_cast<std::size_t>(k);
          addReduced(j, k, cell, red, ciPermuted ? perm.fst : red.fst);
          const double permuted[3] = {perm.fst, perm.fit, perm.fis};
          const double reduced[3] = {red.fst, red.fit, red.fis};
          for (int m = 0; m < 3; ++m)
            if (permuted[m] >= reduced[m]) pValues[m].Cell(j, k) += 1.0;
        }
      }
    };

    obj.Draws().SeedFromClock();
    qvl::ProgressLine progress("Permutations", obj.PermutationCount, obj.Settings.Quiet);
    auto mark = [&](int r) {
      ProgressMark(!progress.marks(), 57, r);
      progress.Update(r);
    };
    const int threads = qvl::ThreadCount(obj.Settings.Threads);
    const int workers = DrawWorkers(estimator, threads);
    if (linked && genotypes && jackknife == 0.0 && !(ci && ciPermuted) &&
        ReducesNothing(obj, state.slotMap, obj.Draws().random)) {
      // No draw reduces the data (random discarding without haploid-marked
      // individuals): every draw's reduced values are the observed ones and
      // the draws are those of the plain permutation test, whose counts of
      // permuted values reaching them the lane tables give. Sums, counts and
      // bounds then take the same value once per draw, cell by cell.
      estimator.UseSlotMap(state.slotMap);
      CMatrix reduced[3];
      for (CMatrix& m : reduced) m.Create(p, p);
      const qvl::fst::PairResult* observedPair = observedPairs.data();
      for (int j = 0; j < p - 1; ++j)
        for (int k = j + 1; k < p; ++k) {
          const qvl::fst::PairResult red = *observedPair++;
          reduced[0].Cell(j, k) = red.fst;
          reduced[1].Cell(j, k) = red.fit;
          reduced[2].Cell(j, k) = red.fis;
        }
      std::vector<std::array<std::int64_t, 3>> reached;
      pair_fast::CountLinkedGenotypePermutations(estimator, state, reduced, obj.PermutationCount, threads,
                                                 obj.Draws().random, mark, reached);
      std::size_t pair = 0;
      for (int j = 0; j < p - 1; ++j)
        for (int k = j + 1; k < p; ++k, ++pair) {
          const qvl::fst::PairResult red = {reduced[0].Cell(j, k), reduced[1].Cell(j, k), reduced[2].Cell(j, k)};
          if (red.fst == obj.UndefinedValue) continue;
          const std::size_t cell =
              static_cast<std::size_t>(j) * static_cast<std::size_t>(p) + static_cast<std::size_t>(k);
          for (int r = 0; r < obj.PermutationCount; ++r) addReduced(j, k, cell, red, red.fst);
          for (int m = 0; m < 3; ++m)
            pValues[m].Cell(j, k) = static_cast<double>(reached[pair][static_cast<std::size_t>(m)]);
        }
    } else if (workers <= 1 || obj.PermutationCount <= 1) {
      std::vector<PairValues> values(pairs);
      std::vector<char> kept;
      for (int r = 0; r < obj.PermutationCount; ++r) {
        mark(r);
        evaluate(estimator, state, obj.Draws().random, kept, values.data());
        tally(values.data());
      }
    } else {
      // This thread walks the generator draw by draw: it notes the state
      // before each draw, reduces the data as the draw does (the number of
      // draws that takes depends on them) and passes over the reassignments,
      // whose number is fixed. Workers replay whole draws from the noted
      // states with an estimator of their own; the values are tallied in
      // draw order.
      const std::int64_t mixDraws = MixDraws(estimator, genotypes != 0, linked != 0, jackknife);
      struct Scratch {
        pair_fast::PairFastEstimator estimator;
        PairMixState state;
        qvl::RandomGenerator random;
        std::vector<char> kept;
      };
      std::vector<Scratch> scratch(static_cast<std::size_t>(workers));
      for (Scratch& w : scratch) {
        w.estimator = estimator;
        w.state.Prepare(estimator.MaxSlots());
        w.state.slotMap.Create(obj.LociCount, slotCounts);
      }
      const int block = workers;
      std::vector<qvl::RandomGenerator::Raw> starts[2];
      for (auto& b : starts) b.resize(static_cast<std::size_t>(block));
      std::vector<PairValues> values(static_cast<std::size_t>(block) * pairs);
      auto walk = [&](int first, int n, std::vector<qvl::RandomGenerator::Raw>& into) {
        qvl::RandomGenerator& random = obj.Draws().random;
        for (int t = 0; t < n; ++t) {
          mark(first + t);
          into[static_cast<std::size_t>(t)] = random.GetRaw();
          CreateNewDataSheetMix(obj, state.slotMap, random);
          for (std::int64_t left = mixDraws; left > 0;) {
            const int step = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
            random.GenerateRaw(step, [](std::int32_t) {});
            left -= step;
          }
        }
      };
      qvl::WorkerPool team(workers);
      int first = 0;
      int n = std::min(block, obj.PermutationCount);
      walk(first, n, starts[0]);
      for (int buffer = 0; n > 0; buffer ^= 1) {
        const std::vector<qvl::RandomGenerator::Raw>& ready = starts[buffer];
        team.Start(n, [&](int task, int worker) {
          Scratch& own = scratch[static_cast<std::size_t>(worker)];
          own.random.SetRaw(ready[static_cast<std::size_t>(task)]);
          evaluate(own.estimator, own.state, own.random, own.kept,
                   values.data() + static_cast<std::size_t>(task) * pairs);
        });
        const int done = n;
        first += n;
        n = std::min(block, obj.PermutationCount - first);
        if (n > 0) walk(first, n, starts[buffer ^ 1]);
        team.Finish();
        for (int t = 0; t < done; ++t) tally(values.data() + static_cast<std::size_t>(t) * pairs);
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
          const double mean = (d > 0.0 && counted[m] > 0.0) ? results[m].Cell(j, k) / counted[m] : obj.UndefinedValue;
          results[m].Cell(j, k) = mean;
          results[m].Cell(k, j) = mean;
        }
        if (d > 0.0 && ci) {
          const double* hi = high.data() + cell * static_cast<std::size_t>(u);
          const double* lo = low.data() + cell * static_cast<std::size_t>(u);
          upperBound.Cell(j, k) = upperBound.Cell(k, j) = hi[1];
          lowerBound.Cell(j, k) = lowerBound.Cell(k, j) = lo[u - 2];
        }
      }
    }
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
