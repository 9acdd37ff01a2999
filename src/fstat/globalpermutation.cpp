// Global permutation test: the chromosomes (or whole individuals) of all
// populations are redistributed at random over the populations, keeping
// every population's size, and the global estimator is evaluated again.
// A p-value is the share of permutations whose statistic reaches the
// observed one.
#include <memory>
#include <new>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "output/ausgabe.h"
#include "output/progress.h"
#include "fstat/global_mix.h"
#include "numeric/randsci.h"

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
                              std::vector<std::vector<int>>& srcPop, const std::vector<int>& c,
                              int total, GlobalPool& pool, int linked, int genotypes, qvl::RandomGenerator& random) {
  const int nPops = static_cast<int>(c.size());
  if (mix.size() < c.size() + 1 || srcEntry.size() < c.size() || srcPop.size() < c.size()) return 1;
  std::size_t nLoci = data.loci.size() < static_cast<std::size_t>(data.numLoci > 0 ? data.numLoci : 0)
                          ? data.loci.size()
                          : static_cast<std::size_t>(data.numLoci > 0 ? data.numLoci : 0);
  for (const CounterRow& row : mix)
    if (row.size() < nLoci) nLoci = row.size();
  // Allele codes prepared for this data set: count through the row cache.
  const bool coded = pool.HasAlleles(data.numLoci) && pool.Total() == total;
  if (linked) MakeMixGlobal(nPops, srcEntry, srcPop, c, total, pool, genotypes, random);
  for (int l = 0; static_cast<std::size_t>(l) < nLoci; ++l) {
    const std::size_t li = static_cast<std::size_t>(l);
    AllelCount& pooled = mix[0][li];
    pooled.Clr();
    if (!linked) MakeMixGlobal(nPops, srcEntry, srcPop, c, total, pool, genotypes, random);
    if (coded) {
      const int* codes = pool.Codes(l);
      const std::vector<int>& sizes = pool.Sizes(l);
      pool.pooledRows.Start(sizes.size());
      for (int k = 0; k < nPops; ++k) {
        AllelCount& counter = mix[static_cast<std::size_t>(k) + 1][li];
        counter.Clr();
        pool.popRows.Start(sizes.size());
        const int* entries = srcEntry[static_cast<std::size_t>(k)].data();
        const int* pops = srcPop[static_cast<std::size_t>(k)].data();
        for (int s = 0; s < c[static_cast<std::size_t>(k)]; ++s) {
          const int code = codes[pool.Offset(pops[s]) + entries[s]];
          AddCoded(counter, pool.popRows, code, sizes.data());
          AddCoded(pooled, pool.pooledRows, code, sizes.data());
        }
      }
      continue;
    }
    const LociObj& locus = data.loci[li];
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
  return 0;
}

namespace {

// Working storage of one test run, allocated once and reused by every
// permutation; all of it is had before the first permutation.
struct GlobalPermutationRun {
  CounterTable counters;  // pooled row, then one row per population
  std::vector<int> c;     // chromosome entries per population
  int total = 0;
  std::vector<std::vector<int>> srcEntry;
  std::vector<std::vector<int>> srcPop;
  GlobalPool pool;
  CMatrix perLocus;  // permuted per-locus results (5 rows)
  CMatrix defined;   // defined permuted values: row 0 Fst, row 1 Gst and Gst'
  CMatrix exceeded;  // permuted >= observed: rows Fst, Gst, Gst'

  GlobalPermutationRun(const Datensatz& data, int nPops, int nLoci) {
    counters.resize(static_cast<std::size_t>(nPops) + 1);
    for (CounterRow& row : counters) row.resize(static_cast<std::size_t>(nLoci > 0 ? nLoci : 0));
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
    pool.PrepareAlleles(data);
    perLocus.Create(5, nLoci > 0 ? nLoci : 5);
    defined.Create(2, nLoci > 0 ? nLoci : 2);
    exceeded.Create(3, nLoci > 0 ? nLoci : 3);
    defined.SetZero();
    exceeded.SetZero();
  }
};

// E / D, 1 / D when no permuted value reached the observed one, undefined
// without any defined permuted value.
double PValue(double exceeded, double defined, double undefined) {
  if (defined <= 0.0) return undefined;
  if (exceeded > 0.0) return exceeded / defined;
  return 1.0 / defined;
}

}  // namespace

int FST_GLOBAL_P_WC84(AnalyseDataObj& obj, double& fst, double& gst, double& gstPrime,
                                      CMatrix& perLocus, double& pFst, double& pGst,
                                      double& pGstPrime, CMatrix& pPerLocus) {
  const double undef = obj.UndefinedValue;
  const int nLoci = obj.LociCount;
  pFst = pGst = pGstPrime = undef;
  for (int row = 0; row < 3; ++row)
    for (int l = 0; l < nLoci; ++l) pPerLocus.Cell(row, l) = undef;
  if (!obj.DataSet || obj.PermutationCount <= 0) return 0;

  const int nPops = obj.DataSet->GetPopAnzahl();
  std::unique_ptr<GlobalPermutationRun> storage;
  try {
    storage = std::make_unique<GlobalPermutationRun>(*obj.DataSet, nPops, nLoci);
  } catch (const std::bad_alloc&) {
    AUSGABE(18, nullptr);
    obj.ReportUnfinished("The global permutation test", "not enough memory");
    return -1;
  }
  GlobalPermutationRun& run = *storage;
  const int linked = (obj.Settings.FstFlags & FF_LOCI_LINKED) ? 1 : 0;
  const int genotypes = (obj.Settings.FstFlags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  double definedFst = 0.0, exceededFst = 0.0;
  double definedGst = 0.0, exceededGst = 0.0, exceededGstPrime = 0.0;

  // Seeded once: the sequence runs on through all permutations.
  obj.Draws().SeedFromClock();
  qvl::ProgressLine progress("Global permutations", obj.PermutationCount);
  for (int r = 0; r < obj.PermutationCount; ++r) {
    if (!progress.active()) AUSGABE(76, r);
    progress.Update(r);
    CountMixGlobal(*obj.DataSet, run.counters, run.srcEntry, run.srcPop, run.c, run.total, run.pool,
                            linked, genotypes, obj.Draws().random);
    double pf, pfit, pfis, pg, pgp;
    FST_GLOBAL_WC84(obj, pf, pfit, pfis, pg, pgp, &run.perLocus, run.counters, nLoci, nPops);
    if (pf != undef) {
      definedFst += 1.0;
      if (pf >= fst) exceededFst += 1.0;
    }
    if (pg != undef) {
      definedGst += 1.0;
      if (pg >= gst) exceededGst += 1.0;
      if (pgp >= gstPrime) exceededGstPrime += 1.0;
    }
    for (int l = 0; l < nLoci; ++l) {
      double v = run.perLocus.Cell(0, l);
      if (v != undef) {
        run.defined.Cell(0, l) += 1.0;
        if (v >= perLocus.Cell(0, l)) run.exceeded.Cell(0, l) += 1.0;
      }
      v = run.perLocus.Cell(3, l);
      if (v != undef) {
        run.defined.Cell(1, l) += 1.0;
        if (v >= perLocus.Cell(3, l)) run.exceeded.Cell(1, l) += 1.0;
        if (run.perLocus.Cell(4, l) >= perLocus.Cell(4, l)) run.exceeded.Cell(2, l) += 1.0;
      }
    }
  }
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
