// Population distance run: the sub-folder step, the replicate loop with the
// bootstrap over loci, the matrices and the per-locus pair tables.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/analysedataobj.h"
#include "distance/distancehelpers.h"
#include "distance/distancerun.h"
#include "distance/measures.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/matrixfiles.h"
#include "output/memorylimit.h"
#include "output/progress.h"
#include "report/figures.h"
#include "report/nj.h"
#include "report/results.h"

using qvl::dist::kMeasureCount;

int AnalyseDataObj::CalcDistancesPop(long bootstraps) {
  return qvl::dist::RunDistanceStep(*this, bootstraps, false, "Proportion of shared allels & others",
                                    "Calculate Distances...", POP_DIST_POSA);
}

namespace {

// Bytes the per-locus additions of the bootstrap may take at most; loci
// beyond them are worked out at every draw, as without them.
constexpr std::size_t kAdditionsBudget = std::size_t{256} << 20;

// cells[j] += values[j] for j = from ... to - 1; the two do not overlap.
// On its own, so that the loop keeps its values in registers.
__attribute__((noinline)) void AddRow(double* __restrict cells, const double* __restrict values, int from, int to) {
  for (int j = from; j < to; ++j) cells[j] += values[j];
}

// The n x n matrix of `entry` into `d`, NaN for undefined entries.
void FillMatrix(std::vector<double>& d, int n, double undefined, const std::function<double(int, int)>& entry) {
  d.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double v = entry(i, j);
      d[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j)] =
          v == undefined ? std::nan("") : v;
    }
}

// What one locus adds to the pair tables for every population pair (i, j),
// i < j: per slot the addition to the sum and to the count (0 where the
// locus adds nothing). Each block holds 2 x slots planes of one value per
// pair, the pairs in row order.
class LocusAdditions {
 public:
  // Works out the additions of the loci with alleles, in locus order, as
  // far as the budget (and the memory limit) allows; one task per locus.
  template <class Profile>
  void Build(const qvl::dist::SlotLayout& layout, const Profile& profile, const Datensatz& data,
             const CounterRow& pooled, qvl::WorkerPool& team) {
    pops_ = data.GetPopAnzahl();
    slots_ = layout.slots;
    pairs_ = static_cast<std::size_t>(pops_) * static_cast<std::size_t>(pops_ - 1) / 2;
    const int loci = data.GetLociAnzahl();
    block_.assign(static_cast<std::size_t>(loci), kNotHeld);
    const std::size_t perLocus = 2 * static_cast<std::size_t>(slots_) * pairs_;
    if (perLocus == 0) return;
    const std::size_t budget = std::min(kAdditionsBudget, qvl::MemoryLimitBytes() / 4);
    std::vector<int> held;
    int withAlleles = 0;
    for (int l = 0; l < loci; ++l) {
      if (pooled[static_cast<std::size_t>(l)].numAlleles <= 0) continue;
      ++withAlleles;
      if ((held.size() + 1) * perLocus * sizeof(double) <= budget) {
        block_[static_cast<std::size_t>(l)] = held.size();
        held.push_back(l);
      }
    }
    try {
      values_.assign(held.size() * perLocus, 0.0);
    } catch (const std::bad_alloc&) {
      // Without them every draw is worked out; the results are the same.
      block_.assign(static_cast<std::size_t>(loci), kNotHeld);
      return;
    }
    rowStart_.assign(static_cast<std::size_t>(pops_), 0);
    for (int i = 1; i < pops_; ++i)
      rowStart_[static_cast<std::size_t>(i)] = rowStart_[static_cast<std::size_t>(i) - 1] + (pops_ - i);
    // Each worker adds one pair's terms into the cells (0, 1) of its own
    // tables of two samples, the same additions the pair tables receive.
    std::vector<qvl::dist::PairTables> scratch(static_cast<std::size_t>(team.threads()));
    for (qvl::dist::PairTables& t : scratch)
      if (t.Allocate(slots_, 2) != 0) {
        block_.assign(static_cast<std::size_t>(loci), kNotHeld);
        return;
      }
    team.Start(static_cast<int>(held.size()), [&](int task, int worker) {
      const int locus = held[static_cast<std::size_t>(task)];
      const int repeat = data.GetLociRepeatMuster(locus + 1);
      qvl::dist::PairTables& cell = scratch[static_cast<std::size_t>(worker)];
      double* out = values_.data() + static_cast<std::size_t>(task) * perLocus;
      std::size_t k = 0;
      for (int i = 0; i + 1 < pops_; ++i)
        for (int j = i + 1; j < pops_; ++j, ++k) {
          cell.Clear();
          qvl::dist::Accumulate(layout, cell, 0, 1,
                                qvl::dist::PopPairTerms(profile(i, locus), profile(j, locus), repeat));
          for (int s = 0; s < slots_; ++s) {
            out[(2 * static_cast<std::size_t>(s)) * pairs_ + k] = cell.Sum(s, 0, 1);
            out[(2 * static_cast<std::size_t>(s) + 1) * pairs_ + k] = cell.Count(s, 0, 1);
          }
        }
    });
    team.Finish();
    all_ = static_cast<int>(held.size()) == withAlleles;
  }

