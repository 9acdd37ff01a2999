// Loading a large data file: the check and the reader on a generated file of
// 1,350 individuals at 678 loci with two allele columns (about 7 MB).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchsupport.h"
#include "core/analysedataobj.h"

namespace {

constexpr int kIndividuals = 1350;
constexpr int kLoci = 678;
constexpr int kPopulations = 27;

// Writes the generated file into a fresh temporary folder; returns its path.
std::string MakeDataFile(std::size_t& bytes) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qvlbench.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  std::string path = pattern + "/big.dat";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::string();
  std::fputs("2\t\t", file);
  for (int l = 0; l < kLoci; ++l) std::fputs("\t4\t", file);
  std::fputs("\n\t\t", file);
  for (int l = 0; l < kLoci; ++l) std::fprintf(file, "\tLoc%d\tLoc%db", l + 1, l + 1);
  std::fputs("\n", file);
  std::uint32_t state = 1;
  for (int i = 0; i < kIndividuals; ++i) {
    std::fprintf(file, "Pop%02d\t%c\t%d", i * kPopulations / kIndividuals + 1, i % 7 ? 'd' : 'h', i % 4);
    for (int c = 0; c < 2 * kLoci; ++c) {
      state = state * 1664525u + 1013904223u;
      if ((state >> 28) == 0)
        std::fputs("\t?", file);
      else
        std::fprintf(file, "\t%u", 100 + (state >> 16) % 180);
    }
    std::fputs("\n", file);
  }
  bytes = static_cast<std::size_t>(std::ftell(file));
  std::fclose(file);
  return path;
}

// Check alone (read = false) or check and reader (read = true).
void LoadDataFile(benchmark::State& state, bool read) {
  std::size_t bytes = 0;
  const std::string path = MakeDataFile(bytes);
  if (path.empty()) {
    state.SkipWithError("cannot write the data file");
    return;
  }
  int populations = 0;
  bool ok = true;
  {
    // The reader prints one dot per data line; keep the console clean.
    qvlbench::QuietStdout quiet;
    for (auto _ : state) {
      std::FILE* file = std::fopen(path.c_str(), "rb");
      AnalyseDataObj obj;
      obj.DataFileName = path;
      ok = ok && obj.CheckDataFile(file) == 0 && (!read || obj.GetDataFile(file) == 0);
      populations = obj.PopulationCount;
      benchmark::DoNotOptimize(obj.DataSet.get());
      std::fclose(file);
    }
  }
  if (!ok || populations != kPopulations) state.SkipWithError("the generated file did not load");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
  std::remove(path.c_str());
  std::remove(path.substr(0, path.rfind('/')).c_str());
}

void BM_CheckDataFile(benchmark::State& state) { LoadDataFile(state, false); }
void BM_CheckAndReadDataFile(benchmark::State& state) { LoadDataFile(state, true); }
BENCHMARK(BM_CheckDataFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckAndReadDataFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
