// Costs of the format conversions and of the heterozygosity range on a data
// set of 1,350 individuals in 79 populations at 678 loci (generated: sizes
// 100..122 in steps of 2, 3 % missing alleles, 5 % inbred individuals).
//
//   build/bench/convert_bench                          all benchmarks
//   build/bench/convert_bench --benchmark_filter=Gene  one of them
//
// Each benchmark runs the analysis once per iteration in a fresh result
// folder under the system's temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "benchsupport.h"
#include "core/analysedataobj.h"
#include "hetrange/hetrangebatch.h"
#include "hetrange/hetrangework.h"
#include "hetrange/slotdrawer.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/textcells.h"

namespace {

constexpr int kPopulations = 79;
constexpr int kIndividuals = 1350;
constexpr int kLoci = 678;

std::string MakeFolder() {
  char pattern[] = "/tmp/qvl_convert_bench_XXXXXX";
  const char* dir = mkdtemp(pattern);
  return dir ? std::string(dir) : std::string("/tmp");
}

// Writes the generated data file and returns its path.
std::string WriteDataFile(const std::string& folder) {
  const std::string path = folder + "/bench.dat";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return path;
  qvl::RandomGenerator random;
  random.Seed(2024);
  std::fputs("2\t\t", f);
  for (int l = 0; l < kLoci; ++l) std::fputs("\t2\t", f);
  std::fputs("\n\t\t", f);
  for (int l = 0; l < kLoci; ++l) std::fputs("\t0\t", f);
  std::fputs("\n\t\t", f);
  for (int l = 0; l < kLoci; ++l) std::fprintf(f, "\tL%d\tL%db", l + 1, l + 1);
  std::fputs("\n", f);
  int written = 0;
  for (int p = 0; p < kPopulations; ++p) {
    const int n = kIndividuals / kPopulations + (p < kIndividuals % kPopulations ? 1 : 0);
    for (int i = 0; i < n; ++i, ++written) {
      const bool inbred = random.Next() < 0.05f;
      std::fprintf(f, "Pop%02d\t%s\t%d", p + 1, inbred ? "h" : "d", p % 4);
      for (int l = 0; l < kLoci; ++l) {
        for (int c = 0; c < 2; ++c) {
          if (random.Next() < 0.03f)
            std::fputs("\t", f);
          else
            std::fprintf(f, "\t%d", 100 + 2 * static_cast<int>(qvl::Scaled(random, 12.0f)));
        }
      }
      std::fputs("\n", f);
    }
  }
  std::fclose(f);
  return path;
}

// The loaded data set, shared by all benchmarks (loaded once); its folder
// with every result is removed at exit.
struct Loaded {
  std::string folder;
  std::unique_ptr<AnalyseDataObj> obj;
  Loaded() = default;
  Loaded(Loaded&& other) noexcept : folder(std::move(other.folder)), obj(std::move(other.obj)) { other.folder.clear(); }
  ~Loaded() {
    if (folder.size() > 5 && folder.compare(0, 5, "/tmp/") == 0) {
      if (chdir("/tmp") != 0) return;
      obj.reset();
      const std::string command = "rm -rf '" + folder + "'";
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cleanup of %s failed\n", folder.c_str());
    }
  }
};

Loaded& Data() {
  static Loaded loaded = [] {
    Loaded l;
    l.folder = MakeFolder();
    const std::string path = WriteDataFile(l.folder);
    l.obj = std::make_unique<AnalyseDataObj>();
    l.obj->DataFileName = "bench.dat";
    l.obj->DataFileBaseName = "bench.dat";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
      l.obj->CheckDataFile(f);
      l.obj->GetDataFile(f);
      std::fclose(f);
    }
    l.obj->ResultFolderPath = l.folder;
    if (chdir(l.folder.c_str()) != 0) std::perror("chdir");
    l.obj->CountAllels();
    return l;
  }();
  return loaded;
}

