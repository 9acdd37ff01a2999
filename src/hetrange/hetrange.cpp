// Range of heterozygosity, allele-size variance and allele number that
// resampling each population with replacement produces: minimum, mean and
// maximum per population and locus, and optionally every replica's values.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "hetrange/hetrangebatch.h"
#include "hetrange/hetrangehelpers.h"
#include "hetrange/hetrangework.h"
#include "numeric/randsci.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/progress.h"
#include "output/safename.h"
#include "output/textappend.h"

namespace {

// Writes the locus-name header (and the second names for two-column data).
void WriteHeader(const FileHandle& file, const Datensatz& data, int columnFormat) {
  if (!file) return;
  data.LociNamenK(file.get());
  if (columnFormat == 2) data.LociNamenK2(file.get());
}

void PutText(const FileHandle& file, const char* text, std::size_t size) {
  if (file) std::fwrite(text, 1, size, file.get());
}
void PutText(const FileHandle& file, const std::string& text) { PutText(file, text.data(), text.size()); }

// Names of a population's replica files: its base name and these endings.
constexpr char kHetEnding[] = "_HetRange.xls";

// Replicas per batch: several for every thread, within bounds on what a
// batch holds (its drawn indices, and its cells and lines).
int BatchReplicas(int threads, std::size_t perReplica, int loci, int replicas) {
  constexpr std::size_t kBatchDraws = std::size_t{1} << 21;  // 8 MB of indices
  constexpr std::size_t kBatchCells = std::size_t{1} << 18;  // replica and locus
  std::size_t r = 8 * static_cast<std::size_t>(std::max(threads, 1));
  if (perReplica > 0) r = std::min(r, kBatchDraws / perReplica);
  if (loci > 0) r = std::min(r, kBatchCells / static_cast<std::size_t>(loci));
  return static_cast<int>(std::max<std::size_t>(1, std::min(r, static_cast<std::size_t>(std::max(replicas, 1)))));
}

// Loci summed by one task.
constexpr int kLociPerSum = 64;

}  // namespace

int AnalyseDataObj::CalcHetRange() {
  if (!DataSet) return -4;
  if (PopCounts.empty()) CountAllels();

  AUSGABE(78, nullptr);
  const qvl::SubFolder sub(*this, ResultFolder(), "Resampling_data", 81, 82);
  if (sub.status() != 0) return sub.status();

  MakeHetRangeAnalyse(*this, sub.folder());

  LogStep("Calculate heterosygosity range as a sampling artefact");
  AUSGABE(80, nullptr);
  return 0;
}

