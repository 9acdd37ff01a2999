// Global permutation test: the chromosomes (or whole individuals) of all
// populations are redistributed at random over the populations, keeping
// every population's size, and the global estimator is evaluated again.
// A p-value is the share of permutations whose statistic reaches the
// observed one.
#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/global_mix.h"
#include "fstat/global_sums.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/progress.h"

namespace {

// Counts one chromosome exactly as AllelCount::AddAllel does, the row of
// its allele being known from the cache instead of searched for.
inline void AddCoded(AllelCount& counter, GlobalPool::RowCache& rows, int code, const int* sizes) {
  const int size = code < 0 ? -1 : sizes[code >> 1];
  counter.PairChromosome(size);
  if (size < 0) return;
  const std::size_t index = static_cast<std::size_t>(code >> 1);
  const bool known = counter.numAlleles > 0 && rows.stamp[index] == rows.current;
  const int row = known ? rows.row[index] : counter.numAlleles;
  counter.AddCopy(row, size, (code & 1) != 0 ? 1 : 2);
  if (!known) {
    rows.row[index] = counter.numAlleles - 1;
    rows.stamp[index] = rows.current;
  }
}

}  // namespace

int CountMixGlobal(const Datensatz& data, CounterTable& mix, std::vector<std::vector<int>>& srcEntry,
                   std::vector<std::vector<int>>& srcPop, const std::vector<int>& c, int total, GlobalPool& pool,
                   int linked, int genotypes, qvl::RandomGenerator& random) {
  const int nPops = static_cast<int>(c.size());
  if (mix.size() < c.size() + 1 || srcEntry.size() < c.size() || srcPop.size() < c.size()) return 1;
  std::size_t rows = mix[0].size();
  for (const CounterRow& row : mix) rows = std::min(rows, row.size());
  const int nLoci = CountedLoci(data, rows);
  // Allele codes prepared for this data set: count through the row cache.
  const bool coded = pool.CodedFor(data, total);
  if (linked) MakeMixGlobal(nPops, srcEntry, srcPop, c, total, pool, genotypes, random);
  for (int l = 0; l < nLoci; ++l) {
    if (!linked) MakeMixGlobal(nPops, srcEntry, srcPop, c, total, pool, genotypes, random);
    CountMixLocus(data, mix, l, srcEntry, srcPop, c, pool, coded, pool.popRows, pool.pooledRows);
  }
  return 0;
}

void CountMixLocus(const Datensatz& data, CounterTable& mix, int l, const std::vector<std::vector<int>>& srcEntry,
                   const std::vector<std::vector<int>>& srcPop, const std::vector<int>& c, const GlobalPool& pool,
                   bool coded, GlobalPool::RowCache& popRows, GlobalPool::RowCache& pooledRows) {
  const int nPops = static_cast<int>(c.size());
  const std::size_t li = static_cast<std::size_t>(l);
  AllelCount& pooled = mix[0][li];
  pooled.Clr();
  if (coded) {
    const int* codes = pool.Codes(l);
    const std::vector<int>& sizes = pool.Sizes(l);
    pooledRows.Start(sizes.size());
    for (int k = 0; k < nPops; ++k) {
      AllelCount& counter = mix[static_cast<std::size_t>(k) + 1][li];
      counter.Clr();
      popRows.Start(sizes.size());
      const int* entries = srcEntry[static_cast<std::size_t>(k)].data();
      const int* pops = srcPop[static_cast<std::size_t>(k)].data();
      for (int s = 0; s < c[static_cast<std::size_t>(k)]; ++s) {
        const int code = codes[pool.Offset(pops[s]) + entries[s]];
        AddCoded(counter, popRows, code, sizes.data());
        AddCoded(pooled, pooledRows, code, sizes.data());
      }
    }
    return;
  }
  const LociObj& locus = data.Locus(l + 1);
  for (int k = 0; k < nPops; ++k) {
    AllelCount& counter = mix[static_cast<std::size_t>(k) + 1][li];
    counter.Clr();
    const std::vector<int>& entries = srcEntry[static_cast<std::size_t>(k)];
    const std::vector<int>& pops = srcPop[static_cast<std::size_t>(k)];
    for (int s = 0; s < c[static_cast<std::size_t>(k)]; ++s) {
      const int q = pops[static_cast<std::size_t>(s)] + 1;
      const int e = entries[static_cast<std::size_t>(s)];
      const int allele = locus.GetDataChromosom(q, e);
      const int flag = locus.isHaploid(q, e);
      counter.AddAllel(allele, flag);
      pooled.AddAllel(allele, flag);
    }
  }
}

namespace {

// Working storage of one test run, allocated once and reused by every
// permutation; all of it is had before the first permutation.
struct GlobalPermutationRun {
  std::vector<int> c;  // chromosome entries per population
  int total = 0;
  std::vector<std::vector<int>> srcEntry;
  std::vector<std::vector<int>> srcPop;
  GlobalPool pool;
  GlobalSumCounter counter;
  CMatrix defined;   // defined permuted values: row 0 Fst, row 1 Gst and Gst'
  CMatrix exceeded;  // permuted >= observed: rows Fst, Gst, Gst'