  // Every locus with alleles is held.
  bool HoldsAll() const { return all_; }
  bool Holds(int locus) const { return !block_.empty() && block_[static_cast<std::size_t>(locus)] != kNotHeld; }

  // Adds the locus's values to the rows first ... end - 1 of the tables.
  // A held value is the locus's term itself, or +0 where it adds nothing:
  // a sum that starts at +0 never becomes -0, so adding +0 leaves it as it is.
  void AddTo(qvl::dist::PairTables& tables, int locus, int first, int end) const {
    for (int plane = 0; plane < 2 * slots_; ++plane) AddPlane(tables, locus, plane, first, end);
  }
  // The draws of the first n replicates (drawn[r], loci held) added to
  // their tables, rows first ... end - 1, plane after plane; each cell
  // still takes its replicate's draws in order.
  void AddByPlane(std::vector<qvl::dist::PairTables>& tables, const std::vector<std::vector<int>>& drawn, int n,
                  int first, int end) const {
    for (int plane = 0; plane < 2 * slots_; ++plane)
      for (int r = 0; r < n; ++r)
        for (int locus : drawn[static_cast<std::size_t>(r)])
          AddPlane(tables[static_cast<std::size_t>(r)], locus, plane, first, end);
  }

 private:
  // One plane of AddTo: 2 s the sums of slot s, 2 s + 1 its counts.
  void AddPlane(qvl::dist::PairTables& tables, int locus, int plane, int first, int end) const {
    const int s = plane / 2;
    const double* values =
        values_.data() + (block_[static_cast<std::size_t>(locus)] * 2 * static_cast<std::size_t>(slots_) +
                          static_cast<std::size_t>(plane)) *
                             pairs_;
    for (int i = first; i < end; ++i) {
      const double* row = values + rowStart_[static_cast<std::size_t>(i)] - static_cast<std::size_t>(i + 1);
      double* cells = plane % 2 == 0 ? &tables.Sum(s, i, 0) : &tables.Count(s, i, 0);
      AddRow(cells, row, i + 1, pops_);
    }
  }

  static constexpr std::size_t kNotHeld = static_cast<std::size_t>(-1);
  int pops_ = 0;
  int slots_ = 0;
  std::size_t pairs_ = 0;
  std::vector<std::size_t> block_;     // per locus: its block, or kNotHeld
  std::vector<std::size_t> rowStart_;  // per row i: the index of pair (i, i + 1)
  std::vector<double> values_;
  bool all_ = false;
};

}  // namespace

