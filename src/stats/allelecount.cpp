// Allele counting: the per-population and pooled counter table PopCounts,
// the per-individual table IndCounts, and the two tables of allele counts
// and allele frequencies in the "Allelecount" sub-folder.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "model/lociclass.h"
#include "output/ausgabe.h"
#include "stats/cellformat.h"
#include "stats/statshelpers.h"

namespace {

// Writes one block of the count and frequency tables: the label (already
// written by the caller) is followed by R rows, R being the largest allele
// number of any locus in the block, each row a tab and one cell pair per
// locus ("%d\t%d\t" size and copies, "%d\t%f\t" size and frequency, "\t\t"
// past a locus's last allele); then one extra line feed. Null files are
// skipped. Rows are built in memory: these are the largest tables of a run.
void WriteCountBlock(const CounterRow& row, std::FILE* counts, std::FILE* freqs) {
  int rows = 0;
  for (const AllelCount& c : row) rows = std::max(rows, static_cast<int>(c.numAlleles));
  std::string countLine;
  std::string freqLine;
  for (int r = 0; r < rows; ++r) {
    countLine += '\t';
    freqLine += '\t';
    for (const AllelCount& c : row) {
      if (r >= c.numAlleles) {
        countLine += "\t\t";
        freqLine += "\t\t";
        continue;
      }
      const AlleleEntry& a = c.alleles[static_cast<std::size_t>(r)];
      if (counts != nullptr) {
        qvl::AppendInt(countLine, a.size);
        countLine += '\t';
        qvl::AppendInt(countLine, a.count);
        countLine += '\t';
      }
      if (freqs != nullptr) {
        qvl::AppendInt(freqLine, a.size);
        freqLine += '\t';
        qvl::AppendFixed(freqLine, static_cast<double>(a.count) / static_cast<double>(c.numCopies));
        freqLine += '\t';
      }
    }
    countLine += '\n';
    freqLine += '\n';
    qvl::Flush(countLine, counts);
    qvl::Flush(freqLine, freqs);
  }
  if (counts != nullptr) std::fputc('\n', counts);
  if (freqs != nullptr) std::fputc('\n', freqs);
}

void WriteLabel(const char* label, std::FILE* counts, std::FILE* freqs) {
  if (counts != nullptr) std::fputs(label, counts);
  if (freqs != nullptr) std::fputs(label, freqs);
}

}  // namespace

CounterRow Datensatz::AllelCountLT(std::FILE* file1, std::FILE* file2) const {
  CounterRow row(static_cast<std::size_t>(numLoci));
  for (int l = 0; l < numLoci; ++l) {
    AllelCount& c = row[static_cast<std::size_t>(l)];
    c.init(40);
    loci[static_cast<std::size_t>(l)].AllelCountP(c, 0);
    c.SortAllele();
  }
  if (file1 != nullptr || file2 != nullptr) {
    WriteLabel("Total", file1, file2);
    WriteCountBlock(row, file1, file2);
  }
  return row;
}

CounterRow Datensatz::AllelCountPop(std::FILE* file1, std::FILE* file2, int p) const {
  CounterRow row(static_cast<std::size_t>(numLoci));
  for (int l = 0; l < numLoci; ++l) {
    AllelCount& c = row[static_cast<std::size_t>(l)];
    c.init(40);
    loci[static_cast<std::size_t>(l)].AllelCountP(c, p);
    c.SortAllele();
  }
  if (file1 != nullptr || file2 != nullptr) {
    // Blocks are separated by two empty lines: the previous block's extra
    // line feed and this one.
    WriteLabel("\n", file1, file2);
    std::string name = GetPopName(p);
    WriteLabel(name.c_str(), file1, file2);
    WriteCountBlock(row, file1, file2);
  }
  return row;
}

CounterRow Datensatz::AllelCountInd(int p, int i) const {
  CounterRow row(static_cast<std::size_t>(numLoci));
  for (int l = 0; l < numLoci; ++l) {
    const LociObj& locus = loci[static_cast<std::size_t>(l)];
    AllelCount& c = row[static_cast<std::size_t>(l)];
    // Both chromosomes carry the haploid flag of the first one: an
    // individual is haploid-marked as a whole.
    int flag = locus.GetInfoChromosom(p, 2 * i) & 1;
    c.AddAllel(locus.GetDataChromosom(p, 2 * i), flag);
    c.AddAllel(locus.GetDataChromosom(p, 2 * i + 1), flag);
    c.SortAllele();
  }
  return row;
}

int AnalyseDataObj::CountAllels() {
  if (!DataSet) return -4;
  AUSGABE(7, nullptr);
  const qvl::SubFolder folder(*this, ResultFolder(), "Allelecount", 9, 8);

  PopCounts.clear();
  const Datensatz& data = *DataSet;
  const int pops = data.GetPopAnzahl();

  // Without the sub-folder no table is written, but the counters are still
  // built: every later analysis depends on them.
  FileHandle counts;
  FileHandle freqs;
  if (folder.status() == 0) {
    if (Settings.Switches & SW_ALLELE_COUNTS) counts = OpenResult(folder.folder(), "Allelecount.xls");
    if (Settings.Switches & SW_ALLELE_FREQS) freqs = OpenResult(folder.folder(), "Allelefrequencies.xls");
  }
  qvl::LargeBuffer(counts.get());
  qvl::LargeBuffer(freqs.get());
  const int twoColumns = ColumnFormat == 2 ? 1 : 0;
  if (counts) data.LociNamen(counts.get(), twoColumns);
  if (freqs) data.LociNamen(freqs.get(), twoColumns);

  PopCounts.reserve(static_cast<std::size_t>(pops) + 1);
  PopCounts.push_back(data.AllelCountLT(counts.get(), freqs.get()));
  for (int p = 1; p <= pops; ++p) {
    PopCounts.push_back(data.AllelCountPop(counts.get(), freqs.get(), p));
    ProgressMark(Settings.Quiet, 2, "*");
  }
  CloseResult(counts);
  CloseResult(freqs);
  if (folder.status() != 0) return folder.status();

  LogStep("Count Allels...");
  AUSGABE(13, nullptr);
  return 0;
}

int AnalyseDataObj::CountIAllels(bool quietly) {
  IndCounts.clear();
  IndCountsReleased = false;
  IndividualCount = 0;
  if (!DataSet || DataSet->GetLociAnzahl() < 1) {
    if (!quietly) LogStep("Count Allels per Individual ...");
    return 0;
  }
  const Datensatz& data = *DataSet;
  const int pops = data.GetPopAnzahl();
  // One row per complete chromosome pair of every population, so the row
  // count always matches IndividualCount (an odd chromosome left over in a
  // population belongs to no individual).
  for (int p = 1; p <= pops; ++p) IndividualCount += data.GetAnzDatenChromosome(p) / 2;
  IndCounts.reserve(static_cast<std::size_t>(IndividualCount));
  for (int p = 1; p <= pops; ++p) {
    const int individuals = data.GetAnzDatenChromosome(p) / 2;
    for (int i = 0; i < individuals; ++i) {
      IndCounts.push_back(data.AllelCountInd(p, i));
      if (!quietly) ProgressMark(Settings.Quiet, 2, "#");
    }
  }
  if (!quietly) LogStep("Count Allels per Individual ...");
  return 0;
}
