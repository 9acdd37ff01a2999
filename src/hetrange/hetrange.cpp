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
  const int nPops = data.GetPopAnzahl();
  const int nLoci = std::max(0, data.GetLociAnzahl());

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

  // The replicas go in batches, population after population, through two
  // rounds of the worker threads: in the first, the batch is evaluated
  // while this thread draws the next one; in the second, while the batch
  // after it is evaluated, its cells are summed (by loci) and its lines
  // written to the replica files. A population is begun when its first
  // batch is drawn and ended (its summary lines written, its files closed)
  // once its last batch is summed, so that three populations at most are
  // under way: one being drawn, one evaluated, one summed.
  struct Population {
    int p = 0;  // 1-based
    HetRangeWork work;
    HetRangeTotals totals;
    FileHandle files[3];  // replica files: heterozygosity, variance, alleles
    bool text = false;    // replica lines are written
    int perBatch = 1;
    int drawn = 0;  // replicas drawn
  };
  struct Batch {
    Population* pop = nullptr;
    bool last = false;  // the population's last batch
    HetRangeDraws draws;
    HetRangeCells cells;
  };
  // Three batches in turn: the one drawn into was last read two rounds
  // before, which keeps the drawing thread's stores off cache lines the
  // workers have just read.
  Population pops[3];
  Batch batches[3];
  for (Population& pop : pops) pop.work.Setup(data);
  HetRangeDrawing drawing;
  std::vector<HetRangeScratch> scratch(static_cast<std::size_t>(threads));
  std::string line;
  qvl::ProgressLine progress("Heterozygosity range replicas", static_cast<long>(replicas) * nPops, obj.Settings.Quiet);

  auto begin = [&](int p) -> Population& {
    Population& pop = pops[p % 3];
    pop.p = p;
    pop.work.Prepare(data, p);
    pop.totals.Reset(nLoci);
    pop.drawn = 0;
    if (replicaFiles) {
      // A name that comes back (or sanitises to one already used) gets a
      // numbered base instead of overwriting the earlier population's files.
      const std::string het = qvl::UnusedFileName(folder, qvl::SafeFileName(data.GetPopName(p)), kHetEnding);
      const std::string base = het.substr(0, het.size() - (sizeof kHetEnding - 1));
      pop.files[0] = obj.OpenResult(folder, het, "wb+");
      pop.files[1] = obj.OpenResult(folder, base + "_VarRange.xls", "wb+");
      pop.files[2] = obj.OpenResult(folder, base + "_AlleleRange.xls", "wb+");
      for (const FileHandle& file : pop.files) WriteHeader(file, data, obj.ColumnFormat);
    }
    ProgressMark(!progress.marks(), 79, ".");
    pop.text = replicaFiles && (pop.files[0] || pop.files[1] || pop.files[2]);
    const std::size_t perReplica =
        static_cast<std::size_t>(mode.Rows(nLoci)) * static_cast<std::size_t>(mode.Draws(pop.work.slots));
    pop.perBatch = HetRangeBatchReplicas(threads, perReplica, nLoci, replicas);
    return pop;
  };
  auto end = [&](Population& pop) {
    static const int kColumn[9] = {kHetMin, kHetSum,    kHetMax,    kVarMin,   kVarSum,
                                   kVarMax, kAlleleMin, kAlleleSum, kAlleleMax};
    const CMatrix& results = pop.totals.results;
    for (int f = 0; f < 9; ++f) {
      line = data.GetPopName(pop.p);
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
          obj.Report->Add("heterozygosity range", kReportNames[f], pop.p - 1, qvl::report::kNone, l, v,
                          qvl::report::kNA, static_cast<long>(valid));
      }
      line.push_back('\n');
      PutText(summary[f], line);
    }
    for (FileHandle& file : pop.files) obj.CloseResult(file);
  };

  if (replicas == 0 || nPops <= 0) {
    for (int p = 1; p <= nPops; ++p) end(begin(p));
  } else {
    Population* drawnPop = &begin(1);
    // The next batch drawn into `batch`; false when every replica is drawn.
    auto drawInto = [&](Batch& batch) {
      if (drawnPop->drawn == replicas) {
        if (drawnPop->p == nPops) return false;
        drawnPop = &begin(drawnPop->p + 1);
      }
      const int count = std::min(drawnPop->perBatch, replicas - drawnPop->drawn);
      drawing.Draw(obj.Draws().random, drawnPop->work, mode, drawnPop->drawn, count, batch.draws);
      drawnPop->drawn += count;
      batch.pop = drawnPop;
      batch.last = drawnPop->drawn == replicas;
      return true;
    };
    qvl::WorkerPool team(threads);
    Batch* current = &batches[0];  // drawn, evaluated in this round
    Batch* previous = nullptr;     // evaluated, summed and written in this round
    drawInto(*current);
    while (current || previous) {
      if (current) current->cells.Fit(current->draws.count, nLoci, current->pop->text);
      const int writes = previous && previous->pop->text ? 3 : 0;  // one per replica file
      const int sums = previous ? sumTasks : 0;
      const int evaluations = current ? current->draws.count : 0;
      team.Start(writes + sums + evaluations,
                 [&mode, &scratch, current, previous, writes, sums, nLoci](int task, int worker) {
                   if (task < writes) {
                     const HetRangeLine* lines = previous->cells.lines.data();
                     for (int i = 0; i < previous->draws.count; ++i) {
                       const HetRangeLine& l = lines[3 * static_cast<std::size_t>(i) + static_cast<std::size_t>(task)];
                       PutText(previous->pop->files[task], l.text.data(), l.used);
                     }
                     return;
                   }
                   task -= writes;
                   if (task < sums) {
                     previous->pop->totals.Add(previous->cells, previous->draws.first, previous->draws.count,
                                               task * kLociPerSum, std::min(nLoci, (task + 1) * kLociPerSum));
                     return;
                   }
                   EvaluateReplica(current->pop->work, mode, current->draws, task - sums,
                                   scratch[static_cast<std::size_t>(worker)], current->cells, current->pop->text);
                 });
      Batch* next = current ? &batches[(current - batches + 1) % 3] : nullptr;
      if (next && !drawInto(*next)) next = nullptr;
      team.Finish();
      if (current)
        progress.Update(static_cast<long>(current->pop->p - 1) * replicas + current->draws.first +
                        current->draws.count);
      if (previous && previous->last) end(*previous->pop);
      previous = current;
      current = next;
    }
  }
  progress.Finish();
  for (FileHandle& f : summary) obj.CloseResult(f);
  return 0;
}
