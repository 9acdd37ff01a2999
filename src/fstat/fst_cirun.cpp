// Bootstrap confidence intervals over loci of the pairwise Fst and of the
// global Fst, Fit and Fis ("FST_WC84-CI.xls", the report and the tidy
// table), from the per-locus components of fstat/fst_ci.h.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fst_ci.h"
#include "fstat/fstathelpers.h"
#include "numeric/locusboot.h"
#include "numeric/streams.h"
#include "numeric/workers.h"
#include "report/figures.h"
#include "report/nj.h"
#include "report/results.h"

namespace {

using qvl::fst::BootstrapInterval;

// "\t%f", or "\tn.d." for a value that is not finite.
void Cell(std::FILE* f, double v) {
  // Besides NaN this catches infinities, so text such as "nan" or "inf" never reaches the table.
  if (std::isfinite(v))
    std::fprintf(f, "\t%f", v);
  else
    std::fputs("\tn.d.", f);
}

// Ends the row with the number of finite replicate values. One count serves both levels, because
// BootstrapIntervals takes all four bounds from the same sorted values. An item without any
// replicate values prints four "n.d." and 0.
void IntervalCells(std::FILE* f, double value, const BootstrapInterval& ci) {
  Cell(f, value);
  Cell(f, ci.ci95.low);
  Cell(f, ci.ci95.high);
  Cell(f, ci.ci99.low);
  Cell(f, ci.ci99.high);
  std::fprintf(f, "\t%d\n", ci.ci95.used);
}

// The estimators mark a missing result with the sentinel `undefined`, an ordinary number that
// would print as a real estimate. As NaN it becomes "n.d." in Cell.
double Defined(double v, double undefined) { return v == undefined ? std::nan("") : v; }

// The 95 % interval onto the tidy rows over loci of `statistic`; itemOf gives
// the item of a row from its populations (-1 for none).
template <class ItemOf>
void IntervalsToRows(qvl::report::Results& report, const char* analysis, const char* statistic,
                     const std::vector<std::array<BootstrapInterval, 3>>& intervals, int s, ItemOf&& itemOf) {
  for (qvl::report::Row& row : report.rows()) {
    // Rows of single loci are passed over, since the intervals hold for the sums over loci. The
    // std::string wrappers make these comparisons of text, not of pointers.
    if (row.locus != qvl::report::kAll || std::string(row.analysis) != analysis ||
        std::string(row.statistic) != statistic)
      continue;
    const int item = itemOf(row);
    // An empty `intervals`, as left by a part that did not run, rejects every item here, so
    // callers need no check of their own.
    if (item < 0 || item >= static_cast<int>(intervals.size())) continue;
    row.ciLow = intervals[static_cast<std::size_t>(item)][static_cast<std::size_t>(s)].ci95.low;
    row.ciHigh = intervals[static_cast<std::size_t>(item)][static_cast<std::size_t>(s)].ci95.high;
  }
}

// The neighbour-joining trees of the replicates' Fst matrices (replicateFst:
// [replicate][pair]), tallied as the support of the pairwise Fst tree of
// the report; the trees of a group of replicates are built on the threads.
void TallyReplicateTrees(AnalyseDataObj& obj, const std::vector<double>& replicateFst, int pops, int replicates,
                         int threads) {
  qvl::report::PairMatrix* fst = obj.Report->FindPairs("pairwise F", "Fst");
  // The report draws no tree beyond its budget of populations.
  if (fst == nullptr || pops < 3 || pops > qvl::report::kHeatMapCells) return;
  auto tally = std::make_shared<qvl::report::SplitTally>(pops);
  // The stride of one replicate in replicateFst; it must equal the item count given to
  // BootstrapIntervals. Five populations give 5 * 4 / 2 = 10.
  const std::size_t pairs = static_cast<std::size_t>(pops) * static_cast<std::size_t>(pops - 1) / 2;
  const std::size_t n = static_cast<std::size_t>(pops);
  // Limits how many trees are held at once: 150 replicates are worked off as 64, 64 and 22.
  const int group = 64;
  std::vector<std::optional<qvl::report::Tree>> trees(static_cast<std::size_t>(group));
  // One matrix per worker, reused from replicate to replicate. The fill below overwrites every
  // off-diagonal cell, so nothing of the previous replicate remains there.
  std::vector<std::vector<double>> matrices(static_cast<std::size_t>(threads > 0 ? threads : 1),
                                            std::vector<double>(n * n, 0.0));
  qvl::WorkerPool team(threads);
  for (int first = 0; first < replicates; first += group) {
    const int count = replicates - first < group ? replicates - first : group;
    team.Start(count, [&](int k, int worker) {
      std::vector<double>& d = matrices[static_cast<std::size_t>(worker)];
      const double* row = replicateFst.data() + static_cast<std::size_t>(first + k) * pairs;
      // q follows the pair order of PairComponents: for four populations 0 to 5 are (0,1), (0,2),
      // (0,3), (1,2), (1,3), (2,3). Each value is mirrored to keep the matrix symmetric.
      for (std::size_t a = 0, q = 0; a + 1 < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b, ++q) d[a * n + b] = d[b * n + a] = row[q];
      trees[static_cast<std::size_t>(k)] = qvl::report::SplitTally::TreeOf(d, pops);
    });
    // The task reads `first` by reference and fills `trees`, so the group must be finished before
    // the trees are read or `first` moves on.
    team.Finish();
    // Adding on the calling thread, in replicate order, keeps the tally free of locks and of
    // thread timing. Replicates that gave no tree are skipped, though the note below still names
    // the full replicate count.
    for (int k = 0; k < count; ++k)
      if (trees[static_cast<std::size_t>(k)]) tally->AddTree(*trees[static_cast<std::size_t>(k)]);
  }
  fst->support = tally;
  fst->note = "tree support from " + std::to_string(replicates) +
              " bootstrap replicates over loci (-fst ci=" + std::to_string(replicates) + ")";
}

}  // namespace

