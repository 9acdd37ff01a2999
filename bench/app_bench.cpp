// Costs of the control layer: the load of a bundled data set (check, result
// folder, reader) and a whole default pipeline run on it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/loaddata.h"

namespace {

// A scratch folder holding a copy of one bundled data set; removed at the end.
class Scratch {
 public:
  explicit Scratch(const char* dataSet) {
    char pattern[] = "/tmp/qvlbench.XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
    char cwd[4097];
    if (getcwd(cwd, sizeof cwd) != nullptr) home_ = cwd;
    const std::string copy = "cp '" + std::string(QVL_EXAMPLE_DATA) + "/" + dataSet + "' '" + path_ + "/'";
    if (path_.empty() || std::system(copy.c_str()) != 0) path_.clear();
  }
  ~Scratch() {
    if (!home_.empty() && chdir(home_.c_str()) != 0) std::perror("chdir");
    if (!path_.empty() && std::system(("rm -rf '" + path_ + "'").c_str()) != 0) std::perror("rm");
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string home_;
};

// Loads the data set once per iteration; every load makes its own result folder.
void LoadBenchmark(benchmark::State& state, const char* dataSet, bool run) {
  Scratch scratch(dataSet);
  if (scratch.path().empty() || chdir(scratch.path().c_str()) != 0) {
    state.SkipWithError("no scratch folder");
    return;
  }
  std::FILE* sink = std::freopen("/dev/null", "w", stdout);  // the console messages
  for (auto _ : state) {
    std::unique_ptr<AnalyseDataObj> data = LoadDataSet(dataSet, std::string(), nullptr);
    if (!data) {
      state.SkipWithError("load failed");
      break;
    }
    if (run) {
      data->Settings = CommandLineDefaultSettings();
      data->WriteOutput(1, 0);
    }
    benchmark::DoNotOptimize(data->LociCount);
  }
  if (sink != nullptr) std::fflush(stdout);
}

void BM_LoadNancycats(benchmark::State& state) { LoadBenchmark(state, "nancycats.dat", false); }
void BM_LoadSwallowtails(benchmark::State& state) { LoadBenchmark(state, "swallowtails.dat", false); }
void BM_DefaultRunNancycats(benchmark::State& state) { LoadBenchmark(state, "nancycats.dat", true); }
BENCHMARK(BM_LoadNancycats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSwallowtails)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultRunNancycats)->Unit(benchmark::kMillisecond);

}  // namespace

// The analyses write their progress to standard output, which the loads
// send to /dev/null; the benchmark table goes to standard error.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
