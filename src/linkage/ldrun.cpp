/*
 * Turns allele sizes into small class numbers, tests each pair of loci in each population on
 * worker threads, and then derives q-values and combined p-values on the calling thread. ViewOf
 * must run first, since TestAllPairs reads only its codes and never the data set. The position
 * pair * pops + population ties together the tables, their q-values and the random streams, so the
 * order LocusPairs gives also decides which stream a table draws from.
 */
#include "linkage/ldrun.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "model/lociclass.h"
#include "numeric/streams.h"
#include "numeric/workers.h"

namespace qvl {
namespace linkage {

// Negative counts become 0 before the unsigned size is computed. A population beyond the locus's
// numPops keeps its default-constructed codes.
GenotypeView ViewOf(const Datensatz& data) {
  GenotypeView view;
  view.pops = std::max(0, data.GetPopAnzahl());
  view.loci = std::max(0, data.GetLociAnzahl());
  view.codes.resize(static_cast<std::size_t>(view.pops) * static_cast<std::size_t>(view.loci));
  std::vector<std::pair<int, int>> genotypes;
  for (int l = 0; l < view.loci; ++l) {
    const LociObj& locus = data.Locus(l + 1);
    for (int p = 0; p < view.pops && p < locus.numPops; ++p) {
      const ChromosomeArray& sizes = locus.popData[static_cast<std::size_t>(p)];
      const ChromosomeArray& info = locus.popInfo[static_cast<std::size_t>(p)];
      const int individuals = sizes.used / 2;
      // The genotype of individual k, or (-1, -1) when it is left out.
      auto genotype = [&](int k) {
        const std::size_t c = static_cast<std::size_t>(2 * k);
        const int a = sizes.entries[c];
        const int b = sizes.entries[c + 1];
        // The lowest info bit on either allele copy is enough to leave the individual out.
        const bool haploid = ((info.entries[c] | info.entries[c + 1]) & 1) != 0;
        if (haploid || a < 0 || b < 0) return std::make_pair(-1, -1);
        // Ordering the two sizes puts (104, 100) and (100, 104) in one class.
        return std::make_pair(std::min(a, b), std::max(a, b));
      };
      genotypes.clear();
      for (int k = 0; k < individuals; ++k)
        if (genotype(k).first >= 0) genotypes.push_back(genotype(k));
      // Both unique and the binary search below rely on this sort.
      std::sort(genotypes.begin(), genotypes.end());
      genotypes.erase(std::unique(genotypes.begin(), genotypes.end()), genotypes.end());
      GenotypeCodes& codes =
          view.codes[static_cast<std::size_t>(p) * static_cast<std::size_t>(view.loci) + static_cast<std::size_t>(l)];
      codes.classes = static_cast<int>(genotypes.size());
      // Left-out individuals keep their place as -1, so position k means individual k at each
      // locus.
      codes.code.assign(static_cast<std::size_t>(individuals), -1);
      for (int k = 0; k < individuals; ++k) {
        const std::pair<int, int> g = genotype(k);
        if (g.first < 0) continue;
        // With classes (100,100), (100,104), (104,104), an individual carrying 104 and 100 gets
        // code 1.
        codes.code[static_cast<std::size_t>(k)] =
            static_cast<std::int32_t>(std::lower_bound(genotypes.begin(), genotypes.end(), g) - genotypes.begin());
      }
    }
  }
  return view;
}

std::vector<std::pair<int, int>> LocusPairs(int loci) {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < loci; ++a)
    for (int b = a + 1; b < loci; ++b) pairs.emplace_back(a, b);
  return pairs;
}

LinkageResults TestAllPairs(const GenotypeView& view, const ChainSettings& settings, long seed, int threads,
                            long budget, const std::function<void(long)>& done) {
  LinkageResults out;
  out.pops = view.pops;
  out.pairs = LocusPairs(view.loci);
  const std::size_t pops = static_cast<std::size_t>(view.pops);
  const std::size_t count = out.pairs.size() * pops;
  out.tables.resize(count);
  // One batch of every table; the calling thread (worker 0) reports the
  // progress after each of its tables, and when that throws (an interrupt)
  // the tables not yet begun are skipped before the batch rethrows it.
  std::atomic<long> finished{0};
  std::atomic<bool> stop{false};
  auto test = [&](int index, int worker) {
    if (stop.load(std::memory_order_relaxed)) return;
    const std::size_t k = static_cast<std::size_t>(index);
    // With 3 populations, index 7 is pair 2, population 1.
    const std::pair<int, int> pair = out.pairs[k / pops];
    const int p = static_cast<int>(k % pops);
    // Seeding by table number, not by worker, keeps results independent of scheduling.
    StreamRandom random(seed, "ld", k);
    // Each task writes only its own element of the presized vector, so no lock is needed.
    out.tables[k] =
        GenotypicTest(CrossTable(view.At(p, pair.first), view.At(p, pair.second)), settings, random, budget);
    const long n = finished.fetch_add(1) + 1;
    if (worker != 0 || !done) return;
    try {
      done(n);
    } catch (...) {
      stop.store(true);
      throw;
    }
  };
  {
    WorkerPool pool(std::max(1, std::min(threads, 4096)));
    pool.Start(static_cast<int>(count), test);
    pool.Finish();
  }
  // Worker 0 may not have tested the last table, so the full count is reported once more here.
  if (done) done(static_cast<long>(count));
  // q-values of each population's tables over its pairs.
  out.tableQ.assign(count, std::nan(""));
  std::vector<double> p(out.pairs.size());
  for (std::size_t pop = 0; pop < pops; ++pop) {
    // Stepping by pops picks one population's tables: with 2 populations, population 1 owns tables
    // 1, 3, 5 and so on.
    for (std::size_t k = 0; k < out.pairs.size(); ++k) p[k] = out.tables[k * pops + pop].p;
    const std::vector<double> q = BenjaminiHochberg(p);
    for (std::size_t k = 0; k < out.pairs.size(); ++k) out.tableQ[k * pops + pop] = q[k];
  }
  // Fisher's combination of each pair over the populations.
  std::vector<double> combinedP;
  for (std::size_t k = 0; k < out.pairs.size(); ++k) {
    std::vector<double> ps;
    long n = 0;
    bool exact = true;
    for (std::size_t pop = 0; pop < pops; ++pop) {
      const TestResult& t = out.tables[k * pops + pop];
      ps.push_back(t.p);
      n += t.n;
      // A single chain estimate makes the whole combination inexact.
      if (t.method == Method::Chain) exact = false;
    }
    out.combined.push_back(FisherCombined(ps));
    out.combinedN.push_back(n);
    out.combinedExact.push_back(exact);
    combinedP.push_back(out.combined.back().p);
  }
  out.combinedQ = BenjaminiHochberg(combinedP);
  return out;
}

}  // namespace linkage
}  // namespace qvl