int FST_CI_WC84(AnalyseDataObj& obj, const qvl::Folder& folder) {
  const int replicates = obj.Settings.FstCiReplicates;
  if (replicates <= 0 || !obj.DataSet || obj.PopCounts.empty()) return 0;
  const std::uint32_t flags = obj.Settings.FstFlags;
  const double undef = obj.UndefinedValue;
  const int loci = obj.LociCount;
  const int pops = obj.DataSet->GetPopAnzahl();
  const int threads = qvl::ThreadCount(obj.Settings.Threads);
  // Both parts use this one set of draws, so replicate r has the same loci for every pair and for
  // the global values.
  const qvl::LocusBootstrap boot(loci, replicates, qvl::StreamRandom(obj.SeedUsed, "fst ci"));
  // The loci in their order: the estimate as a sum of the same components.
  std::vector<std::int32_t> inOrder(static_cast<std::size_t>(loci > 0 ? loci : 0));
  // The identity list makes SumComponents take each locus exactly once, where a replicate's list
  // may repeat or omit loci.
  for (int l = 0; l < loci; ++l) inOrder[static_cast<std::size_t>(l)] = l;

  const bool pairwise = !(flags & FF_NO_PAIRWISE) && pops >= 2;
  const int pairs = pairwise ? pops * (pops - 1) / 2 : 0;
  std::vector<std::array<BootstrapInterval, 3>> pairIntervals;
  // The estimate of every pair, from the same components in locus order.
  std::vector<double> pairEstimate(static_cast<std::size_t>(pairs), std::nan(""));
  if (pairwise) {
    // PairComponents keeps a reference to the estimator, so it has to live until
    // BootstrapIntervals has returned.
    pair_fast::PairFastEstimator estimator;
    estimator.Setup(*obj.DataSet, obj.PopCounts, loci, flags, undef, threads);
    const qvl::fst::ComponentSource components = qvl::fst::PairComponents(estimator, threads);
    // BootstrapIntervals calls the source once per pair, so the estimate is summed here while the
    // components are at hand, instead of computing them again. Each call writes only element k, so
    // the workers do not collide.
    const qvl::fst::ComponentSource withEstimate = [&](int k, int worker, qvl::fst::LocusComponents* out) {
      components(k, worker, out);
      pairEstimate[static_cast<std::size_t>(k)] =
          Defined(qvl::fst::SumComponents(out, inOrder.data(), loci, undef).fst, undef);
    };
    // The replicates' Fst matrices give the support of the Fst tree in the report.
    const bool trees = obj.Report != nullptr && obj.Settings.Report;
    std::vector<double> replicateFst;
    // Mask 1u selects statistic 0, Fst; the Fit and Fis intervals stay NaN. Without trees a null
    // pointer saves storing replicates * pairs values.
    pairIntervals =
        qvl::fst::BootstrapIntervals(pairs, withEstimate, boot, 1u, threads, undef, trees ? &replicateFst : nullptr);
    if (trees) TallyReplicateTrees(obj, replicateFst, pops, replicates, threads);
  }

  const bool global = (flags & FF_GLOBAL) != 0 && pops >= 2;
  // Declared outside the block because the estimate for the file is summed from it later; with
  // zero items it is just a placeholder.
  qvl::fst::LocusComponentTable globalTable(0, loci);
  std::vector<std::array<BootstrapInterval, 3>> globalIntervals;
  if (global) {
    globalTable = qvl::fst::GlobalComponents(obj.PopCounts, loci, pops, qvl::fst::HetChoiceFromFlags(flags), undef);
    // Mask 7u sets bits 0, 1 and 2 for Fst, Fit and Fis. A single item forms a single group, so
    // more threads would bring nothing.
    globalIntervals = qvl::fst::BootstrapIntervals(1, qvl::fst::TableSource(globalTable), boot, 7u, 1, undef);
  }

  FileHandle file = obj.OpenResult(folder, "FST_WC84-CI.xls");
  // If the file cannot be opened, only the writing is skipped; the report rows below still get
  // their intervals.
  if (file) {
    std::FILE* f = file.get();
    std::fprintf(f, "Bootstrap confidence intervals over loci of Datafile: %s\n", obj.DataFileBaseName.c_str());
    std::fprintf(f, "Number of bootstrap replicates is: %d\n", replicates);
    const char* head = "\tEstimate\t95% low\t95% high\t99% low\t99% high\tReplicates\n";
    if (pairwise) {
      std::fprintf(f, "\nPairwise Fst:\nPopulation\tPopulation%s", head);
      // k must advance exactly as in PairComponents, or names and values would part. Names are
      // requested with numbers from 1, while a and b count from 0.
      for (int a = 0, k = 0; a + 1 < pops; ++a)
        for (int b = a + 1; b < pops; ++b, ++k) {
          std::fprintf(f, "%s\t%s", obj.DataSet->GetPopName(a + 1).c_str(), obj.DataSet->GetPopName(b + 1).c_str());
          IntervalCells(f, pairEstimate[static_cast<std::size_t>(k)], pairIntervals[static_cast<std::size_t>(k)][0]);
        }
    }
    if (global) {
      std::fprintf(f, "\nGlobal F-statistics:%s", head);
      const qvl::fst::PairResult estimate = globalTable.Sum(0, inOrder.data(), loci, undef);
      // The order has to match the statistic index of BootstrapIntervals: 0 is Fst, 1 is Fit, 2 is
      // Fis.
      const double values[3] = {estimate.fst, estimate.fit, estimate.fis};
      const char* names[3] = {"Fst", "Fit", "Fis"};
      for (int s = 0; s < 3; ++s) {
        std::fputs(names[s], f);
        IntervalCells(f, Defined(values[s], undef), globalIntervals[0][static_cast<std::size_t>(s)]);
      }
    }
    obj.CloseResult(file);
  }

  if (obj.Report) {
    obj.Report->fstCiReplicates = replicates;
    // Only rows with population2 above a non-negative population count as pairs. ConvertPoptoPoint
    // has to number them in the order in which pairIntervals was filled.
    IntervalsToRows(*obj.Report, "pairwise F", "Fst", pairIntervals, 0, [pops](const qvl::report::Row& row) {
      if (row.population < 0 || row.population2 <= row.population) return -1;
      return ConvertPoptoPoint(row.population, row.population2, pops);
    });
    const char* names[3] = {"Fst", "Fit", "Fis"};
    // Only the row over all populations takes item 0, the single global item.
    for (int s = 0; s < 3; ++s)
      IntervalsToRows(*obj.Report, "global F", names[s], globalIntervals, s,
                      [](const qvl::report::Row& row) { return row.population == qvl::report::kAll ? 0 : -1; });
  }
  return 0;
}
