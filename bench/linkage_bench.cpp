// Timed genotypic test of linkage disequilibrium: every pair of loci in
// every population of a generated data set of 15 populations x 30 loci x
// 50 individuals (the generator of the large resampling data set, 12
// allele sizes per locus, 3 % missing genotypes): 435 pairs x 15
// populations = 6,525 tables, at the default chain (100 batches of 5,000
// steps after 10,000), on each thread count given. Prints to standard
// error the time, the tables by method and the nanoseconds per chain step
// (the time of the chain tables over their steps, on one thread).
//
// Usage: linkage_bench [threads ...]   (default: 1 and 16)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "linkage/ldrun.h"

int main(int argc, char** argv) {
  std::vector<int> threads;
  for (int k = 1; k < argc; ++k) threads.push_back(std::atoi(argv[k]));
  if (threads.empty()) threads = {1, 16};
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qvl_linkage_bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "ld15x30x50").string();
  if (!qvlbench::WriteLargeDataFile(file, 750, 30, 15)) return 2;
  std::unique_ptr<AnalyseDataObj> data;
  {
    qvlbench::QuietStdout quiet;
    data = LoadDataSet(file, "", nullptr);
  }
  if (!data) return 2;
  const qvl::linkage::GenotypeView view = qvl::linkage::ViewOf(*data->DataSet);
  const qvl::linkage::ChainSettings settings;
  const long steps = settings.dememorization + static_cast<long>(settings.batches) * settings.iterations;
  for (int n : threads) {
    const auto start = std::chrono::steady_clock::now();
    const qvl::linkage::LinkageResults ld = qvl::linkage::TestAllPairs(view, settings, 1, n);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long exact = 0, chain = 0, none = 0;
    for (const qvl::linkage::TestResult& t : ld.tables) {
      if (t.method == qvl::linkage::Method::Exact) ++exact;
      if (t.method == qvl::linkage::Method::Chain) ++chain;
      if (t.method == qvl::linkage::Method::NotDone) ++none;
    }
    std::fprintf(stderr, "threads %d: %.2f s for %zu tables (%ld exact, %ld chain of %ld steps, %ld n.d.)", n, seconds,
                 ld.tables.size(), exact, chain, steps, none);
    if (n == 1 && chain > 0) std::fprintf(stderr, "; %.2f ns per chain step", seconds * 1e9 / (chain * steps));
    std::fprintf(stderr, "\n");
  }
  data.reset();
  std::filesystem::remove_all(folder);
  return 0;
}
