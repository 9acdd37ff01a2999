// The overview sheet: one table per statistic in the "Single_data"
// sub-folder, each with a row for the pool ("Total") and one per population
// and a column per locus. It is the first analysis to ask for the
// random-discarding values, so the discarding of every counter with
// haploid-flagged copies runs here (200 replicates), once; the later tables
// only read the stored sums.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "output/ausgabe.h"
#include "output/progress.h"
#include "stats/cellformat.h"
#include "stats/expalleles.h"
#include "stats/rdvalues.h"
#include "stats/statshelpers.h"

namespace {

// Replicates of random discarding asked for by the overview sheet.
constexpr int kRDReplicates = 200;
// Start of the search for the smallest sample of a locus.
constexpr int kNoSampleSize = 1000000;

// A group of result files written side by side, row by row; each row is
// built in memory and written when it ends.
class TableSet {
 public:
  TableSet(AnalyseDataObj& obj, const qvl::Folder& folder, std::initializer_list<const char*> names) : obj_(obj) {
    for (const char* name : names) {
      files_.push_back(obj.OpenResult(folder, name));
      qvl::LargeBuffer(files_.back().get());
      WriteLocusHeader(obj, files_.back().get());
    }
    lines_.resize(files_.size());
  }
  ~TableSet() {
    for (FileHandle& f : files_) obj_.CloseResult(f);
  }
  // File i, or null when it could not be created (writes are skipped then).
  std::FILE* file(std::size_t i) const { return files_[i].get(); }
  // Row label of every file: "Total\t" or the population name and a tab.
  void Label(const std::string& label) {
    for (std::string& line : lines_) line += label;
  }
  // "%f\t" or "n.d.\t" (negative values) in file i.
  void Stat(std::size_t i, long double value) { qvl::AppendStat(lines_[i], value); }
  // "%d\t", or "n.d.\t" below `minimum`, in file i.
  void Int(std::size_t i, int value, int minimum) { qvl::AppendIntCell(lines_[i], value, minimum); }
  // Ends the row of every file.
  void EndLine() {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      lines_[i] += '\n';
      qvl::Flush(lines_[i], files_[i].get());
    }
  }

 private:
  AnalyseDataObj& obj_;
  std::vector<FileHandle> files_;
  std::vector<std::string> lines_;
};

// Variance in repeat units with the correction of the corrected tables: a
// value that is not positive (a monomorphic sample) becomes 1/(E + 1), the
// variance of E + 1 chromosomes with one deviating by one repeat; it stays
// undefined below two effective chromosomes.
long double CorrectedRepeatVariance(long double variance, int u, int E) {
  const long double k = variance / (static_cast<long double>(u) * u);
  if (k > 0) return k;
  return E >= 2 ? 1.0L / (E + 1) : -1.0L;
}

}  // namespace