int POP_DIST_POSA(AnalyseDataObj& obj, const qvl::Folder& folder) {
  if (obj.PopCounts.empty()) obj.CountAllels();
  obj.Draws().SeedFromClock();

  const std::uint32_t flags = obj.Settings.PopDistFlags;
  const qvl::dist::SlotLayout layout(flags);
  if (layout.slots == 0) return -3;
  const Datensatz& data = *obj.DataSet;
  const int loci = data.GetLociAnzahl();
  const int pops = data.GetPopAnzahl();
  // The counters must match the data set (they are missing when allele
  // counting could not enter its folder).
  if (static_cast<int>(obj.PopCounts.size()) != pops + 1) return -5;
  for (const CounterRow& row : obj.PopCounts)
    if (static_cast<int>(row.size()) != loci) return -5;

  const bool perLocus = (flags & DF_PER_LOCUS) != 0;
  const bool ln = (obj.Settings.Switches & SW_DIST_LN) != 0;
  std::array<FileHandle, kMeasureCount> locusFiles;
  std::array<std::string, kMeasureCount> matrixNames;
  for (int m = 0; m < kMeasureCount; ++m) {
    if (!layout.enabled[m]) continue;
    const std::string prefix = qvl::dist::Info(m).prefix;
    if (perLocus) locusFiles[m] = obj.OpenResult(folder, prefix + "_Pop_Loci.xls", "wb+");
    matrixNames[m] = prefix + "_Pop.txt";
    qvl::dist::CreateMatrixFile(obj, folder, matrixNames[m]);
  }

  qvl::dist::PairTables tables;
  const int alloc = tables.Allocate(layout.slots, pops);
  if (alloc != 0) {
    obj.WriteFailed = true;  // the matrix files stay empty: the run is incomplete
    return alloc;
  }
  const std::vector<std::string> labels = qvl::dist::PopLabels(data);

  // Every population counter prepared once for the pair walk.
  std::vector<qvl::dist::SampleProfile> profiles;
  profiles.reserve(static_cast<std::size_t>(pops) * static_cast<std::size_t>(loci));
  for (int p = 1; p <= pops; ++p)
    for (int l = 0; l < loci; ++l)
      profiles.push_back(qvl::dist::MakeProfile(obj.PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l)],
                                                obj.PopCounts[0][static_cast<std::size_t>(l)]));
  auto profile = [&](int pop, int locus) -> const qvl::dist::SampleProfile& {
    return profiles[static_cast<std::size_t>(pop) * static_cast<std::size_t>(loci) + static_cast<std::size_t>(locus)];
  };

  const int replicates = obj.BootstrapCount;
  std::array<std::string, kMeasureCount> rows;
  qvl::ProgressLine progress("Bootstraps", replicates >= 2 ? replicates : 0, obj.Settings.Quiet);
  const bool marks = progress.marks();
  std::unique_ptr<qvl::WorkerPool> team;
  if (!perLocus) team = std::make_unique<qvl::WorkerPool>(qvl::ThreadCount(obj.Settings.Threads));
  // Locus of draw d: the loci in order, or drawn for a bootstrap replicate.
  auto nextLocus = [&](int d) { return replicates < 2 ? d : qvl::dist::DrawLocus(loci, obj.Draws().random); };
  const int draws = qvl::dist::DrawsPerReplicate(replicates, obj.Settings.BootstrapLoci, loci);
  // A replicate's marks: "0 ?1 ?2 ?..." for the draws of a bootstrap, one
  // "?" per locus without.
  std::string markText;
  for (int d = 0; d < draws; ++d) markText += (replicates >= 2 ? std::to_string(d) + " " : std::string()) + "?";
  // The collector's matrix of each measure from the tables over every
  // locus once: the estimate, also when the files hold bootstrap replicates.
  auto collect = [&](const qvl::dist::PairTables& t) {
    for (int m = 0; m < kMeasureCount; ++m) {
      if (!layout.enabled[m]) continue;
      obj.Report
          ->AddPairs("population distance", qvl::dist::Info(m).prefix, "Distance_data/" + matrixNames[m], pops,
                     obj.UndefinedValue,
                     qvl::dist::MatrixEntries(m, layout, t, ln, obj.UndefinedValue, obj.InfiniteDistance))
          .title = qvl::dist::Title(m, ln);
    }
  };
  // With bootstrap replicates the estimate comes first, from tables of its
  // own (no draws), and each measure's tree support is tallied from the
  // replicates' trees.
  std::array<std::shared_ptr<qvl::report::SplitTally>, kMeasureCount> tallies;
  if (obj.Report && replicates >= 2) {
    qvl::dist::PairTables estimate;
    if (estimate.Allocate(layout.slots, pops) == 0) {
      // Each pair's sums over the loci in order, as without replicates; with
      // worker threads a task takes a band of rows.
      const std::vector<int> bands = qvl::dist::PairRowBands(pops, team ? 4 * team->threads() : 1);
      auto band = [&](int k, int) {
        for (int l = 0; l < loci; ++l) {
          if (obj.PopCounts[0][static_cast<std::size_t>(l)].numAlleles <= 0) continue;
          const int repeat = data.GetLociRepeatMuster(l + 1);
          for (int i = bands[static_cast<std::size_t>(k)]; i < bands[static_cast<std::size_t>(k) + 1]; ++i)
            for (int j = i + 1; j < pops; ++j)
              qvl::dist::Accumulate(layout, estimate, i, j,
                                    qvl::dist::PopPairTerms(profile(i, l), profile(j, l), repeat));
        }
      };
      if (team) {
        team->Start(static_cast<int>(bands.size()) - 1, band);
        team->Finish();
      } else {
        band(0, 0);
      }
      collect(estimate);
      for (int m = 0; m < kMeasureCount; ++m) {
        if (!layout.enabled[m]) continue;
        qvl::report::PairMatrix* matrix = obj.Report->FindPairs("population distance", qvl::dist::Info(m).prefix);
        matrix->note = "the estimate from all loci, not a bootstrap replicate";
        // The trees are drawn in the report alone, and only up to its
        // budget of populations.
        if (!obj.Settings.Report || pops > qvl::report::kHeatMapCells) continue;
        tallies[m] = std::make_shared<qvl::report::SplitTally>(pops);
        matrix->support = tallies[m];
        matrix->note = "the estimate from all loci; tree support from " + std::to_string(replicates) +
                       " bootstrap replicates over loci";
      }
    }
  }
  // Replicate matrices waiting for their trees (measure, matrix): once
  // enough wait to keep every worker busy (and at the end), their trees are
  // built together on the worker threads and then tallied; the counts do
  // not depend on the grouping.
  constexpr std::size_t kTreeBatch = 64;
  std::vector<std::pair<int, std::vector<double>>> pending;
  std::size_t waiting = 0;
  auto tallyTrees = [&](bool all) {
    if (waiting == 0 || (!all && waiting < kTreeBatch)) return;
    std::vector<std::optional<qvl::report::Tree>> trees(waiting);
    auto build = [&](int k, int) {
      trees[static_cast<std::size_t>(k)] =
          qvl::report::SplitTally::TreeOf(pending[static_cast<std::size_t>(k)].second, pops);
    };
    if (team && waiting > 1) {
      team->Start(static_cast<int>(waiting), build);
      team->Finish();
    } else {
      for (std::size_t k = 0; k < waiting; ++k) build(static_cast<int>(k), 0);
    }
    for (std::size_t k = 0; k < waiting; ++k)
      if (trees[k]) tallies[static_cast<std::size_t>(pending[k].first)]->AddTree(*trees[k]);
    waiting = 0;
  };
  // The matrices of replicate b from its tables.
  auto writeMatrices = [&](int b, const qvl::dist::PairTables& t) {
    if (obj.Report && b == 0 && replicates < 2) collect(t);
    for (int m = 0; m < kMeasureCount; ++m) {
      if (!layout.enabled[m]) continue;
      const std::function<double(int, int)> entry =
          qvl::dist::MatrixEntries(m, layout, t, ln, obj.UndefinedValue, obj.InfiniteDistance);
      qvl::dist::AppendMatrixFile(obj, folder, matrixNames[m], labels, false, entry, team.get());
      if (tallies[m]) {
        if (waiting == pending.size()) pending.emplace_back();
        pending[waiting].first = m;
        FillMatrix(pending[waiting].second, pops, obj.UndefinedValue, entry);
        ++waiting;
      }
    }
  };

  if (team) {
    // Without per-locus tables the loci of a group of replicates are drawn
    // first and the pairs then summed over them on worker threads, each
    // pair's sums in the order of its replicate's draws. With bootstrap
    // replicates every drawn locus adds the same values to the pair tables
    // each time it is drawn: those additions are worked out once per locus
    // (as far as the budget holds them) and then only added.
    LocusAdditions additions;
    if (replicates >= 2) additions.Build(layout, profile, data, obj.PopCounts[0], *team);
    // With every locus held a group has up to eight replicates, summed plane
    // by plane: a band's share of a plane (every locus) is read from memory
    // once for the group and then from the cache. One band per thread, more
    // where a plane would not stay in a shared cache of about 20 MB.
    // Otherwise one replicate at a time, locus by locus (a locus's profiles
    // stay in the cache for all the band's pairs), four bands per thread.
    const bool byPlane = additions.HoldsAll();
    std::vector<qvl::dist::PairTables> group;
    group.push_back(std::move(tables));
    if (byPlane) {
      constexpr int kGroup = 8;
      const double room = static_cast<double>(qvl::MemoryLimitBytes()) / 8;
      const double fit = room / qvl::dist::PairTables::BytesFor(layout.slots, pops);
      const int size = std::min({kGroup, replicates, static_cast<int>(std::min(fit, double{kGroup}))});
      while (static_cast<int>(group.size()) < size) {
        qvl::dist::PairTables more;
        if (more.Allocate(layout.slots, pops) != 0) break;
        group.push_back(std::move(more));
      }
    }
    const double planeBytes = 0.5 * pops * (pops - 1.0) * loci * sizeof(double);
    const int threads = team->threads();
    const std::vector<int> bands = qvl::dist::PairRowBands(
        pops,
        byPlane ? threads * static_cast<int>(std::ceil(std::max(1.0, planeBytes / (20.0 * 1048576)))) : 4 * threads);
    std::vector<std::vector<int>> drawn(group.size());
    for (int b0 = 0; b0 < replicates;) {
      const int n = std::min(static_cast<int>(group.size()), replicates - b0);
      for (int r = 0; r < n; ++r) {
        group[static_cast<std::size_t>(r)].Clear();
        std::vector<int>& into = drawn[static_cast<std::size_t>(r)];
        into.clear();
        for (int d = 0; d < draws; ++d) {
          const int locus = nextLocus(d);
          if (obj.PopCounts[0][static_cast<std::size_t>(locus)].numAlleles > 0) into.push_back(locus);
        }
      }
      // Each task takes a band of rows of pairs (i, i + 1 ... pops - 1), so
      // that no two threads write one cell.
      team->Start(static_cast<int>(bands.size()) - 1, [&](int band, int) {
        const int first = bands[static_cast<std::size_t>(band)], end = bands[static_cast<std::size_t>(band) + 1];
        if (byPlane) {
          additions.AddByPlane(group, drawn, n, first, end);
          return;
        }
        for (int r = 0; r < n; ++r)
          for (int locus : drawn[static_cast<std::size_t>(r)]) {
            qvl::dist::PairTables& t = group[static_cast<std::size_t>(r)];
            if (additions.Holds(locus)) {
              additions.AddTo(t, locus, first, end);
              continue;
            }
            const int repeat = data.GetLociRepeatMuster(locus + 1);
            for (int i = first; i < end; ++i)
              for (int j = i + 1; j < pops; ++j)
                qvl::dist::Accumulate(layout, t, i, j,
                                      qvl::dist::PopPairTerms(profile(i, locus), profile(j, locus), repeat));
          }
      });
      team->Finish();
      for (int r = 0; r < n; ++r, ++b0) {
        progress.Update(b0);
        ProgressMark(!marks, 50, markText.c_str());
        writeMatrices(b0, group[static_cast<std::size_t>(r)]);
        ProgressMark(!marks, -1, nullptr);
      }
      tallyTrees(false);
    }
  } else {
    // Otherwise one walk over the draws of each replicate, which also writes
    // the per-locus tables: one row per draw, the locus name(s) and one
    // value per pair.
    for (int b = 0; b < replicates; ++b) {
      progress.Update(b);
      tables.Clear();
      for (FileHandle& f : locusFiles)
        if (f) qvl::dist::WritePairHeader(f.get(), data, obj.ColumnFormat);
      for (int d = 0; d < draws; ++d) {
        if (marks && replicates >= 2) std::printf("%d ", d);
        const int locus = nextLocus(d);
        std::string head = data.GetLociName(locus + 1);
        if (obj.ColumnFormat == 2) head += "\t" + data.GetLociName2(locus + 1);
        for (int m = 0; m < kMeasureCount; ++m)
          if (locusFiles[m]) rows[m] = head;
        const AllelCount& pooled = obj.PopCounts[0][static_cast<std::size_t>(locus)];
        ProgressMark(!marks, 50, "?");
        if (pooled.numAlleles > 0) {
          const int repeat = data.GetLociRepeatMuster(locus + 1);
          for (int i = 0; i + 1 < pops; ++i) {
            for (int j = i + 1; j < pops; ++j) {
              const qvl::dist::PairTerms terms = qvl::dist::PopPairTerms(profile(i, locus), profile(j, locus), repeat);
              qvl::dist::Accumulate(layout, tables, i, j, terms);
              for (int m = 0; m < kMeasureCount; ++m) {
                if (!locusFiles[m]) continue;
                const std::optional<double> v = qvl::dist::PerLocusValue(m, terms, ln);
                if (v)
                  qvl::dist::AppendLocusValue(rows[m], *v);
                else
                  rows[m] += "\tn.d.";
              }
            }
          }
        }
        for (int m = 0; m < kMeasureCount; ++m) {
          if (!locusFiles[m]) continue;
          rows[m].push_back('\n');
          std::fwrite(rows[m].data(), 1, rows[m].size(), locusFiles[m].get());
        }
      }
      writeMatrices(b, tables);
      tallyTrees(false);
      ProgressMark(!marks, -1, nullptr);
    }
  }
  tallyTrees(true);
  progress.Update(replicates);
  progress.Finish();
  AUSGABE(-1, nullptr);
  for (FileHandle& f : locusFiles) obj.CloseResult(f);
  return 0;
}