// Every result of the previous iteration is removed before the next one.
void Clean(const Loaded& l) {
  const std::string command = "rm -rf '" + l.folder + "/Formats&Data' '" + l.folder + "/Resampling_data'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cleanup failed\n");
}

// Runs `analysis` once per iteration on a clean result folder, with the
// console silenced; `reseed` starts each run from the same seed.
template <class Analysis>
void TimeEach(benchmark::State& state, const Loaded& l, Analysis analysis, bool reseed = false) {
  for (auto _ : state) {
    state.PauseTiming();
    Clean(l);
    if (reseed) l.obj->Draws().random.Seed(1);
    state.ResumeTiming();
    qvlbench::QuietStdout quiet;
    benchmark::DoNotOptimize(analysis());
  }
}

// A conversion with the given format switches set for its run only.
template <class Analysis>
void TimeConversion(benchmark::State& state, std::uint32_t switches, Analysis analysis) {
  Loaded& l = Data();
  const std::uint32_t saved = l.obj->Settings.Switches;
  l.obj->Settings.Switches |= switches;
  TimeEach(state, l, analysis);
  l.obj->Settings.Switches = saved;
}

void BM_GenePop(benchmark::State& state) {
  TimeConversion(state, 0, [] { return Data().obj->MakeGenePop(); });
}
BENCHMARK(BM_GenePop)->Unit(benchmark::kMillisecond);

void BM_NextFormates(benchmark::State& state) {
  TimeConversion(state, SW_FMT_MSVAR | SW_FMT_ARLEQUIN | SW_FMT_MIGRATE, [] { return Data().obj->MakeNextFormates(); });
}
BENCHMARK(BM_NextFormates)->Unit(benchmark::kMillisecond);

// 79 populations make 3,081 pair files.
void BM_IMFormat(benchmark::State& state) {
  TimeConversion(state, SW_FMT_IM, [] { return Data().obj->MakeIMFormat(); });
}
BENCHMARK(BM_IMFormat)->Unit(benchmark::kMillisecond)->Iterations(2);

// The heterozygosity range with state.range(0) replicas and the default flags
// (zero correction, chromosome sampling, loci independent), with or without
// the replica files.
void TimeHetRange(benchmark::State& state, bool replicaFiles) {
  Loaded& l = Data();
  l.obj->Settings.HetRangeReplicas = static_cast<int>(state.range(0));
  const std::uint32_t flags = l.obj->Settings.HetRangeFlags;
  if (!replicaFiles) l.obj->Settings.HetRangeFlags &= ~HF_REPLICA_FILES;
  TimeEach(
      state, l, [&l] { return l.obj->CalcHetRange(); }, true);
  l.obj->Settings.HetRangeFlags = flags;
  state.counters["draws"] = static_cast<double>(kLoci) * 2.0 * kIndividuals * static_cast<double>(state.range(0));
}

void BM_HetRange(benchmark::State& state) { TimeHetRange(state, true); }
BENCHMARK(BM_HetRange)->Unit(benchmark::kSecond)->Arg(100)->Arg(1000)->Iterations(1);

void BM_HetRangeNoReplicaFiles(benchmark::State& state) { TimeHetRange(state, false); }
BENCHMARK(BM_HetRangeNoReplicaFiles)->Unit(benchmark::kSecond)->Arg(100)->Arg(1000)->Iterations(1);

