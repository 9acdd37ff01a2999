// Timed run of the pairwise permutation test: permutations per second and
// pair-permutations per second of FST_P_WC84 (and of the test after random
// discarding), against the counter-based reassignment (AllelMix refilling
// allele counters, then FST_SINGLE_WC84) for comparison.
//
// Usage: fsta_bench [permutations (1000)] [data file in data/ (swallowtails.dat)] [quick] [threads=N]
// The data file "large" is the generated set of 1,350 individuals in 79
// populations at 678 loci (qvlbench::WriteLargeDataFile).
// "quick" times the default test only, "global" the global permutation test
// (genotypes resampled, loci linked) only.
// threads=N runs the tests on N threads (default: one per core the process
// may run on, as the program does).
// The data file is copied into a temporary folder, which receives the
// result folder of the load; progress messages go to /dev/null.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "allelmix_reference.h"
#include "app/loaddata.h"
#include "benchsupport.h"
#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/pair_mix.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"

namespace {

// The command line's default F-statistics word.
const std::uint32_t kDefaultFst = CommandLineDefaultSettings().FstFlags;

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reassignment with allele counters, as the drawing routines define it.
double CounterBased(AnalyseDataObj& data, CMatrix* observed, int permutations) {
  const std::uint32_t flags = data.Settings.FstFlags;
  const int genotypes = (flags & FF_RESAMPLE_GENOTYPES) ? 1 : 0;
  const int linked = (flags & FF_LOCI_LINKED) ? 1 : 0;
  const int p = data.PopulationCount;
  CounterTable mix(3);
  for (CounterRow& row : mix) row.resize(static_cast<std::size_t>(data.LociCount));
  PairMixState state;
  state.Prepare(data.MaxChromosomes);
  std::vector<int> counts;
  for (int q = 0; q < p; ++q) counts.push_back(data.DataSet->GetAnzDatenChromosome(q + 1));
  state.slotMap.Create(data.LociCount, counts);
  CMatrix local[3];
  for (CMatrix& m : local) m.Create(p, p);
  CMatrix perLocus;
  long reached = 0;
  data.Draws().random.Seed(1);
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < permutations; ++r) {
    for (int j = 0; j < p - 1; ++j)
      for (int k = j + 1; k < p; ++k) {
        qvltest::AllelMix(*data.DataSet, data.PopCounts, mix, j, k, state.slotMap, state.selA, state.selB, genotypes,
                          linked, 1, 0, state.pool, data.Draws().random);
        FST_SINGLE_WC84(data, j, k, local, mix, data.LociCount, 0, 1, nullptr, perLocus);
        if (local[0].Cell(j, k) >= observed[0].Cell(j, k)) ++reached;
      }
  }
  const double s = Seconds(start);
  std::fprintf(stderr, "(counter-based: %ld pair-permutations reached the observed Fst)\n", reached);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int permutations = argc > 1 ? std::atoi(argv[1]) : 1000;
  const std::string file = argc > 2 ? argv[2] : "swallowtails.dat";
  const bool quick = argc > 3 && std::string(argv[3]).compare(0, 5, "quick") == 0;
  // "quick-alleles": the default test with alleles moved and loci unlinked instead.
  const bool quickAlleles = argc > 3 && std::string(argv[3]) == "quick-alleles";
  char folder[] = "/tmp/fsta_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::unique_ptr<AnalyseDataObj> data = qvlbench::LoadInFolder(folder, file);
  if (!data) return 1;
  data->Settings.FstFlags = kDefaultFst;  // defaults: observed H, genotypes, linked loci, permutation
  for (int a = 4; a < argc; ++a)
    if (std::string(argv[a]).compare(0, 8, "threads=") == 0) data->Settings.Threads = std::atoi(argv[a] + 8);
  const int p = data->PopulationCount;
  const long pairs = static_cast<long>(p) * (p - 1) / 2;
  CMatrix observed[3];
  for (CMatrix& m : observed) m.Create(p, p);
  CMatrix perLocus;
  FST_PAIR_WC84(*data, qvl::Folder(), observed, data->PopCounts, perLocus);
  std::fprintf(stderr, "%s: %d populations, %ld pairs, %d loci, %d permutations, %d threads\n", file.c_str(), p, pairs,
               data->LociCount, permutations, qvl::ThreadCount(data->Settings.Threads));