  GlobalPermutationRun(const Datensatz& data, int nPops, int nLoci, bool linked) {
    c.resize(static_cast<std::size_t>(nPops));
    srcEntry.resize(static_cast<std::size_t>(nPops));
    srcPop.resize(static_cast<std::size_t>(nPops));
    for (int p = 0; p < nPops; ++p) {
      int n = data.GetAnzDatenChromosome(p + 1);
      if (n < 0) n = 0;
      c[static_cast<std::size_t>(p)] = n;
      total += n;
      // Identity until the first draw.
      srcEntry[static_cast<std::size_t>(p)].resize(static_cast<std::size_t>(n));
      srcPop[static_cast<std::size_t>(p)].assign(static_cast<std::size_t>(n), p);
      for (int s = 0; s < n; ++s) srcEntry[static_cast<std::size_t>(p)][static_cast<std::size_t>(s)] = s;
    }
    pool.Prepare(c);
    counter.Prepare(data, pool, nLoci, linked);
    defined.Create(2, nLoci > 0 ? nLoci : 2);
    exceeded.Create(3, nLoci > 0 ? nLoci : 3);
    defined.SetZero();
    exceeded.SetZero();
  }

  // Draws the next reassignment and writes the source of every destination
  // position, in destination order, to `into` (total entries).
  void Draw(int genotypes, qvl::RandomGenerator& random, int* into) {
    MakeMixGlobal(static_cast<int>(c.size()), srcEntry, srcPop, c, total, pool, genotypes, random);
    SourcePositions(pool, srcEntry, srcPop, c, into);
  }
};

// E / D, 1 / D when no permuted value reached the observed one, undefined
// without any defined permuted value.
double PValue(double exceeded, double defined, double undefined) {
  if (defined <= 0.0) return undefined;
  if (exceeded > 0.0) return exceeded / defined;
  return 1.0 / defined;
}

// What one thread evaluates permutations with: the sums counted into and
// the counting scratch.
struct PermutedSums {
  GlobalSums sums;
  GlobalSumCounter::Scratch scratch;
  explicit PermutedSums(const GlobalSumCounter& counter) {
    counter.StartSums(sums);
    counter.StartScratch(scratch);
  }
};

// The permutations with linked loci (one reassignment for every locus):
// this thread draws the reassignments of a block of permutations in order
// while worker threads count and evaluate the previous block, one
// permutation per task, each with sums of its own; the results are passed
// to tally in permutation order.
template <class Tally>
void LinkedGlobalPermutations(AnalyseDataObj& obj, GlobalPermutationRun& run, int genotypes, int nLoci, Tally&& tally,
                              const std::function<void(int)>& mark) {
  const int permutations = obj.PermutationCount;
  const int threads = qvl::ThreadCount(obj.Settings.Threads);
  const int block = std::max(1, std::min(permutations, 4 * threads));
  const std::size_t perPermutation = static_cast<std::size_t>(run.total);
  // The sources of every destination position of a block's reassignments.
  std::vector<int> draws[2];
  for (auto& d : draws) d.assign(perPermutation * static_cast<std::size_t>(block), 0);
  struct Result {
    GlobalValues values{};
    CMatrix perLocus;
  };
  std::vector<Result> results(static_cast<std::size_t>(block));
  for (Result& r : results) r.perLocus.Create(5, nLoci > 0 ? nLoci : 5);
  std::vector<PermutedSums> scratch;
  scratch.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) scratch.emplace_back(run.counter);
  const qvl::fst::HetChoice choice = qvl::fst::HetChoiceFromFlags(obj.Settings.FstFlags);
  const double undef = obj.UndefinedValue;

  auto drawBlock = [&](int first, int n, std::vector<int>& into) {
    for (int r = 0; r < n; ++r) {
      mark(first + r);
      run.Draw(genotypes, obj.Draws().random, into.data() + perPermutation * static_cast<std::size_t>(r));
    }
  };
  qvl::WorkerPool team(threads);
  int first = 0;
  int n = block;
  drawBlock(first, n, draws[0]);
  for (int buffer = 0; n > 0; buffer ^= 1) {
    const std::vector<int>& ready = draws[buffer];
    team.Start(n, [&](int task, int worker) {
      PermutedSums& w = scratch[static_cast<std::size_t>(worker)];
      run.counter.CountAll(ready.data() + perPermutation * static_cast<std::size_t>(task), w.sums, w.scratch);
      Result& out = results[static_cast<std::size_t>(task)];
      GlobalWc84FromSums(w.sums, choice, undef, out.values, &out.perLocus);
    });
    const int done = n;
    first += n;
    n = std::min(block, permutations - first);
    if (n > 0) drawBlock(first, n, draws[buffer ^ 1]);
    team.Finish();
    // The results of the block just evaluated, in permutation order (the
    // next block's draws wait in the other buffer).
    for (int r = 0; r < done; ++r) {
      const Result& res = results[static_cast<std::size_t>(r)];
      tally(res.values, res.perLocus);
    }
  }
}

