// Range of heterozygosity, allele-size variance and allele number that
// resampling each population with replacement produces: minimum, mean and
// maximum per population and locus, and optionally every replica's values.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "core/analysedataobj.h"
#include "hetrange/hetrangehelpers.h"
#include "hetrange/hetrangework.h"
#include "hetrange/zerocorrect.h"
#include "numeric/randsci.h"
#include "output/ausgabe.h"
#include "output/progress.h"
#include "output/safename.h"
#include "output/textappend.h"

namespace {

// Columns of the result table.
enum : int {
  kHetLast = 0,
  kHetMin,
  kHetSum,
  kHetMax,
  kVarLast,
  kVarMin,
  kVarSum,
  kVarMax,
  kValid,
  kAlleleMin,
  kAlleleSum,
  kAlleleMax,
  kResultColumns = 13
};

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
  CMatrix results;
  results.Create(std::max(nLoci, 1), kResultColumns);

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
  // With loci resampled independently and no random discarding, every draw
  // of a replica belongs to one locus in locus order, so the drawing can be
  // done while counting (the same draws in the same order, no sample table).
  const std::uint32_t hf = obj.Settings.HetRangeFlags;
  work.drawWhileCounting = (hf & HF_RESAMPLE) && !(hf & HF_LOCI_LINKED) && !(hf & HF_RANDOM_DISCARD);
  std::string line;
  const long replicas = obj.Settings.HetRangeReplicas;
  qvl::ProgressLine progress("Heterozygosity range replicas", replicas * data.GetPopAnzahl());
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) {
    results.SetZero();
    work.Prepare(data, p);
    const std::string name = data.GetPopName(p);
    for (int f = 0; f < 9; ++f) PutText(summary[f], name);

    FileHandle hetFile;
    FileHandle varFile;
    FileHandle alleleFile;
    if (replicaFiles) {
      // A name that comes back (or sanitises to one already used) gets a
      // numbered base instead of overwriting the earlier population's files.
      const std::string het = qvl::UnusedFileName(folder, qvl::SafeFileName(name), kHetEnding);
      const std::string base = het.substr(0, het.size() - (sizeof kHetEnding - 1));
      hetFile = obj.OpenResult(folder, het, "wb+");
      varFile = obj.OpenResult(folder, base + "_VarRange.xls", "wb+");
      alleleFile = obj.OpenResult(folder, base + "_AlleleRange.xls", "wb+");
      WriteHeader(hetFile, data, obj.ColumnFormat);
      WriteHeader(varFile, data, obj.ColumnFormat);
      WriteHeader(alleleFile, data, obj.ColumnFormat);
    }
    if (!progress.active()) AUSGABE(79, ".");

    for (int r = 0; r < obj.Settings.HetRangeReplicas; ++r) {
      if (replicaFiles) {
        char number[16];
        const int length = std::snprintf(number, sizeof number, "%d", r + 1);
        for (HetRangeWork::Line* line : {&work.hetLine, &work.varLine, &work.alleleLine}) {
          line->used = 0;
          line->Put(number, static_cast<std::size_t>(length));
        }
      }
      if (!work.drawWhileCounting) MakeHetReplika(obj, r, p - 1, work);
      AnalyseHetReplika(obj, r, p - 1, work, results, hetFile.get(), varFile.get(), alleleFile.get());
      progress.Update((p - 1) * replicas + r + 1);
      if (replicaFiles) {
        const std::pair<const FileHandle*, HetRangeWork::Line*> lines[3] = {
            {&hetFile, &work.hetLine}, {&varFile, &work.varLine}, {&alleleFile, &work.alleleLine}};
        for (const auto& fl : lines) {
          fl.second->Put("\n", 1);
          PutText(*fl.first, fl.second->text.data(), fl.second->used);
        }
      }
    }

    static const int kColumn[9] = {kHetMin, kHetSum,    kHetMax,    kVarMin,   kVarSum,
                                   kVarMax, kAlleleMin, kAlleleSum, kAlleleMax};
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
    obj.CloseResult(hetFile);
    obj.CloseResult(varFile);
    obj.CloseResult(alleleFile);
  }
  progress.Finish();
  for (FileHandle& f : summary) obj.CloseResult(f);
  return 0;
}

