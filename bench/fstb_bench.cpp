// Global permutation test on swallowtails.dat (781 individuals, 40
// populations, 10 loci): permutations per second for the four drawing
// modes; the redistribution alone against a plain array pool whose gaps are
// closed by moving the tail; the rebuild of the permuted counters through
// the allele codes against counting allele by allele, and against counting
// straight into the estimator's sums.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/loaddata.h"
#include "benchsupport.h"
#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/global_mix.h"
#include "fstat/global_sums.h"
#include "numeric/randsci.h"

namespace {

// Holds the loaded data set and the observed global statistics that FST_GLOBAL_WC84 fills in main.
// The benchmarks receive a pointer to one shared instance, so a setting changed through obj stays
// changed for the benchmarks that run after it.
struct Loaded {
  std::string folder;
  std::unique_ptr<AnalyseDataObj> obj;
  CMatrix perLocus;
  double fst = 0, fit = 0, fis = 0, gst = 0, gstPrime = 0;
};

// Times the permutation test for one drawing mode. It sets the flags, the permutation count and
// the seed itself, so a result does not depend on which benchmark ran before.
void GlobalPermutations(benchmark::State& state, Loaded* data, std::uint32_t modeFlags) {
  AnalyseDataObj& o = *data->obj;
  o.Settings.FstFlags = FF_H_OBS | FF_GLOBAL | modeFlags;
  // One iteration covers 20 permutations: a reported time of 50 ms means 2.5 ms per permutation,
  // or 400 permutations/s.
  const int perIteration = 20;
  o.PermutationCount = perIteration;
  CMatrix p;
  p.Create(3, o.LociCount);
  double pf, pg, pgp;
  o.Draws().seed.SetFixedSeed(1);
  for (auto _ : state) {
    // Constructed inside the loop, so redirecting and restoring standard output is part of the
    // measured time, spread over the 20 permutations.
    qvlbench::QuietStdout quiet;
    FST_GLOBAL_P_WC84(o, data->fst, data->gst, data->gstPrime, data->perLocus, pf, pg, pgp, p);
    benchmark::DoNotOptimize(pf);
  }
  // The seed setting belongs to the shared object and would otherwise outlast this benchmark.
  o.Draws().seed.ClearFixedSeed();
  state.counters["permutations/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * perIteration, benchmark::Counter::kIsRate);
}

// The data set numbers populations from 1, the returned vector from 0: element 0 is the count of
// population 1.
std::vector<int> ChromosomeCounts(const Loaded& data) {
  std::vector<int> c;
  for (int p = 1; p <= data.obj->DataSet->GetPopAnzahl(); ++p) c.push_back(data.obj->DataSet->GetAnzDatenChromosome(p));
  return c;
}

// The chromosome entries per population of the data and a reassignment table.
struct Reassignment {
  std::vector<int> c;
  int total = 0;
  // Indexed by destination population, then position in it: pop holds the population a chromosome
  // comes from, entry its position there. Counts of {4, 6} give total 10 and rows of 4 and 6
  // elements.
  std::vector<std::vector<int>> entry, pop;
  explicit Reassignment(const Loaded& data) : c(ChromosomeCounts(data)) {
    for (int n : c) {
      total += n;
      entry.emplace_back(static_cast<std::size_t>(n));
      pop.emplace_back(static_cast<std::size_t>(n));
    }
  }
};

// One redistribution of single chromosomes with the order-keeping pool.
void MixFenwick(benchmark::State& state, Loaded* data) {
  Reassignment draw(*data);
  const std::vector<int>& c = draw.c;
  const int total = draw.total;
  std::vector<std::vector<int>>& entry = draw.entry;
  std::vector<std::vector<int>>& pop = draw.pop;
  GlobalPool pool;
  pool.Prepare(c);
  qvl::RandomGenerator random;
  // Seeded once before the loop, so successive iterations continue one random sequence and time
  // different redistributions, while each run of the benchmark starts from the same point.
  random.Seed(1);
  for (auto _ : state) {
    MakeMixGlobal(static_cast<int>(c.size()), entry, pop, c, total, pool, 0, random);
    benchmark::DoNotOptimize(entry[0][0]);
  }
}

// The same draws with an array pool (gap closed by moving the tail) and a
// linear ConvertNum for each position.
void MixPlainArray(benchmark::State& state, Loaded* data) {
  std::vector<int> c = ChromosomeCounts(*data);
  const int nPops = static_cast<int>(c.size());
  int total = 0;
  std::vector<std::vector<int>> entry, pop;
  for (int n : c) {
    total += n;
    entry.emplace_back(static_cast<std::size_t>(n));
    pop.emplace_back(static_cast<std::size_t>(n));
  }
  std::vector<int> pool(static_cast<std::size_t>(total));
  qvl::RandomGenerator random;
  random.Seed(1);
  for (auto _ : state) {
    // The previous iteration has shifted the pool's contents, so the running numbers 0 to total -
    // 1 are written afresh; this refill is timed too.
    for (int i = 0; i < total; ++i) pool[static_cast<std::size_t>(i)] = i;
    int n = total;
    // Destinations are filled from the last position down. With total 10 the first draw picks
    // among 10 entries and fills position 9, the second picks among the remaining 9 and fills
    // position 8.
    while (n > 1) {
      int j = static_cast<int>(qvl::Scaled(random, static_cast<float>(n)));
      int sp, se, dp, de;
      // Splits a running number into population and entry, both from 0: with counts {4, 6}, number
      // 5 becomes population 1, entry 1. The first call resolves the source, the second the
      // destination.
      ConvertNum(nPops, c, pool[static_cast<std::size_t>(j)], sp, se);
      ConvertNum(nPops, c, n - 1, dp, de);
      entry[static_cast<std::size_t>(dp)][static_cast<std::size_t>(de)] = se;
      pop[static_cast<std::size_t>(dp)][static_cast<std::size_t>(de)] = sp;
      // Shifting keeps the remaining entries in order; putting the last one into the gap would
      // make later draws pick other entries for the same random numbers. With n = 10 and j = 3,
      // six elements move.
      for (int k = j; k < n - 1; ++k) pool[static_cast<std::size_t>(k)] = pool[static_cast<std::size_t>(k) + 1];
      --n;
    }
    benchmark::DoNotOptimize(entry[0][0]);
  }
}

// One rebuild of all permuted counters (10 loci, a new redistribution per
// locus), counting through the allele codes or allele by allele.
void Rebuild(benchmark::State& state, Loaded* data, bool coded) {
  const Datensatz& set = *data->obj->DataSet;
  Reassignment draw(*data);
  const std::vector<int>& c = draw.c;
  const int total = draw.total;
  std::vector<std::vector<int>>& entry = draw.entry;
  std::vector<std::vector<int>>& pop = draw.pop;
  // One row more than there are populations: 40 populations give 41 rows, each with one counter
  // per locus.
  CounterTable mix(c.size() + 1);
  for (CounterRow& row : mix) row.resize(static_cast<std::size_t>(set.GetLociAnzahl()));
  GlobalPool pool;
  pool.Prepare(c);
  // The two variants differ in this step alone. The call in the loop is the same for both, so the
  // prepared state of the pool decides how the alleles are counted. The preparation itself is not
  // timed.
  if (coded) pool.PrepareAlleles(set);
  qvl::RandomGenerator random;
  random.Seed(1);
  for (auto _ : state) {
    CountMixGlobal(set, mix, entry, pop, c, total, pool, 0, 0, random);
    benchmark::DoNotOptimize(mix[0][0].numAlleles);
  }
}

// The same rebuild counted straight into the estimator's sums.
void RebuildSums(benchmark::State& state, Loaded* data) {
  const Datensatz& set = *data->obj->DataSet;
  Reassignment draw(*data);
  const std::vector<int>& c = draw.c;
  const int total = draw.total;
  std::vector<std::vector<int>>& entry = draw.entry;
  std::vector<std::vector<int>>& pop = draw.pop;
  GlobalPool pool;
  pool.Prepare(c);
  GlobalSumCounter counter;
  // The order of the setup matters: the counter is prepared from a pool that already knows the
  // chromosome counts, and sums and scratch are then started from the prepared counter.
  counter.Prepare(set, pool, set.GetLociAnzahl(), false);
  GlobalSums sums;
  counter.StartSums(sums);
  GlobalSumCounter::Scratch scratch;
  counter.StartScratch(scratch);
  std::vector<int> source(static_cast<std::size_t>(total));
  qvl::RandomGenerator random;
  random.Seed(1);
  for (auto _ : state) {
    for (int l = 0; l < counter.Loci(); ++l) {
      // A new redistribution for each locus matches the unlinked loci of Rebuild, so the two
      // timings cover the same kind of work.
      MakeMixGlobal(static_cast<int>(c.size()), entry, pop, c, total, pool, 0, random);
      // Flattens the two nested tables into one array with a source position per chromosome, the
      // form in which CountLocus takes the reassignment.
      SourcePositions(pool, entry, pop, c, source.data());
      counter.CountLocus(pool, l, source.data(), sums, scratch);
    }
    benchmark::DoNotOptimize(sums.samples[0].copies);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Load a copy of the data in a temporary folder: the load makes its
  // result folder beside the data file.
  char pattern[] = "/tmp/fstb_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  Loaded data;
  data.folder = pattern;
  std::filesystem::copy_file(std::string(QVL_EXAMPLE_DATA) + "/swallowtails.dat", data.folder + "/swallowtails.dat");
  {
    qvlbench::QuietStdout quiet;
    data.obj = LoadDataSet(data.folder + "/swallowtails.dat", "", nullptr);
    if (data.obj) data.obj->CountAllels();
  }
  // The null test must come first, since PopCounts is reached through the object. An empty
  // PopCounts means that no allele counts are available to test.
  if (!data.obj || data.obj->PopCounts.empty()) {
    std::fprintf(stderr, "cannot load swallowtails.dat\n");
    return 1;
  }
  AnalyseDataObj& o = *data.obj;
  // GlobalPermutations sets these same two flags and adds its mode, so observed and permuted
  // statistics are computed under the same basic settings.
  o.Settings.FstFlags = FF_H_OBS | FF_GLOBAL;
  data.perLocus.Create(5, o.LociCount);
  FST_GLOBAL_WC84(o, data.fst, data.fit, data.fis, data.gst, data.gstPrime, &data.perLocus, o.PopCounts, o.LociCount,
                  o.DataSet->GetPopAnzahl());

  // Registration stores the pointer and runs nothing yet, so data has to stay alive until
  // RunSpecifiedBenchmarks returns. The mode 0u adds no flag: single chromosomes are drawn, loci
  // unlinked.
  benchmark::RegisterBenchmark("GlobalPermutation/chromosomes", GlobalPermutations, &data, 0u)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GlobalPermutation/genotypes", GlobalPermutations, &data, FF_RESAMPLE_GENOTYPES)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GlobalPermutation/linked", GlobalPermutations, &data, FF_LOCI_LINKED)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GlobalPermutation/genotypesLinked", GlobalPermutations, &data,
                               FF_LOCI_LINKED | FF_RESAMPLE_GENOTYPES)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("MakeMixGlobal/fenwick", MixFenwick, &data)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("MakeMixGlobal/plainArray", MixPlainArray, &data)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("CountMixGlobal/coded", Rebuild, &data, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("CountMixGlobal/alleleByAllele", Rebuild, &data, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("GlobalSumCounter/perLocus", RebuildSums, &data)->Unit(benchmark::kMicrosecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  data.obj.reset();
  // With an error code, remove_all reports a failure without throwing; the exit status stays 0
  // even if the folder cannot be removed.
  std::error_code ec;
  std::filesystem::remove_all(data.folder, ec);
  return 0;
}
