// Timing and peak memory of the distance runs on a large synthetic data set:
// all nine individual measures for 1,350 individuals and 678 loci, and one
// bootstrap replicate of the population distances.
//
// Usage: distance_bench [individuals loci populations [threads]]
// Progress output of the runs goes to /dev/null; the report goes to stderr.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "distance/distancerun.h"
#include "distance/indpairs.h"
#include "distance/measures.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"

namespace {

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

// Processor time of the process so far, in seconds.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Individuals spread evenly over the populations; per locus 12 allele sizes
// with population-specific frequencies, 3 % of the genotypes missing.
std::unique_ptr<Datensatz> Synthetic(int individuals, int loci, int pops) {
  auto data = std::make_unique<Datensatz>();
  data->init(loci);
  for (int l = 1; l <= loci; ++l) {
    data->SetLociName(l, ("loc" + std::to_string(l)).c_str());
    data->SetLociRepeatMuster(l, 2 + l % 3);
  }
  qvl::RandomGenerator random;
  random.Seed(12345);
  for (int p = 0; p < pops; ++p) {
    const int n = individuals / pops + (p < individuals % pops ? 1 : 0);
    const int number = data->AddPopulation(("Pop" + std::to_string(p + 1)).c_str(), 2 * n + 2);
    for (int i = 0; i < n; ++i) {
      for (int l = 1; l <= loci; ++l) {
        if (random.Next() < 0.03f) {
          data->AddTier(l, number, -1, -1, 2);
          continue;
        }
        auto allele = [&]() {
          const float r = random.Next();
          const int k = static_cast<int>(r * r * 12.0f + static_cast<float>((p + l) % 4)) % 12;
          return 100 + 2 * k;
        };
        data->AddTier(l, number, allele(), allele(), 2);
      }
    }
  }
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  const int individuals = argc > 1 ? std::atoi(argv[1]) : 1350;
  const int loci = argc > 2 ? std::atoi(argv[2]) : 678;
  const int pops = argc > 3 ? std::atoi(argv[3]) : 30;
  // Threads of the individual pair walk: every core the process may use
  // (taskset decides) unless given.
  const int threads = qvl::ThreadCount(argc > 4 ? std::atoi(argv[4]) : 0);

  char folder[] = "/tmp/qvl_distance_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr || chdir(folder) != 0) return 1;
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;

  AnalyseDataObj obj;
  auto start = std::chrono::steady_clock::now();
  obj.DataSet = Synthetic(individuals, loci, pops);
  obj.ColumnFormat = 2;
  obj.LociCount = loci;
  obj.PopulationCount = pops;
  obj.ResultFolderPath = folder;
  std::fprintf(stderr, "data set: %d individuals, %d loci, %d populations: %.2f s, peak %.0f MiB; %d threads\n",
               individuals, loci, pops, Seconds(start), PeakMiB(), threads);

  start = std::chrono::steady_clock::now();
  obj.CountAllels();
  obj.CountIAllels();
  std::fprintf(stderr, "allele counting (population and individual counters): %.2f s, peak %.0f MiB\n", Seconds(start),
               PeakMiB());

  // The whole individual run: pair sums and nine matrix files. First, so
  // that the peak it reports is the run's own.
  obj.Settings.PopDistFlags = DF_CALC | DF_ALL_MEASURES;
  obj.Settings.Threads = threads;
  obj.BootstrapCount = 1;
  start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  obj.CalcDistancesInd(1);
  std::fprintf(stderr,
               "individual distance run, nine measures, files written: %.2f s (processor %.2f s), peak %.0f MiB\n",
               Seconds(start), CpuSeconds() - cpu, PeakMiB());

  // The pair walk alone, as the run does it for one replicate of all loci
  // (the run has released the individual counters: counted anew).
  obj.CountIAllels();
  {
    const qvl::dist::SlotLayout layout(DF_CALC | DF_ALL_MEASURES);
    start = std::chrono::steady_clock::now();
    qvl::dist::IndProfiles profiles;
    const bool compact = profiles.Build(obj.IndCounts, obj.PopCounts[0]);
    const double build = Seconds(start);
    qvl::dist::PairTables tables;
    if (tables.Allocate(layout.slots, static_cast<int>(obj.IndCounts.size())) != 0) return 1;
    std::vector<int> draws;
    for (int l = 0; l < loci; ++l) draws.push_back(l);
    qvl::WorkerPool team(threads);
    start = std::chrono::steady_clock::now();
    cpu = CpuSeconds();
    qvl::dist::AccumulateIndividualPairs(layout, tables, obj.IndCounts, obj.PopCounts[0], draws,
                                         compact ? &profiles : nullptr, &team);
    std::fprintf(stderr,
                 "individual pair sums, nine measures: profiles %.2f s, pairs %.3f s (processor %.2f s, %s walk)\n",
                 build, Seconds(start), CpuSeconds() - cpu, compact ? "compact" : "counter");
    // A bootstrap replicate: as many loci drawn with replacement, gathered
    // into columns of their own first.
    qvl::RandomGenerator random;
    random.Seed(7);
    for (int& l : draws) l = qvl::dist::DrawLocus(loci, random);
    start = std::chrono::steady_clock::now();
    cpu = CpuSeconds();
    qvl::dist::AccumulateIndividualPairs(layout, tables, obj.IndCounts, obj.PopCounts[0], draws,
                                         compact ? &profiles : nullptr, &team);
    std::fprintf(stderr, "individual pair sums, one bootstrap replicate: pairs %.3f s (processor %.2f s)\n",
                 Seconds(start), CpuSeconds() - cpu);
  }

  // Population distances: one bootstrap replicate (of two) over all loci,
  // with the per-locus tables.
  obj.Settings.PopDistFlags = DF_CALC | DF_ALL_MEASURES | DF_PER_LOCUS;
  start = std::chrono::steady_clock::now();
  obj.CalcDistancesPop(2);
  std::fprintf(stderr, "population distances, per bootstrap replicate with per-locus tables: %.3f s, peak %.0f MiB\n",
               Seconds(start) / 2, PeakMiB());
  obj.Settings.PopDistFlags = DF_CALC | DF_ALL_MEASURES;
  start = std::chrono::steady_clock::now();
  obj.CalcDistancesPop(2);
  std::fprintf(stderr, "population distances, per bootstrap replicate: %.3f s\n", Seconds(start) / 2);

  std::string cleanup = std::string("rm -rf ") + folder;
  if (std::system(cleanup.c_str()) != 0) return 1;
  return 0;
}