  data->Draws().seed.SetFixedSeed(1);
  data->PermutationCount = permutations;
  if (argc > 3 && std::string(argv[3]) == "global") {
    data->Settings.FstFlags = kDefaultFst | FF_GLOBAL;
    CMatrix perLocusGlobal;
    perLocusGlobal.Create(5, data->LociCount);
    double fst, fit, fis, gst, gstPrime, pFst, pGst, pGstPrime;
    FST_GLOBAL_WC84(*data, fst, fit, fis, gst, gstPrime, &perLocusGlobal, data->PopCounts, data->LociCount, p);
    CMatrix pPerLocus;
    pPerLocus.Create(3, data->LociCount);
    const auto start = std::chrono::steady_clock::now();
    {
      qvlbench::QuietStdout quiet;
      FST_GLOBAL_P_WC84(*data, fst, gst, gstPrime, perLocusGlobal, pFst, pGst, pGstPrime, pPerLocus);
    }
    const double s = Seconds(start);
    std::fprintf(stderr, "FST_GLOBAL_P_WC84 genotypes, linked %8.3f s  %8.2f ms per permutation\n", s,
                 1000.0 * s / permutations);
    data.reset();
    return chdir("/") == 0 && std::system((std::string("rm -rf '") + folder + "'").c_str()) == 0 ? 0 : 1;
  }
  auto report = [&](const char* what, double s, int n) {
    std::fprintf(stderr, "%-34s %8.3f s  %10.1f permutations/s  %12.0f pair-permutations/s\n", what, s, n / s,
                 n * static_cast<double>(pairs) / s);
  };
  const std::uint32_t variants[] = {kDefaultFst, kDefaultFst & ~(FF_LOCI_LINKED | FF_RESAMPLE_GENOTYPES),
                                    kDefaultFst & ~FF_LOCI_LINKED};
  const char* names[] = {"FST_P_WC84 genotypes, linked", "FST_P_WC84 alleles, unlinked",
                         "FST_P_WC84 genotypes, unlinked"};
  for (int v = quickAlleles ? 1 : 0; v < (quick ? (quickAlleles ? 2 : 1) : 3); ++v) {
    data->Settings.FstFlags = variants[v];
    CMatrix pValues[3];
    for (CMatrix& m : pValues) m.Create(p, p);
    const auto start = std::chrono::steady_clock::now();
    {
      qvlbench::QuietStdout quiet;
      FST_P_WC84(*data, pValues, observed, data->PopCounts, perLocus);
    }
    report(names[v], Seconds(start), permutations);
  }
  if (!quick) {
    data->Settings.FstFlags = kDefaultFst | FF_RANDOM_DISCARD;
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
    const auto start = std::chrono::steady_clock::now();
    {
      qvlbench::QuietStdout quiet;
      FST_RD_WC84(*data, pValues, means, data->PopCounts, lower, upper, perLocus);
    }
    report("FST_RD_WC84 random discarding, CI", Seconds(start), permutations);
  }
  data->Settings.FstFlags = kDefaultFst;
  if (quick) {
    data.reset();
    return chdir("/") == 0 && std::system((std::string("rm -rf '") + folder + "'").c_str()) == 0 ? 0 : 1;
  }
  const int slow = permutations < 20 ? permutations : 20;
  report("counter-based AllelMix", CounterBased(*data, observed, slow), slow);

  data.reset();
  const std::string remove = std::string("rm -rf '") + folder + "'";
  if (chdir("/") != 0 || std::system(remove.c_str()) != 0) return 1;
  return 0;
}
