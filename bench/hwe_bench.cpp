// The Hardy-Weinberg kernel: the cost of one Markov-chain step on a table
// with 20 alleles, and the exact enumeration of 20-individual tables with 6
// alleles (one with about 1.6 million tables, beyond a run's budget, and
// one within it). The whole analysis on the large generated data set is
// timed by bench/hwe_large.sh.
#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

#include "hwe/hwkernel.h"

namespace {

using qvl::hwe::GenotypeTable;

// 60 individuals at 20 alleles, every allele present.
GenotypeTable TwentyAlleles() {
  std::vector<std::pair<int, int>> g;
  for (int i = 0; i < 60; ++i) {
    const int a = i % 20, b = (i * 7 + 3) % 20;
    g.emplace_back(std::max(a, b), std::min(a, b));
  }
  return qvl::hwe::TableOf(20, g);
}

void ChainStep20Alleles(benchmark::State& state) {
  qvl::hwe::Chain chain(TwentyAlleles(), qvl::StreamRandom(1, "hwe", 0));
  const long steps = 1000000;
  for (auto _ : state) {
    chain.Run(steps, true);
    benchmark::DoNotOptimize(chain.TakeCounts());
  }
  state.SetItemsProcessed(state.iterations() * steps);
  state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(state.iterations() * steps),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ChainStep20Alleles)->Unit(benchmark::kMillisecond);

// Allele copies (12, 7, 6, 5, 5, 5): 1,626,513 tables.
GenotypeTable Even6() {
  return qvl::hwe::TableOf(6, {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 3}, {4, 1}, {4, 4},
                               {5, 0}, {5, 5}, {0, 0}, {1, 0}, {3, 2}, {4, 3}, {5, 4}, {5, 1}, {2, 0}, {0, 0}});
}
// Allele copies (22, 6, 4, 4, 2, 2): a common allele, fewer tables.
GenotypeTable Skewed6() {
  return qvl::hwe::TableOf(6, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {2, 0},
                               {2, 1}, {3, 0}, {3, 2}, {3, 3}, {4, 0}, {4, 1}, {5, 0}, {5, 0}, {0, 0}, {2, 0}});
}

void Enumerate6Alleles(benchmark::State& state) {
  const GenotypeTable t = state.range(0) == 0 ? Even6() : Skewed6();
  long tables = 0;
  for (auto _ : state) {
    qvl::hwe::TestValues v;
    benchmark::DoNotOptimize(qvl::hwe::Enumerate(t, 100000000, v, tables));
    benchmark::DoNotOptimize(v.p);
  }
  state.counters["tables"] = static_cast<double>(tables);
}
BENCHMARK(Enumerate6Alleles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