int MakeHetReplika(AnalyseDataObj& obj, int /*replica*/, int /*population*/, HetRangeWork& work) {
  const std::uint32_t flags = obj.Settings.HetRangeFlags;
  // Without resampling the table keeps the unresampled population.
  if (!(flags & HF_RESAMPLE)) return 0;
  int n = work.slots;
  int step = 1;
  if (flags & HF_SAMPLE_INDIVIDUALS) {
    n /= 2;
    step = 2;
  }
  if (n <= 0) return 0;
  const int rows = (flags & HF_LOCI_LINKED) ? 1 : work.nLoci;
  const qvl::SlotIndex& index = work.Index(n);
  // A local copy keeps the generator's state in registers while the table is
  // written; it goes back to the session's generator afterwards.
  qvl::RandomGenerator generator = obj.Draws().random;
  for (int r = 0; r < rows; ++r) {
    int* row = work.samples.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(work.columns);
    int k = 0;
    // trunc(n * Next()), at most n - 1, taken from the table output.
    generator.GenerateRaw(n, [&](std::int32_t iy) {
      const int d = step * index(iy);
      row[k * step] = d;
      if (step == 2) row[k * step + 1] = d + 1;
      ++k;
    });
  }
  obj.Draws().random = generator;
  return 0;
}

