// Costs of the allele counter: creating tables of counters, counting a
// sample, reusing a counter with Clr, random discarding and rarefaction.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/lociclass.h"
#include "numeric/randsci.h"

namespace {

// A population of `individuals` with sizes spread over `alleles` values.
std::vector<int> Sample(int individuals, int alleles) {
  std::vector<int> sizes;
  qvl::RandomGenerator random;
  // The fixed seed gives every benchmark the same sizes on each run, so timings stay comparable.
  random.Seed(42);
  // Two values per individual, so 30 individuals give 60 entries; neighbours at i and i + 1 form
  // one pair.
  for (int i = 0; i < 2 * individuals; ++i)
    sizes.push_back(100 + 2 * static_cast<int>(qvl::Scaled(random, static_cast<float>(alleles))));
  return sizes;
}

void BM_CreateCounterTable(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Built inside the timed loop, so allocating and freeing the rows both count towards the
    // result.
    CounterTable table(static_cast<std::size_t>(rows));
    for (CounterRow& row : table) row.resize(10);  // ten loci
    benchmark::DoNotOptimize(table.data());
  }
  // Counts single counters, not tables: 20 rows of ten make 200 items per iteration.
  state.SetItemsProcessed(state.iterations() * rows * 10);
}
BENCHMARK(BM_CreateCounterTable)->Arg(20)->Arg(1000);

void BM_CountSample(benchmark::State& state) {
  const std::vector<int> sizes = Sample(static_cast<int>(state.range(0)), 15);
  for (auto _ : state) {
    // A new counter each time keeps its construction and growth in the measurement, unlike the
    // reuse in BM_ClrAndRecount.
    AllelCount c;
    for (int s : sizes) c.AddAllel(s, 0);
    c.SortAllele();
    benchmark::DoNotOptimize(c.numAlleles);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(sizes.size()));
}
BENCHMARK(BM_CountSample)->Arg(30)->Arg(500);

void BM_ClrAndRecount(benchmark::State& state) {
  const std::vector<int> sizes = Sample(30, 15);
  AllelCount c;
  for (auto _ : state) {
    // The counter outlives the iteration, so without this the counts of earlier rounds would pile
    // up.
    c.Clr();
    for (int s : sizes) c.AddAllel(s, 0);
    benchmark::DoNotOptimize(c.CalcHet());
  }
}
BENCHMARK(BM_ClrAndRecount);

void BM_RandomDiscarding200(benchmark::State& state) {
  const std::vector<int> sizes = Sample(static_cast<int>(state.range(0)), 15);
  AllelCount c;
  for (int s : sizes) c.AddAllel(s, 1);
  // The replicates of one counter (RDEnd's progress marker left out).
  qvl::RandomGenerator random;
  for (auto _ : state) {
    // The argument matches the number of replicates in the loop below; change both together.
    c.StartRD(200);
    for (int r = 0; r < 200; ++r) {
      // Feeds one pair per step: 60 sizes give 30 calls per replicate. Writing the bound as i + 1
      // avoids the unsigned wrap of size() - 1 on an empty sample.
      for (std::size_t i = 0; i + 1 < sizes.size(); i += 2) c.AddHaploidSet(sizes[i], sizes[i + 1], random);
      c.CalcRDF();
      c.DataTestRD();
      // Reset by hand between replicates, because RDEnd is not called here.
      c.rdDrawn = 0;
    }
    benchmark::DoNotOptimize(c.rdSumHet);
  }
}
BENCHMARK(BM_RandomDiscarding200)->Arg(30);

void BM_Rarefaction(benchmark::State& state) {
  const std::vector<int> sizes = Sample(static_cast<int>(state.range(0)), 25);
  AllelCount c;
  for (int s : sizes) c.AddAllel(s, 0);
  // Shared by all iterations, so its construction stays out of the timing.
  CFactorial factorials;
  for (auto _ : state) {
    long double var = 0;
    benchmark::DoNotOptimize(c.CalcRarefraction(20, var, factorials));
  }
}
BENCHMARK(BM_Rarefaction)->Arg(50)->Arg(500);

}  // namespace

BENCHMARK_MAIN();