// The permutations with unlinked loci, on this thread: every locus is
// counted from a reassignment of its own, drawn locus after locus.
template <class Tally>
void UnlinkedGlobalPermutations(AnalyseDataObj& obj, GlobalPermutationRun& run, int genotypes, int nLoci, Tally&& tally,
                                const std::function<void(int)>& mark) {
  PermutedSums w(run.counter);
  std::vector<int> source(static_cast<std::size_t>(run.total));
  CMatrix perLocus;
  perLocus.Create(5, nLoci > 0 ? nLoci : 5);
  const qvl::fst::HetChoice choice = qvl::fst::HetChoiceFromFlags(obj.Settings.FstFlags);
  const int loci = run.counter.Loci();
  for (int r = 0; r < obj.PermutationCount; ++r) {
    mark(r);
    for (int l = 0; l < loci; ++l) {
      run.Draw(genotypes, obj.Draws().random, source.data());
      run.counter.CountLocus(run.pool, l, source.data(), w.sums, w.scratch);
    }
    GlobalValues values{};
    GlobalWc84FromSums(w.sums, choice, obj.UndefinedValue, values, &perLocus);
    tally(values, perLocus);
  }
}

}  // namespace

int FST_GLOBAL_P_WC84(AnalyseDataObj& obj, double& fst, double& gst, double& gstPrime, CMatrix& perLocus, double& pFst,
                      double& pGst, double& pGstPrime, CMatrix& pPerLocus) {
  const double undef = obj.UndefinedValue;
  const int nLoci = obj.LociCount;
  pFst = pGst = pGstPrime = undef;
  for (int row = 0; row < 3; ++row)
    for (int l = 0; l < nLoci; ++l) pPerLocus.Cell(row, l) = undef;
  if (!obj.DataSet || obj.PermutationCount <= 0) return 0;

  const int nPops = obj.DataSet->GetPopAnzahl();
  const int linked = (obj.Settings.FstFlags & FF_LOCI_LINKED) ? 1 : 0;
  const int genotypes = (obj.Settings.FstFlags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  std::unique_ptr<GlobalPermutationRun> storage;
  try {
    storage = std::make_unique<GlobalPermutationRun>(*obj.DataSet, nPops, nLoci, linked != 0);
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    obj.ReportUnfinished("The global permutation test", "not enough memory");
    return -1;
  }
  GlobalPermutationRun& run = *storage;
  double definedFst = 0.0, exceededFst = 0.0;
  double definedGst = 0.0, exceededGst = 0.0, exceededGstPrime = 0.0;

  // One permuted result: the values over loci and the per-locus rows 0
  // (Fst), 3 (Gst) and 4 (Gst').
  auto tally = [&](const GlobalValues& permuted, const CMatrix& permutedPerLocus) {
    if (permuted.fst != undef) {
      definedFst += 1.0;
      if (permuted.fst >= fst) exceededFst += 1.0;
    }
    if (permuted.gst != undef) {
      definedGst += 1.0;
      if (permuted.gst >= gst) exceededGst += 1.0;
      if (permuted.gstPrime >= gstPrime) exceededGstPrime += 1.0;
    }
    for (int l = 0; l < nLoci; ++l) {
      double v = permutedPerLocus.Cell(0, l);
      if (v != undef) {
        run.defined.Cell(0, l) += 1.0;
        if (v >= perLocus.Cell(0, l)) run.exceeded.Cell(0, l) += 1.0;
      }
      v = permutedPerLocus.Cell(3, l);
      if (v != undef) {
        run.defined.Cell(1, l) += 1.0;
        if (v >= perLocus.Cell(3, l)) run.exceeded.Cell(1, l) += 1.0;
        if (permutedPerLocus.Cell(4, l) >= perLocus.Cell(4, l)) run.exceeded.Cell(2, l) += 1.0;
      }
    }
  };

  // Seeded once: the sequence runs on through all permutations.
  obj.Draws().SeedFromClock();
  qvl::ProgressLine progress("Global permutations", obj.PermutationCount, obj.Settings.Quiet);
  // Called before permutation r is drawn, in permutation order.
  const std::function<void(int)> mark = [&](int r) {
    ProgressMark(!progress.marks(), 76, r);
    progress.Update(r);
  };
  if (linked)
    LinkedGlobalPermutations(obj, run, genotypes, nLoci, tally, mark);
  else
    UnlinkedGlobalPermutations(obj, run, genotypes, nLoci, tally, mark);
  progress.Update(obj.PermutationCount);
  progress.Finish();

  pFst = PValue(exceededFst, definedFst, undef);
  pGst = PValue(exceededGst, definedGst, undef);
  pGstPrime = PValue(exceededGstPrime, definedGst, undef);
  for (int l = 0; l < nLoci; ++l) {
    pPerLocus.Cell(0, l) = PValue(run.exceeded.Cell(0, l), run.defined.Cell(0, l), undef);
    pPerLocus.Cell(1, l) = PValue(run.exceeded.Cell(1, l), run.defined.Cell(1, l), undef);
    pPerLocus.Cell(2, l) = PValue(run.exceeded.Cell(2, l), run.defined.Cell(1, l), undef);
  }
  return 0;
}