int AnalyseDataObj::Uebersicht() {
  if (!DataSet) return -4;
  if (!EnsurePopCounts(*this)) {
    ReportUnfinished("The overview sheet", "the allele counts could not be made");
    return -4;
  }
  Datensatz& data = *DataSet;
  const int pops = data.GetPopAnzahl();
  const int loci = data.GetLociAnzahl();
  const int rows = pops + 1;

  AUSGABE(21, nullptr);
  // A folder that cannot be created cannot be entered either (message 22, then 19).
  const qvl::SubFolder sub(*this, ResultFolder(), "Single_data", 22, 19);
  if (sub.status() == 2) AUSGABE(19, nullptr);
  if (sub.status() != 0) return 1;
  const qvl::Folder& folder = sub.folder();

  // Sample size of the allelic richness per locus, in copies.
  std::vector<int> sample(static_cast<std::size_t>(loci), Settings.RichnessSampleSize);
  if (Settings.RichnessSampleSize < 0) {
    for (int l = 0; l < loci; ++l) {
      int smallest = kNoSampleSize;
      for (int r = 0; r < rows; ++r) {
        const int n = PopCounts[static_cast<std::size_t>(r)][static_cast<std::size_t>(l)].numCopies;
        if (n > 1 && n < smallest) smallest = n;
      }
      sample[static_cast<std::size_t>(l)] = smallest;
    }
  }
  std::vector<long double> richnessVariance(static_cast<std::size_t>(rows) * loci, -1.0L);
  // Row labels of every table: the pool, then the populations.
  std::vector<std::string> labels;
  labels.push_back("Total\t");
  for (int p = 1; p <= pops; ++p) labels.push_back(data.GetPopName(p) + "\t");
  auto counter = [this](int r, int l) -> AllelCount& {
    return PopCounts[static_cast<std::size_t>(r)][static_cast<std::size_t>(l)];
  };

  // Heterozygosities, theta and Shannon's index; random discarding runs here.
  AUSGABE(23, nullptr);
  {
    TableSet t(*this, folder, {"Hetexp.xls", "HetRDexp.xls", "Thetaexp.xls", "ThetaRDexp.xls", "Shannon.xls"});
    // On a terminal one line counts the discarding replicates, in place of
    // the row labels and the counters' marks.
    long toDiscard = 0;
    for (int r = 0; r < rows; ++r)
      for (int l = 0; l < loci; ++l)
        if (counter(r, l).isHaploid() && counter(r, l).rdDone == 0) ++toDiscard;
    qvl::ProgressLine progress("Random discarding replicates", toDiscard * kRDReplicates, Settings.Quiet);
    long discarded = 0;  // replicates of the counters done
    for (int r = 0; r < rows; ++r) {
      const std::string label = r == 0 ? std::string("Total ") : data.GetPopName(r) + " ";
      ProgressMark(!progress.marks(), 5, label.c_str());
      t.Label(labels[static_cast<std::size_t>(r)]);
      for (int l = 0; l < loci; ++l) {
        AllelCount& c = counter(r, l);
        const int E = c.weight / 2;
        const long double H = c.CalcHet();
        const bool discards = c.isHaploid() && c.rdDone == 0;
        const long double hRD = data.CalcRDHet(PopCounts, r, l + 1, kRDReplicates, Draws().random, progress.marks());
        // Counted as all its replicates also when a counter ends early (a
        // monomorphic sample needs one).
        if (discards) {
          discarded += kRDReplicates;
          progress.Update(discarded);
        }
        t.Stat(0, H);
        t.Stat(1, hRD);
        t.Stat(2, qvl::ThetaSMM(H, E));
        t.Stat(3, qvl::ThetaSMM(hRD, E));
        t.Stat(4, c.CalcShannon());
      }
      t.EndLine();
      ProgressMark(!progress.marks(), 5, nullptr);
    }
    progress.Finish();
  }

  // Variances and means, also in repeat units.
  AUSGABE(25, nullptr);
  {
    TableSet t(*this, folder, {"Var.xls", "Mean.xls", "VarRD.xls", "Varrepeat.xls", "VarRDrepeat.xls"});
    for (int r = 0; r < rows; ++r) {
      if (r > 0) ProgressMark(Settings.Quiet, 27, "&");
      t.Label(labels[static_cast<std::size_t>(r)]);
      for (int l = 0; l < loci; ++l) {
        const AllelCount& c = counter(r, l);
        const int u = data.GetLociRepeatMuster(l + 1);
        const long double V = c.CalcVar(c.CalcMean());
        const long double vRD = qvl::RDVar(c);
        t.Stat(0, V);
        t.Stat(1, qvl::RDMean(c));
        t.Stat(2, vRD);
        if (u > 0 && vRD >= 0) {
          const long double u2 = static_cast<long double>(u) * u;
          t.Stat(3, V / u2);
          t.Stat(4, vRD / u2);
        } else {
          t.Stat(3, -1);
          t.Stat(4, -1);
        }
      }
      t.EndLine();
    }
  }
  AUSGABE(26, nullptr);

  // Allele extremes, allelic richness and the corrected repeat variances.
  AUSGABE(28, nullptr);
  {
    TableSet t(*this, folder,
               {"MaxAllele.xls", "MinAllele.xls", "AllelicRichness.xls", "VarrepeatKorr.xls", "VarRDrepeatKorr.xls"});
    for (int r = 0; r < rows; ++r) {
      if (r > 0) ProgressMark(Settings.Quiet, 30, "$");
      t.Label(labels[static_cast<std::size_t>(r)]);
      for (int l = 0; l < loci; ++l) {
        const AllelCount& c = counter(r, l);
        const int u = data.GetLociRepeatMuster(l + 1);
        const int E = c.weight / 2;
        long double variance = -1.0L;
        const long double R = c.CalcRarefraction(sample[static_cast<std::size_t>(l)], variance, Factorials());
        richnessVariance[static_cast<std::size_t>(r) * loci + l] = variance;
        t.Int(0, c.maxAllele, 0);
        t.Int(1, c.minAllele, 0);
        t.Stat(2, R);
        if (Report)
          Report->Add("descriptive", "allelic richness", r == 0 ? qvl::report::kAll : r - 1, qvl::report::kNone, l,
                      qvl::report::Statistic(R), qvl::report::kNA, sample[static_cast<std::size_t>(l)]);
        if (u > 0 && c.minAllele >= 0) {
          t.Stat(3, CorrectedRepeatVariance(c.CalcVar(c.CalcMean()), u, E));
          t.Stat(4, CorrectedRepeatVariance(qvl::RDVar(c), u, E));
        } else {
          t.Stat(3, -1);
          t.Stat(4, -1);
        }
      }
      t.EndLine();
    }
    if (std::FILE* f = t.file(2)) {
      std::fputs("\nStd. Ind. Number\t", f);
      for (int l = 0; l < loci; ++l) std::fprintf(f, "%f\t", sample[static_cast<std::size_t>(l)] * 0.5);
      std::fputs("\n\nVariance of allelic richness\n", f);
      WriteLocusHeader(*this, f);
      std::string line;
      for (int r = 0; r < rows; ++r) {
        line += labels[static_cast<std::size_t>(r)];
        for (int l = 0; l < loci; ++l) qvl::AppendStat(line, richnessVariance[static_cast<std::size_t>(r) * loci + l]);
        line += '\n';
        qvl::Flush(line, f);
      }
    }
  }
  AUSGABE(29, nullptr);

  // Sample sizes, allele numbers and the expected allele numbers.
  AUSGABE(31, nullptr);
  {
    TableSet t(*this, folder,
               {"NumChromosomes.xls", "NumAlleles.xls", "NumAllelesExpSMM.xls", "NumAllelesExpIAM.xls",
                "NumChromosomeseffective.xls"});
    for (int r = 0; r < rows; ++r) {
      if (r > 0) ProgressMark(Settings.Quiet, 33, "*");
      t.Label(labels[static_cast<std::size_t>(r)]);
      for (int l = 0; l < loci; ++l) {
        const AllelCount& c = counter(r, l);
        const int E = c.weight / 2;
        t.Int(0, c.numCopies, 1);
        t.Stat(1, data.CalcRDAllele(PopCounts, r, l + 1, kRDReplicates, Draws().random));
        t.Int(4, E, 1);
        long double smm = -1.0L;
        long double iam = -1.0L;
        CalcNumberAllelesExp(smm, iam, E, data.CalcRDHet(PopCounts, r, l + 1, kRDReplicates, Draws().random));
        t.Stat(2, smm >= 1 ? smm : -1);
        t.Stat(3, smm >= 1 ? iam : -1);
      }
      t.EndLine();
    }
  }
  AUSGABE(32, nullptr);

  calcGST(*this, folder);
  LogStep("Make Overview...");
  AUSGABE(20, nullptr);
  ReturnToResultFolder();
  return 0;
}
