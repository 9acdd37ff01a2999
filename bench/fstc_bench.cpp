// Timed run of the resampling analyses around the pairwise estimator:
// heterogeneity among loci (every pair, and over all populations), F-beta,
// and the permutation test after random discarding, with the walk of the
// generator through the draws of the pairs' heterogeneity replicas as the
// floor of that analysis (one thread walks it, whatever the thread count).
//
// Usage: fstc_bench [replicas (1000)] [data file in data/ (swallowtails.dat)]
//                   [threads (0: every available core)] [random-discarding draws (200)]
// The data file "large" is the generated set of 1,350 individuals in 79
// populations at 678 loci (qvlbench::WriteLargeDataFile).
// The data file is copied into a temporary folder, which receives the
// result files; progress messages go to /dev/null.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/loaddata.h"
#include "benchsupport.h"
#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/global_replica.h"
#include "numeric/randsci.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int replicas = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::string file = argc > 2 ? argv[2] : "swallowtails.dat";
  const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
  const int draws = argc > 4 ? std::atoi(argv[4]) : 200;
  char folder[] = "/tmp/fstc_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::unique_ptr<AnalyseDataObj> data = qvlbench::LoadInFolder(folder, file);
  if (!data) return 1;
  AnalyseDataObj& obj = *data;
  obj.Settings.FstFlags = CommandLineDefaultSettings().FstFlags | FF_HETEROGENEITY;
  obj.Settings.FstFlags &= ~FF_NO_PAIRWISE;
  obj.Settings.ReplicaCount = replicas;
  obj.Settings.Threads = threads;
  const int p = obj.PopulationCount;
  const int loci = obj.LociCount;
  const long pairs = static_cast<long>(p) * (p - 1) / 2;
  const int perReplica = LociPerReplica(obj.Settings.ReplicaLoci, loci);
  std::fprintf(stderr, "%s: %d populations, %ld pairs, %d loci; %d replicas of %d loci; threads %d\n", file.c_str(), p,
               pairs, loci, replicas, perReplica, threads);
  const qvl::Folder here(folder);

  CMatrix observed[3];
  for (CMatrix& m : observed) m.Create(p, p);
  CMatrix perLocus;
  perLocus.Create(loci, pairs > 0 ? static_cast<int>(pairs) : loci);
  for (int l = 0; l < loci; ++l)
    for (int c = 0; c <= perLocus.lastCol; ++c) perLocus.Cell(l, c) = obj.UndefinedValue;
  FST_PAIR_WC84(obj, qvl::Folder(), observed, obj.PopCounts, perLocus);
  obj.Draws().random.Seed(1);
  auto start = std::chrono::steady_clock::now();
  {
    qvlbench::QuietStdout quiet;
    LocusHeterogeneityPairs(obj, here, perLocus);
  }
  const double hetPairs = Seconds(start);
  // The floor: one walk of the generator through the same number of draws
  // (every locus defined in every pair, so no draw is passed over).
  const double walked = static_cast<double>(pairs) * replicas * perReplica;
  qvl::RandomGenerator walk;
  walk.Seed(1);
  long sink = 0;
  start = std::chrono::steady_clock::now();
  for (long k = 0; k < pairs * replicas; ++k)
    walk.GenerateRaw(perReplica, [&sink](std::int32_t iy) { sink += iy & 1; });
  const double floor = Seconds(start);
  std::fprintf(stderr, "LocusHeterogeneityPairs           %8.3f s  %6.2f ns per locus drawn\n", hetPairs,
               1e9 * hetPairs / walked);
  std::fprintf(stderr, "  generator walk of those %.3g draws %8.3f s  %6.2f ns per draw (%ld)\n", walked, floor,
               1e9 * floor / walked, sink % 2);

  CMatrix global;
  global.Create(5, loci);
  double fst, fit, fis, gst, gstPrime;
  FST_GLOBAL_WC84(obj, fst, fit, fis, gst, gstPrime, &global, obj.PopCounts, loci, p);
  start = std::chrono::steady_clock::now();
  {
    qvlbench::QuietStdout quiet;
    LocusHeterogeneityGlobal(obj, here, global);
  }
  std::fprintf(stderr, "LocusHeterogeneityGlobal          %8.3f s\n", Seconds(start));

  start = std::chrono::steady_clock::now();
  {
    qvlbench::QuietStdout quiet;
    F_BETA_ALLG(obj, here);
  }
  const double beta = Seconds(start);
  std::fprintf(stderr, "F_BETA_ALLG                       %8.3f s  %8.2f us per pair\n", beta,
               pairs > 0 ? 1e6 * beta / pairs : 0.0);

  if (draws > 0) {
    obj.Settings.FstFlags = CommandLineDefaultSettings().FstFlags | FF_RANDOM_DISCARD;
    obj.PermutationCount = draws;
    obj.Draws().seed.SetFixedSeed(1);
    CMatrix pValues[3];
    CMatrix means[3];
    for (int m = 0; m < 3; ++m) {
      pValues[m].Create(p, p);
      means[m].Create(p, p);
    }
    CMatrix lower;
    CMatrix upper;
    lower.Create(p, p);
    upper.Create(p, p);
    start = std::chrono::steady_clock::now();
    {
      qvlbench::QuietStdout quiet;
      FST_RD_WC84(obj, pValues, means, obj.PopCounts, lower, upper, perLocus);
    }
    const double rd = Seconds(start);
    std::fprintf(stderr, "FST_RD_WC84 random discarding, CI %8.3f s  %8.2f ms per draw\n", rd, 1e3 * rd / draws);
  }
  data.reset();
  const std::string remove = std::string("rm -rf '") + folder + "'";
  if (chdir("/") != 0 || std::system(remove.c_str()) != 0) return 1;
  return 0;
}
