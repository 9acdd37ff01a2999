// Population distance run: the sub-folder step, the replicate loop with the
// bootstrap over loci, the matrices and the per-locus pair tables.
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "distance/distancehelpers.h"
#include "distance/distancerun.h"
#include "distance/measures.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/matrixfiles.h"
#include "output/progress.h"

using qvl::dist::kMeasureCount;

int AnalyseDataObj::CalcDistancesPop(long bootstraps) {
  return qvl::dist::RunDistanceStep(*this, bootstraps, false, "Proportion of shared allels & others",
                                    "Calculate Distances...", POP_DIST_POSA);
}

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
  qvl::ProgressLine progress("Bootstraps", replicates >= 2 ? replicates : 0);
  const bool marks = !progress.active();
  // Without per-locus tables a replicate's loci are drawn first and the
  // pairs then summed over them on worker threads, each pair's sums in the
  // order of the draws.
  std::unique_ptr<qvl::WorkerPool> team;
  // First rows of the bands of about equal pair counts, four per thread,
  // and the end.
  std::vector<int> bands = {0};
  if (!perLocus) {
    const int threads = qvl::ThreadCount(obj.Settings.Threads);
    team = std::make_unique<qvl::WorkerPool>(threads);
    const double perBand = 0.5 * pops * (pops - 1.0) / (4.0 * threads);
    double inBand = 0.0;
    for (int i = 0; i + 1 < pops; ++i) {
      inBand += pops - 1 - i;
      if (inBand >= perBand && i + 2 < pops) {
        bands.push_back(i + 1);
        inBand = 0.0;
      }
    }
    bands.push_back(pops > 1 ? pops - 1 : 0);
  }
  // Locus of draw d: the loci in order, or drawn for a bootstrap replicate.
  auto nextLocus = [&](int d) {
    if (replicates < 2) return d;
    if (marks) std::printf("%d ", d);
    return qvl::dist::DrawLocus(loci, obj.Draws().random);
  };
  std::vector<int> drawn;
  for (int b = 0; b < replicates; ++b) {
    progress.Update(b);
    tables.Clear();
    const int draws = qvl::dist::DrawsPerReplicate(replicates, obj.Settings.BootstrapLoci, loci);
    if (team) {
      drawn.clear();
      for (int d = 0; d < draws; ++d) {
        const int locus = nextLocus(d);
        if (marks) AUSGABE(50, "?");
        if (obj.PopCounts[0][static_cast<std::size_t>(locus)].numAlleles > 0) drawn.push_back(locus);
      }
      // Each task takes a band of rows of pairs (i, i + 1 ... pops - 1), so
      // that no two threads write one cell, and walks the drawn loci in
      // order with the band's pairs inside, as a single thread walks them:
      // a locus's profiles stay in the cache for all its pairs.
      team->Start(static_cast<int>(bands.size()) - 1, [&](int band, int) {
        for (int locus : drawn) {
          const int repeat = data.GetLociRepeatMuster(locus + 1);
          for (int i = bands[static_cast<std::size_t>(band)]; i < bands[static_cast<std::size_t>(band) + 1]; ++i)
            for (int j = i + 1; j < pops; ++j)
              qvl::dist::Accumulate(layout, tables, i, j,
                                    qvl::dist::PopPairTerms(profile(i, locus), profile(j, locus), repeat));
        }
      });
      team->Finish();
    } else {
      // Otherwise one walk over the draws, which also writes the per-locus
      // tables: one row per draw, the locus name(s) and one value per pair.
      for (FileHandle& f : locusFiles)
        if (f) qvl::dist::WritePairHeader(f.get(), data, obj.ColumnFormat);
      for (int d = 0; d < draws; ++d) {
        const int locus = nextLocus(d);
        std::string head = data.GetLociName(locus + 1);
        if (obj.ColumnFormat == 2) head += "\t" + data.GetLociName2(locus + 1);
        for (int m = 0; m < kMeasureCount; ++m)
          if (locusFiles[m]) rows[m] = head;
        const AllelCount& pooled = obj.PopCounts[0][static_cast<std::size_t>(locus)];
        if (marks) AUSGABE(50, "?");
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
    }
    for (int m = 0; m < kMeasureCount; ++m) {
      if (!layout.enabled[m]) continue;
      const std::function<double(int, int)> entry =
          qvl::dist::MatrixEntries(m, layout, tables, ln, obj.UndefinedValue, obj.InfiniteDistance);
      qvl::dist::AppendMatrixFile(obj, folder, matrixNames[m], labels, false, entry);
      if (obj.Report && b == 0) {
        qvl::report::PairMatrix& matrix =
            obj.Report->AddPairs("population distance", qvl::dist::Info(m).prefix, "Distance_data/" + matrixNames[m],
                                 pops, obj.UndefinedValue, entry);
        if (replicates >= 2)
          matrix.note = "the first of " + std::to_string(replicates) + " bootstrap replicates over loci";
      }
    }
    if (marks) AUSGABE(-1, nullptr);
  }
  progress.Update(replicates);
  progress.Finish();
  AUSGABE(-1, nullptr);
  for (FileHandle& f : locusFiles) obj.CloseResult(f);
  return 0;
}
