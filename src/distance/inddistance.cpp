// Individual distance run: the measures between every pair of individuals,
// with the bootstrap over loci, as plain or NEXUS matrices.
#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/analysedataobj.h"
#include "distance/distancehelpers.h"
#include "distance/distancerun.h"
#include "distance/indpairs.h"
#include "distance/measures.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/matrixfiles.h"
#include "output/progress.h"

// malloc_trim is glibc's own; __GLIBC__ is defined once a library header is in.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using qvl::dist::kMeasureCount;

int AnalyseDataObj::CalcDistancesInd(long bootstraps) {
  return qvl::dist::RunDistanceStep(*this, bootstraps, true, "Distances per individuals",
                                    "Calculate Individual Distances...", IND_DIST_POSA);
}

namespace {

// Frees the individual counters and hands their pages back to the system:
// they are many small blocks, which the allocator would otherwise keep for
// later small requests while the pair tables are taken anew.
void ReleaseCounters(CounterTable& counters) {
  CounterTable().swap(counters);
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// The entries (i, j), i < j, of a matrix for a reader that takes them row
// by row in order (the report's summary, which reads them twice): the
// worker threads evaluate a band of rows at a time, one row per task, into
// a buffer the reader then takes them from.
class BandedEntries {
 public:
  BandedEntries(const std::function<double(int, int)>& entry, int n, qvl::WorkerPool& team)
      : entry_(entry), n_(n), team_(team), rows_(8 * team.threads()) {
    values_.resize(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(n_ > 0 ? n_ : 1));
  }
  double operator()(int i, int j) {
    if (i < first_ || i >= first_ + filled_) Fill(i);
    return values_[static_cast<std::size_t>(i - first_) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(j)];
  }

 private:
  void Fill(int first) {
    first_ = first;
    filled_ = std::min(rows_, n_ - first);
    team_.Start(filled_, [this](int k, int) {
      const int i = first_ + k;
      double* row = values_.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(n_);
      for (int j = i + 1; j < n_; ++j) row[j] = entry_(i, j);
    });
    team_.Finish();
  }

  const std::function<double(int, int)>& entry_;
  int n_;
  qvl::WorkerPool& team_;
  int rows_;
  int first_ = 0;  // rows first_ ... first_ + filled_ - 1 are in the buffer
  int filled_ = 0;
  std::vector<double> values_;
};

}  // namespace

int IND_DIST_POSA(AnalyseDataObj& obj, const qvl::Folder& folder) {
  if (obj.PopCounts.empty()) obj.CountAllels();
  if (obj.IndCounts.empty()) obj.CountIAllels(obj.IndCountsReleased);
  obj.Draws().SeedFromClock();

  const std::uint32_t flags = obj.Settings.PopDistFlags;
  const qvl::dist::SlotLayout layout(flags);
  if (layout.slots == 0) return -3;
  const Datensatz& data = *obj.DataSet;
  const int loci = data.GetLociAnzahl();
  const int individuals = static_cast<int>(obj.IndCounts.size());
  const std::vector<std::string> labels = qvl::dist::IndLabels(data);
  // The counters must match the data set (the pooled row and one row per
  // labelled individual).
  if (obj.PopCounts.empty() || static_cast<int>(obj.PopCounts[0].size()) != loci ||
      static_cast<int>(labels.size()) != individuals)
    return -5;
  for (const CounterRow& row : obj.IndCounts)
    if (static_cast<int>(row.size()) != loci) return -5;
  const CounterRow& pooled = obj.PopCounts[0];

  const bool ln = (obj.Settings.Switches & SW_DIST_LN) != 0;
  const bool nexus = (flags & DF_NEXUS) != 0 && obj.BootstrapCount <= 1;
  const int replicates = obj.BootstrapCount;
  const int drawCount = qvl::dist::DrawsPerReplicate(replicates, obj.Settings.BootstrapLoci, loci);
  // The profiles hold all the counting walk reads: once they are built the
  // counters go, before the pair tables come. Only the per-counter walk
  // (counters that fit no profile) keeps them.
  qvl::dist::IndProfiles profiles;
  const bool compact = profiles.Build(obj.IndCounts, pooled);
  if (compact) {
    ReleaseCounters(obj.IndCounts);
    obj.IndCountsReleased = true;
  }
  // The pair tables before the files: when they cannot be had (the message
  // is printed) no empty matrix file is left, and the run counts as
  // incomplete. The guard is told the columns of the walk as well.
  qvl::dist::PairTables tables;
  const int alloc =
      tables.Allocate(layout.slots, individuals,
                      compact ? qvl::dist::IndividualColumnBytes(individuals, loci, drawCount, replicates >= 2) : 0.0);
  if (alloc != 0) {
    obj.WriteFailed = true;
    return alloc;
  }
  std::array<std::string, kMeasureCount> matrixNames;
  for (int m = 0; m < kMeasureCount; ++m) {
    if (!layout.enabled[m]) continue;
    const qvl::dist::MeasureInfo& info = qvl::dist::Info(m);
    matrixNames[m] = std::string(info.prefix) + "_Ind.txt";
    qvl::dist::CreateMatrixFile(obj, folder, matrixNames[m], nexus ? individuals : -1);
  }

  qvl::WorkerPool team(qvl::ThreadCount(obj.Settings.Threads));
  std::vector<int> draws;
  // The pairs of every replicate are the long loop: one line counts them
  // over all replicates.
  const long pairCount = static_cast<long>(individuals) * (individuals - 1) / 2;
  qvl::ProgressLine progress("Individual pairs", pairCount * replicates);
  const bool marks = !progress.active();
  // The report's summary of every measure from the tables as they stand.
  auto summarise = [&]() {
    for (int m = 0; m < kMeasureCount; ++m) {
      if (!layout.enabled[m]) continue;
      const std::function<double(int, int)> entry =
          qvl::dist::MatrixEntries(m, layout, tables, ln, obj.UndefinedValue, obj.InfiniteDistance);
      BandedEntries banded(entry, individuals, team);
      qvl::report::MatrixSummary summary = qvl::report::SummarisePairs(
          "individual distance", qvl::dist::Info(m).prefix, "Distance_data/" + matrixNames[m], individuals,
          obj.UndefinedValue, [&banded](int i, int j) { return banded(i, j); });
      summary.title = qvl::dist::Title(m, ln);
      if (replicates >= 2) summary.note = "the estimate from all loci, not a bootstrap replicate";
      obj.Report->AddSummary(std::move(summary));
    }
  };
  for (int b = 0; b < replicates; ++b) {
    draws.clear();
    for (int d = 0; d < drawCount; ++d) {
      draws.push_back(replicates >= 2 ? qvl::dist::DrawLocus(loci, obj.Draws().random) : d);
      if (marks) AUSGABE(50, "!");
    }
    qvl::dist::AccumulateIndividualPairs(layout, tables, obj.IndCounts, pooled, draws, compact ? &profiles : nullptr,
                                         &team, progress.active() ? &progress : nullptr, pairCount * b);
    for (int m = 0; m < kMeasureCount; ++m) {
      if (!layout.enabled[m]) continue;
      const std::function<double(int, int)> entry =
          qvl::dist::MatrixEntries(m, layout, tables, ln, obj.UndefinedValue, obj.InfiniteDistance);
      qvl::dist::AppendMatrixFile(obj, folder, matrixNames[m], labels, nexus, entry, &team);
    }
    if (obj.Report && b == 0 && replicates < 2) summarise();
    if (marks) AUSGABE(-1, nullptr);
  }
  progress.Finish();
  AUSGABE(-1, nullptr);
  // With bootstrap replicates the report summarises the estimate: every
  // locus once, no draws.
  if (obj.Report && replicates >= 2) {
    draws.clear();
    for (int l = 0; l < loci; ++l) draws.push_back(l);
    qvl::dist::AccumulateIndividualPairs(layout, tables, obj.IndCounts, pooled, draws, compact ? &profiles : nullptr,
                                         &team, nullptr, 0);
    summarise();
  }
  return 0;
}