int AnalyseHetReplika(AnalyseDataObj& obj, int replica, int /*population*/, HetRangeWork& work, CMatrix& results,
                      std::FILE* hetFile, std::FILE* varFile, std::FILE* alleleFile) {
  const std::uint32_t flags = obj.Settings.HetRangeFlags;
  const bool linked = (flags & HF_LOCI_LINKED) != 0;
  const bool discard = (flags & HF_RANDOM_DISCARD) != 0;
  const bool zeroCorrect = (flags & HF_ZERO_CORRECT) != 0;
  const bool sampleIndividuals = (flags & HF_SAMPLE_INDIVIDUALS) != 0;
  const int n = work.slots;
  // Local copy of the generator (kept in registers), written back at the end;
  // nothing else draws while a replica is evaluated.
  qvl::RandomGenerator generator = obj.Draws().random;
  long double lastHet = -1;
  // Drawing while counting takes the draws from the slot drawer when it can
  // (the generator's table built, a count it holds).
  const int draws = sampleIndividuals ? n / 2 : n;
  const bool drawer = work.drawWhileCounting && draws > 0 && work.drawer.Begin(generator, draws);
  // The statistics of locus l, its cells in the replica files and its
  // place in the result table.
  auto finish = [&](int l) {
    const HetRangeWork::ReplicaStats stats = work.TakeCounts(l, work.wideSums[static_cast<std::size_t>(l)] != 0);
    long double h = stats.het;
    const long double v = stats.var;
    const int distinct = stats.distinct;
    const std::int64_t weight = stats.weight;
    const int a = distinct > 0 ? distinct : -1;
    if (zeroCorrect) h = qvl::ZeroCorrectHet(h, static_cast<int>(weight));
    lastHet = h;

    if (hetFile || varFile || alleleFile) {
      work.PutCell(work.hetLine, h);
      work.PutCell(work.varLine, v);
      work.PutCell(work.alleleLine, a);
    }

    double* res = &results.Cell(l, 0);
    const double hd = static_cast<double>(h);
    const double vd = static_cast<double>(v);
    res[kHetLast] = hd;
    res[kVarLast] = vd;
    if (replica == 0) {
      if (hd >= 0) {
        res[kHetMin] = res[kHetSum] = res[kHetMax] = hd;
        res[kValid] = 1;
      } else {
        res[kHetMin] = 1.0;
        res[kHetSum] = res[kHetMax] = res[kValid] = 0;
      }
    } else if (hd >= 0) {
      res[kHetMin] = std::min(res[kHetMin], hd);
      res[kHetSum] += hd;
      res[kHetMax] = std::max(res[kHetMax], hd);
      res[kValid] += 1;
    }
    // Minimum, sum and maximum of variance and allele number start at the
    // first valid value, so that undefined early replicas do not bound them.
    char& varSeen = work.varSeen[static_cast<std::size_t>(l)];
    if (replica == 0) varSeen = 0;
    if (vd >= 0) {
      if (!varSeen) {
        res[kVarMin] = res[kVarSum] = res[kVarMax] = vd;
        varSeen = 1;
      } else {
        res[kVarMin] = std::min(res[kVarMin], vd);
        res[kVarSum] += vd;
        res[kVarMax] = std::max(res[kVarMax], vd);
      }
    } else if (replica == 0) {
      res[kVarMin] = 100.0;
      res[kVarSum] = res[kVarMax] = 0;
    }
    char& alleleSeen = work.alleleSeen[static_cast<std::size_t>(l)];
    if (replica == 0) alleleSeen = 0;
    if (a >= 0) {
      if (!alleleSeen) {
        res[kAlleleMin] = res[kAlleleSum] = res[kAlleleMax] = a;
        alleleSeen = 1;
      } else {
        res[kAlleleMin] = std::min(res[kAlleleMin], static_cast<double>(a));
        res[kAlleleSum] += a;
        res[kAlleleMax] = std::max(res[kAlleleMax], static_cast<double>(a));
      }
    } else if (replica == 0) {
      res[kAlleleMin] = res[kAlleleSum] = res[kAlleleMax] = a;
    }
  };
  // Each locus is finished after the next one is counted: by then the many
  // small stores of its counting have reached the cache, and the wide loads
  // of the sums need not wait for them. The two loci count into different
  // halves of the scratch counts.
  for (int l = 0; l <= work.nLoci; ++l) {
    if (l > 0) finish(l - 1);
    if (l == work.nLoci) break;
    const std::int32_t* code = work.code.data() + static_cast<std::size_t>(l) * static_cast<std::size_t>(n);
    // Copies of each slot code (allele id and haploid bit).
    int* counts = work.CountsOf(l);
    auto add = [counts](std::int32_t value) { ++counts[value]; };
    if (work.drawWhileCounting) {
      // Loci drawn one after the other and no other draw in between: each
      // locus's slots are drawn here, in the order MakeHetReplika would draw
      // them, and counted at once.
      if (drawer) {
        if (sampleIndividuals)
          work.drawer.DrawPairCounts(draws, code, counts);
        else
          work.drawer.DrawCounts(draws, code, counts);
      } else if (draws > 0) {
        // trunc(draws * Next()), at most draws - 1, from the table output.
        const qvl::SlotIndex& index = work.Index(draws);
        if (sampleIndividuals) {
          generator.GenerateRaw(draws, [&add, &index, code](std::int32_t iy) {
            const int d = 2 * index(iy);
            add(code[d]);
            add(code[d + 1]);
          });
        } else {
          generator.GenerateRaw(draws, [&add, &index, code](std::int32_t iy) { add(code[index(iy)]); });
        }
      }
      if (sampleIndividuals && n % 2 != 0) add(code[n - 1]);  // the slot no individual covers keeps its place
    } else {
      // The slots the sample table holds for this locus, pair by pair.
      const int* samp =
          work.samples.data() + static_cast<std::size_t>(linked ? 0 : l) * static_cast<std::size_t>(work.columns);
      for (int j = 0; j < n; j += 2) {
        std::int32_t c1 = code[samp[j]];
        // An odd slot count leaves the last slot without a partner: missing.
        std::int32_t c2 = j + 1 < n ? code[samp[j + 1]] : (c1 & 1);
        if (discard && (c1 & 1)) {
          if (generator.Next() >= 0.5f)
            c2 = c1;
          else
            c1 = c2;
        }
        add(c1);
        add(c2);
      }
    }
  }
  if (drawer) work.drawer.End(generator);
  obj.Draws().random = generator;
  return lastHet < 0 ? -100 : 0;
}
