// The steps of the isolation-by-distance analysis and of the
// differentiation measures on the large generated data set (1,350
// individuals in 79 populations at 678 loci: 3,081 pairs): the per-locus
// components of every pair, 10,000 Mantel permutations, 1,000 bootstrap
// replicates of the slope, and Jost's D with its intervals.
//
// Usage: ibd_bench [threads]   (default 16)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "benchsupport.h"
#include "diff/diffkernel.h"
#include "ibd/ibdkernel.h"
#include "numeric/workers.h"

namespace {

// Wall time on a monotonic clock, so a change of the system time during a run cannot distort a
// step.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 16;
  // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
  // literal.
  char folder[] = "/tmp/qvl_ibd_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::unique_ptr<AnalyseDataObj> data = qvlbench::LoadInFolder(folder, "large");
  if (!data) return 1;
  qvl::WorkerPool pool(threads);
  auto start = std::chrono::steady_clock::now();
  const qvl::ibd::PairComponents components(data->PopCounts, qvl::fst::HetChoice::Observed, pool);
  std::vector<double> y = components.Fst();
  // Overwrites each Fst with its genetic distance, so from here on y is the response the Mantel
  // test takes, no longer Fst.
  for (double& v : y) v = qvl::ibd::GeneticDistance(v);
  std::fprintf(stderr, "pair components and Fst (%d pairs x %d loci): %.3f s\n", components.pairs(), components.loci(),
               Seconds(start));
  const int pops = components.pops();
  std::vector<double> geographic(static_cast<std::size_t>(pops * pops));
  // Synthetic geography: populations stand on a line in index order, one unit apart. The 1 added
  // keeps the diagonal at log 1 = 0, and neighbours get log 2, about 0.693.
  for (int i = 0; i < pops; ++i)
    for (int j = 0; j < pops; ++j) geographic[static_cast<std::size_t>(i * pops + j)] = std::log(1.0 + std::abs(i - j));
  std::vector<double> x;
  // Upper triangle row by row, (0,1), (0,2), ..., the same pair numbering that the differentiation
  // loop below inverts.
  for (int i = 0; i < pops; ++i)
    for (int j = i + 1; j < pops; ++j) x.push_back(geographic[static_cast<std::size_t>(i * pops + j)]);
  start = std::chrono::steady_clock::now();
  const qvl::ibd::MantelResult m = qvl::ibd::Mantel(geographic, y, pops, 10000, qvl::StreamRandom(1, "ibd"), pool);
  std::fprintf(stderr, "Mantel test, 10,000 permutations: %.3f s (r %.4f, p %.4f)\n", Seconds(start), m.r, m.p);
  start = std::chrono::steady_clock::now();
  // Built inside the timed span, so the slope figure includes it. The intervals at the end reuse
  // the same replicates without paying for them again.
  const qvl::LocusBootstrap boot(components.loci(), 1000, qvl::StreamRandom(1, "ibd", 1));
  const std::vector<double> slopes = qvl::ibd::BootstrapSlopes(components, x, boot, pool);
  std::fprintf(stderr, "slope bootstrap, 1,000 replicates: %.3f s\n", Seconds(start));
  start = std::chrono::steady_clock::now();
  const qvl::diff::FrequencyTable table(data->PopCounts);
  std::vector<std::unique_ptr<qvl::diff::SetLoci>> sets(static_cast<std::size_t>(components.pairs()));
  std::vector<qvl::diff::Intervals> intervals(sets.size());
  pool.Start(components.pairs(), [&](int k, int) {
    // Turns pair number k back into its two populations by skipping whole rows; row a holds pops -
    // 1 - a pairs. With 79 populations, k = 77 stays in row 0 and gives (0, 78), while k = 78 uses
    // up row 0 and gives (1, 2).
    int a = 0, rest = k;
    while (rest >= pops - 1 - a) rest -= pops - 1 - a++;
    // Each job writes only slot k of a vector sized beforehand, so the jobs need no lock.
    sets[static_cast<std::size_t>(k)] = std::make_unique<qvl::diff::SetLoci>(table, std::vector<int>{a, a + 1 + rest});
  });
  pool.Finish();
  std::fprintf(stderr, "differentiation, per-locus Hs and Ht of every pair: %.3f s\n", Seconds(start));
  start = std::chrono::steady_clock::now();
  // Reads the sets filled by the previous pass, which therefore has to be finished first.
  pool.Start(components.pairs(), [&](int k, int) {
    intervals[static_cast<std::size_t>(k)] = qvl::diff::IntervalsOf(*sets[static_cast<std::size_t>(k)], boot);
  });
  pool.Finish();
  std::fprintf(stderr, "differentiation, 1,000 bootstrap replicates of every pair: %.3f s\n", Seconds(start));
  std::filesystem::remove_all(folder);
  return slopes.empty() ? 1 : 0;
}
