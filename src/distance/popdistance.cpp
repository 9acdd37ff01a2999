// Population distance run: the sub-folder step, the replicate loop with the
// bootstrap over loci, the matrices and the per-locus pair tables.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"
#include "app/progress.h"
#include "distance/distancefiles.h"
#include "distance/distancerun.h"
#include "distance/measures.h"
#include "numeric/randsci.h"

using qvl::dist::kMeasureCount;

int AnalyseDataObj::CalcDistancesPop(long bootstraps) {
  return qvl::dist::RunDistanceStep(*this, bootstraps, false, "Proportion of shared allels & others", "Calculate Distances...",
                                    &AnalyseDataObj::POP_DIST_POSA);
}

int AnalyseDataObj::POP_DIST_POSA() {
  if (PopCounts.empty()) CountAllels();
  srand2(qvl::ClockSeed());

  const std::uint32_t flags = Settings.PopDistFlags;
  const qvl::dist::SlotLayout layout(flags);
  if (layout.slots == 0) return -3;
  const Datensatz& data = *DataSet;
  const int loci = data.GetLociAnzahl();
  const int pops = data.GetPopAnzahl();
  // The counters must match the data set (they are missing when allele
  // counting could not enter its folder).
  if (static_cast<int>(PopCounts.size()) != pops + 1) return -5;
  for (const CounterRow& row : PopCounts)
    if (static_cast<int>(row.size()) != loci) return -5;

  const bool perLocus = (flags & DF_PER_LOCUS) != 0;
  const bool ln = (Settings.Switches & SW_DIST_LN) != 0;
  std::array<FileHandle, kMeasureCount> locusFiles;
  std::array<std::string, kMeasureCount> matrixNames;
  for (int m = 0; m < kMeasureCount; ++m) {
    if (!layout.enabled[m]) continue;
    const std::string prefix = qvl::dist::Info(m).prefix;
    if (perLocus) locusFiles[m] = OpenResult((prefix + "_Pop_Loci.xls").c_str(), "wb+");
    matrixNames[m] = prefix + "_Pop.txt";
    qvl::dist::CreateMatrixFile(*this, matrixNames[m]);
  }

  qvl::dist::PairTables tables;
  const int alloc = tables.Allocate(layout.slots, pops);
  if (alloc != 0) {
    WriteFailed = true;  // the matrix files stay empty: the run is incomplete
    return alloc;
  }
  const std::vector<std::string> labels = qvl::dist::PopLabels(data);

  // Every population counter prepared once for the pair walk.
  std::vector<qvl::dist::SampleProfile> profiles;
  profiles.reserve(static_cast<std::size_t>(pops) * static_cast<std::size_t>(loci));
  for (int p = 1; p <= pops; ++p)
    for (int l = 0; l < loci; ++l)
      profiles.push_back(qvl::dist::MakeProfile(PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l)],
                                                PopCounts[0][static_cast<std::size_t>(l)]));
  auto profile = [&](int pop, int locus) -> const qvl::dist::SampleProfile& {
    return profiles[static_cast<std::size_t>(pop) * static_cast<std::size_t>(loci) + static_cast<std::size_t>(locus)];
  };

  const int replicates = BootstrapCount;
  std::array<std::string, kMeasureCount> rows;
  qvl::ProgressLine progress("Bootstraps", replicates >= 2 ? replicates : 0);
  const bool marks = !progress.active();
  for (int b = 0; b < replicates; ++b) {
    progress.Update(b);
    tables.Clear();
    if (perLocus)
      for (FileHandle& f : locusFiles)
        if (f) qvl::dist::WritePairHeader(f.get(), data, ColumnFormat);
    const int draws = qvl::dist::DrawsPerReplicate(replicates, BootstrapLoci, loci);
    for (int d = 0; d < draws; ++d) {
      int locus = d;
      if (replicates >= 2) {
        if (marks) std::printf("%d ", d);
        locus = qvl::dist::DrawLocus(loci);
      }
      // One row per draw in every per-locus table: the locus name(s), then
      // one value per pair.
      if (perLocus) {
        std::string head = data.GetLociName(locus + 1);
        if (ColumnFormat == 2) head += "\t" + data.GetLociName2(locus + 1);
        for (int m = 0; m < kMeasureCount; ++m)
          if (locusFiles[m]) rows[m] = head;
      }
      const AllelCount& pooled = PopCounts[0][static_cast<std::size_t>(locus)];
      if (marks) AUSGABE(50, "?");
      if (pooled.numAlleles > 0) {
        const int repeat = data.GetLociRepeatMuster(locus + 1);
        for (int i = 0; i + 1 < pops; ++i) {
          for (int j = i + 1; j < pops; ++j) {
            const qvl::dist::PairTerms terms = qvl::dist::PopPairTerms(profile(i, locus), profile(j, locus), repeat);
            qvl::dist::Accumulate(layout, tables, i, j, terms);
            if (!perLocus) continue;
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
      if (perLocus) {
        for (int m = 0; m < kMeasureCount; ++m) {
          if (!locusFiles[m]) continue;
          rows[m].push_back('\n');
          std::fwrite(rows[m].data(), 1, rows[m].size(), locusFiles[m].get());
        }
      }
    }
    for (int m = 0; m < kMeasureCount; ++m) {
      if (!layout.enabled[m]) continue;
      const auto entry = [&](int r, int c) {
        if (r == c) return 0.0;
        const int i = r < c ? r : c, j = r < c ? c : r;
        return qvl::dist::MatrixEntry(m, layout, tables, i, j, ln, UndefinedValue, InfiniteDistance);
      };
      qvl::dist::AppendMatrixFile(*this, matrixNames[m], labels, false, entry);
      if (Report && b == 0) {
        qvl::report::PairMatrix& matrix = Report->AddPairs("population distance", qvl::dist::Info(m).prefix,
                                                           "Distance_data/" + matrixNames[m], pops, UndefinedValue, entry);
        if (replicates >= 2)
          matrix.note = "the first of " + std::to_string(replicates) + " bootstrap replicates over loci";
      }
    }
    if (marks) AUSGABE(-1, nullptr);
  }
  progress.Update(replicates);
  progress.Finish();
  AUSGABE(-1, nullptr);
  for (FileHandle& f : locusFiles) CloseResult(f);
  return 0;
}
