#include "fstat/fst_ci.h"

#include <cmath>

#include "fstat/global_sums.h"
#include "numeric/workers.h"

namespace qvl {
namespace fst {

LocusComponentTable::LocusComponentTable(int items, int loci)
    : items_(items > 0 ? items : 0),
      loci_(loci > 0 ? loci : 0),
      cells_(static_cast<std::size_t>(items_) * static_cast<std::size_t>(loci_)) {}

PairResult LocusComponentTable::Sum(int item, const std::int32_t* loci, int count, double undefined) const {
  const LocusComponents* row = &cells_[static_cast<std::size_t>(item) * static_cast<std::size_t>(loci_)];
  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  for (int k = 0; k < count; ++k) {
    const LocusComponents& lc = row[loci[k]];
    if (!lc.defined) continue;
    sumA += lc.a;
    sumB += lc.b;
    sumC += lc.c;
  }
  return PairFromSums(sumA, sumB, sumC, count, undefined);
}

LocusComponentTable PairComponents(const pair_fast::PairFastEstimator& estimator, int threads) {
  const int pops = estimator.pops();
  const int pairs = pops >= 2 ? pops * (pops - 1) / 2 : 0;
  LocusComponentTable table(pairs, estimator.loci());
  std::vector<int> firstOf, secondOf;
  for (int a = 0; a + 1 < pops; ++a)
    for (int b = a + 1; b < pops; ++b) {
      firstOf.push_back(a);
      secondOf.push_back(b);
    }
  const int workers = threads > 0 ? threads : 1;
  std::vector<std::vector<std::int32_t>> alleles(static_cast<std::size_t>(workers),
                                                 std::vector<std::int32_t>(estimator.MaxAlleles() + 1u));
  if (pairs == 0 || estimator.loci() == 0) return table;
  WorkerPool team(workers);
  team.Start(pairs, [&](int k, int worker) {
    estimator.OwnComponents(firstOf[static_cast<std::size_t>(k)], secondOf[static_cast<std::size_t>(k)],
                            alleles[static_cast<std::size_t>(worker)].data(), &table.At(k, 0));
  });
  team.Finish();
  return table;
}

LocusComponentTable GlobalComponents(const CounterTable& counters, int loci, int pops, HetChoice choice,
                                     double undefined) {
  LocusComponentTable table(1, loci);
  GlobalSums sums;
  SumsFromCounters(counters, loci, pops, sums);
  GlobalValues values;
  std::vector<LocusComponents> components;
  GlobalWc84FromSums(sums, choice, undefined, values, nullptr, &components);
  for (int l = 0; l < loci && l < static_cast<int>(components.size()); ++l)
    table.At(0, l) = components[static_cast<std::size_t>(l)];
  return table;
}

namespace {

double Pick(const PairResult& r, int statistic, double undefined) {
  const double v = statistic == 0 ? r.fst : statistic == 1 ? r.fit : r.fis;
  return v == undefined ? std::nan("") : v;
}

}  // namespace

std::vector<double> ReplicateValues(const LocusComponentTable& table, const LocusBootstrap& boot, int item,
                                    int statistic, double undefined) {
  std::vector<double> values(static_cast<std::size_t>(boot.replicates()));
  for (int r = 0; r < boot.replicates(); ++r)
    values[static_cast<std::size_t>(r)] =
        Pick(table.Sum(item, boot.Replicate(r), boot.loci(), undefined), statistic, undefined);
  return values;
}

std::vector<std::array<BootstrapInterval, 3>> BootstrapIntervals(const LocusComponentTable& table,
                                                                 const LocusBootstrap& boot, unsigned statistics,
                                                                 int threads, double undefined) {
  const double nan = std::nan("");
  const BootstrapInterval none{{nan, nan, 0}, {nan, nan, 0}};
  std::vector<std::array<BootstrapInterval, 3>> out(static_cast<std::size_t>(table.items()), {none, none, none});
  const int workers = threads > 0 ? threads : 1;
  // Per worker, the replicate values of the item in hand.
  std::vector<std::array<std::vector<double>, 3>> values(static_cast<std::size_t>(workers));
  for (auto& v : values)
    for (std::vector<double>& s : v) s.resize(static_cast<std::size_t>(boot.replicates()));
  auto run = [&](int item, int worker) {
    std::array<std::vector<double>, 3>& own = values[static_cast<std::size_t>(worker)];
    for (int r = 0; r < boot.replicates(); ++r) {
      const PairResult v = table.Sum(item, boot.Replicate(r), boot.loci(), undefined);
      for (int s = 0; s < 3; ++s)
        if (statistics & (1u << s))
          own[static_cast<std::size_t>(s)][static_cast<std::size_t>(r)] = Pick(v, s, undefined);
    }
    for (int s = 0; s < 3; ++s) {
      if (!(statistics & (1u << s))) continue;
      BootstrapInterval& to = out[static_cast<std::size_t>(item)][static_cast<std::size_t>(s)];
      to.ci95 = PercentileInterval(own[static_cast<std::size_t>(s)], 0.95);
      to.ci99 = PercentileInterval(own[static_cast<std::size_t>(s)], 0.99);
    }
  };
  if (workers <= 1 || table.items() <= 1) {
    for (int i = 0; i < table.items(); ++i) run(i, 0);
    return out;
  }
  WorkerPool team(workers);
  team.Start(table.items(), run);
  team.Finish();
  return out;
}

}  // namespace fst
}  // namespace qvl