// The draw chain of BM_HetRange alone: the thread that walks the generator
// draws every replica of every population, in the same batches and from the
// same seed, with nothing evaluated. The whole run cannot be faster than
// this; with enough threads the statistics hide behind it.
void BM_HetRangeDrawChain(benchmark::State& state) {
  Loaded& l = Data();
  const Datensatz& data = *l.obj->DataSet;
  const HetRangeMode mode(l.obj->Settings.HetRangeFlags);
  const int replicas = static_cast<int>(state.range(0));
  const int threads = qvl::ThreadCount(l.obj->Settings.Threads);
  HetRangeWork work;
  work.Setup(data);
  HetRangeDrawing drawing;
  HetRangeDraws draws[3];  // in turn, as the run takes them
  for (auto _ : state) {
    qvl::RandomGenerator random;
    random.Seed(1);
    for (int p = 1; p <= data.GetPopAnzahl(); ++p) {
      work.Prepare(data, p);
      const std::size_t perReplica =
          static_cast<std::size_t>(mode.Rows(work.nLoci)) * static_cast<std::size_t>(mode.Draws(work.slots));
      const int perBatch = HetRangeBatchReplicas(threads, perReplica, work.nLoci, replicas);
      for (int drawn = 0, b = 0; drawn < replicas; b = (b + 1) % 3) {
        const int count = std::min(perBatch, replicas - drawn);
        drawing.Draw(random, work, mode, drawn, count, draws[b]);
        drawn += count;
      }
    }
    benchmark::DoNotOptimize(draws[0].indices.data());
    benchmark::DoNotOptimize(random.Next());
  }
  state.counters["draws"] = static_cast<double>(kLoci) * 2.0 * kIndividuals * static_cast<double>(state.range(0));
}
BENCHMARK(BM_HetRangeDrawChain)->Unit(benchmark::kSecond)->Arg(100)->Arg(1000)->Iterations(1);

// The generator alone: the resampling draws one value per allele slot, locus
// and replica, 1.83e9 values for 1,000 replicas of this data set.
void BM_Rand2(benchmark::State& state) {
  qvl::RandomGenerator random;
  random.Seed(3);
  for (auto _ : state) benchmark::DoNotOptimize(random.Next());
}
BENCHMARK(BM_Rand2);

// The generator in batches of 34 (one locus of a population of 17), as the
// resampling loops draw.
void BM_Rand2Batch(benchmark::State& state) {
  qvl::RandomGenerator generator;
  generator.Seed(3);
  float sum = 0;
  for (auto _ : state) {
    generator.Generate(34, [&sum](float u) { sum += u; });
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 34);
}
BENCHMARK(BM_Rand2Batch);

// The slot drawer in runs of 34 drawn indices (one locus of a population of
// 17), as the resampling draws them; argument 0 is the best
// build of its loop for this processor, 1 the portable one. The draws form
// one chain through the generator's shuffle table, so this rate bounds the
// whole heterozygosity range: 1.83e9 draws for 1,000 replicas here.
void BM_SlotDrawer(benchmark::State& state) {
  qvl::RandomGenerator generator;
  generator.Seed(3);
  generator.Next();
  qvl::SlotDrawer drawer(state.range(0) == 0 ? qvl::SlotDrawer::Build::kBest : qvl::SlotDrawer::Build::kPortable);
  drawer.Begin(generator, 34);
  std::vector<int> drawn(34);
  for (auto _ : state) {
    drawer.DrawIndices(34, drawn.data());
    benchmark::DoNotOptimize(drawn.data());
  }
  drawer.End(generator);
  state.SetItemsProcessed(state.iterations() * 34);
}
BENCHMARK(BM_SlotDrawer)->Arg(0)->Arg(1);

// "%f" cells of the replica files: heterozygosities, variances, allele numbers.
void BM_AppendFixed(benchmark::State& state) {
  std::vector<double> values;
  qvl::RandomGenerator generator;
  generator.Seed(5);
  for (int i = 0; i < 3000; ++i) {
    const double u = generator.Next();
    values.push_back(i % 3 == 0 ? u : i % 3 == 1 ? 4.5 * u : static_cast<double>(static_cast<int>(12 * u)));
  }
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double v : values) qvl::AppendFixed(out, v);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(values.size()));
}
BENCHMARK(BM_AppendFixed);

}  // namespace

BENCHMARK_MAIN();