int MakeHetRangeAnalyse(AnalyseDataObj& obj, const qvl::Folder& folder) {
  const Datensatz& data = *obj.DataSet;
  HetRangeWork work;
  work.Setup(data);
  const int nLoci = work.nLoci;

  static const char* const kSummaryNames[9] = {"HetRangeMin.xls",    "HetRangeMean.xls",    "HetRangeMax.xls",
                                               "VarRangeMin.xls",    "VarRangeMean.xls",    "VarRangeMax.xls",
                                               "AlleleRangeMin.xls", "AlleleRangeMean.xls", "AlleleRangeMax.xls"};
  static const char* const kReportNames[9] = {"He minimum",       "He mean",       "He maximum",
                                              "variance minimum", "variance mean", "variance maximum",
                                              "alleles minimum",  "alleles mean",  "alleles maximum"};
  FileHandle summary[9];
  // A file that cannot be created is reported and skipped; the others are written.
  for (int f = 0; f < 9; ++f) {
    summary[f] = obj.OpenResult(folder, kSummaryNames[f], "wb+");
    WriteHeader(summary[f], data, obj.ColumnFormat);
  }

  const bool replicaFiles = (obj.Settings.HetRangeFlags & HF_REPLICA_FILES) != 0;
  const HetRangeMode mode(obj.Settings.HetRangeFlags);
  const int replicas = std::max(0, obj.Settings.HetRangeReplicas);
  const int threads = qvl::ThreadCount(obj.Settings.Threads);
  const int sumTasks = (nLoci + kLociPerSum - 1) / kLociPerSum;
  // The replicas of a population go in batches through two rounds: in the
  // first, worker threads evaluate the batch while this thread draws the
  // next one; in the second, while the batch after it is evaluated, its
  // cells are summed (by loci) and its lines written to the replica files.
  struct Batch {
    HetRangeDraws draws;
    HetRangeCells cells;
  };
  Batch batches[2];
  HetRangeTotals totals;
  HetRangeDrawing drawing;
  std::vector<HetRangeScratch> scratch(static_cast<std::size_t>(threads));
  FileHandle replicaFile[3];  // heterozygosity, variance, alleles of the current population
  std::string line;
  qvl::ProgressLine progress("Heterozygosity range replicas", static_cast<long>(replicas) * data.GetPopAnzahl());
  qvl::WorkerPool team(threads);
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) {
    totals.Reset(nLoci);
    work.Prepare(data, p);
    const std::string name = data.GetPopName(p);
    for (int f = 0; f < 9; ++f) PutText(summary[f], name);

    if (replicaFiles) {
      // A name that comes back (or sanitises to one already used) gets a
      // numbered base instead of overwriting the earlier population's files.
      const std::string het = qvl::UnusedFileName(folder, qvl::SafeFileName(name), kHetEnding);
      const std::string base = het.substr(0, het.size() - (sizeof kHetEnding - 1));
      replicaFile[0] = obj.OpenResult(folder, het, "wb+");
      replicaFile[1] = obj.OpenResult(folder, base + "_VarRange.xls", "wb+");
      replicaFile[2] = obj.OpenResult(folder, base + "_AlleleRange.xls", "wb+");
      for (const FileHandle& file : replicaFile) WriteHeader(file, data, obj.ColumnFormat);
    }
    if (!progress.active()) AUSGABE(79, ".");
    const bool text = replicaFiles && (replicaFile[0] || replicaFile[1] || replicaFile[2]);

    const int perBatch = BatchReplicas(
        threads, static_cast<std::size_t>(mode.Rows(nLoci)) * static_cast<std::size_t>(mode.Draws(work.slots)), nLoci,
        replicas);
    int drawn = 0;
    auto drawInto = [&](Batch& batch) {
      const int count = std::min(perBatch, replicas - drawn);
      drawing.Draw(obj.Draws().random, work, mode, drawn, count, batch.draws);
      drawn += count;
    };
    Batch* current = nullptr;   // drawn, evaluated in this round
    Batch* previous = nullptr;  // evaluated, summed and written in this round
    if (replicas > 0) {
      drawInto(batches[0]);
      current = &batches[0];
    }
    while (current || previous) {
      if (current) current->cells.Fit(current->draws.count, nLoci, text);
      const int writes = previous && text ? 1 : 0;
      const int sums = previous ? sumTasks : 0;
      const int evaluations = current ? current->draws.count : 0;
      // The previous batch's draws are overwritten by the next one's during
      // the round; its place among the replicas is kept here.
      const int first = previous ? previous->draws.first : 0;
      const int count = previous ? previous->draws.count : 0;
      team.Start(writes + sums + evaluations, [&work, &mode, &totals, &scratch, &replicaFile, current, previous, writes,
                                               sums, first, count, nLoci, text](int task, int worker) {
        if (task < writes) {
          const HetRangeLine* lines = previous->cells.lines.data();
          for (int i = 0; i < count; ++i)
            for (int f = 0; f < 3; ++f) {
              const HetRangeLine& l = lines[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(f)];
              PutText(replicaFile[f], l.text.data(), l.used);
            }
          return;
        }
        task -= writes;
        if (task < sums) {
          totals.Add(previous->cells, first, count, task * kLociPerSum, std::min(nLoci, (task + 1) * kLociPerSum));
          return;
        }
        EvaluateReplica(work, mode, current->draws, task - sums, scratch[static_cast<std::size_t>(worker)],
                        current->cells, text);
      });
      Batch* next = nullptr;
      if (drawn < replicas) {
        next = current == &batches[0] ? &batches[1] : &batches[0];
        drawInto(*next);
      }
      team.Finish();
      if (current) progress.Update(static_cast<long>(p - 1) * replicas + current->draws.first + current->draws.count);
      previous = current;
      current = next;
    }

    static const int kColumn[9] = {kHetMin, kHetSum,    kHetMax,    kVarMin,   kVarSum,
                                   kVarMax, kAlleleMin, kAlleleSum, kAlleleMax};
    const CMatrix& results = totals.results;
    for (int f = 0; f < 9; ++f) {
      line.clear();
      for (int l = 0; l < nLoci; ++l) {
        const double valid = results.Cell(l, kValid);
        if (valid <= 0) {
          line += "\tn.d.";
          continue;
        }
        double v = results.Cell(l, kColumn[f]);
        if (f % 3 == 1) v /= valid;  // the means
        line.push_back('\t');
        qvl::AppendFixed6(line, v);
        if (obj.Report)
          obj.Report->Add("heterozygosity range", kReportNames[f], p - 1, qvl::report::kNone, l, v, qvl::report::kNA,
                          static_cast<long>(valid));
      }
      line.push_back('\n');
      PutText(summary[f], line);
    }
    for (FileHandle& file : replicaFile) obj.CloseResult(file);
  }
  progress.Finish();
  for (FileHandle& f : summary) obj.CloseResult(f);
  return 0;
}
