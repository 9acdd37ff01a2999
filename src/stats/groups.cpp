// Group results in the "Group_data" sub-folder: averages of the
// per-population statistics over the populations of each group, as six
// tables with one row per group and one column per locus, and one summary
// file per group with one row per locus. Groups are visited 1, 2, 3, ...
// up to the first number that no population carries.
#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "output/ausgabe.h"
#include "stats/cellformat.h"
#include "stats/statshelpers.h"

namespace {

// Twelve columns, in the order the locus loop appends its cells (4 + 2 + 3 + 3); change both
// together.
const char* const kSummaryTail =
    "Het exp\tHet exp RD\tVar\tVarRD\tVar repeatnumber\tVar repeatRD\tMinAllele\tMeanAllele\tMaxAllele\t"
    "MinRepeat\tMeanRepeat\tMaxRepeat\n";

}  // namespace

// Computes each group and locus once and feeds the values to both the six tables and the group's
// summary. Returns -4 without data or counts, the folder's status if that is not 0, else 0, even
// when no population carries group 1 and the tables hold headers only.
int AnalyseDataObj::GruppenAusgabe() {
  if (!DataSet) return -4;
  if (!EnsurePopCounts(*this)) {
    ReportUnfinished("The group results", "the allele counts could not be made");
    return -4;
  }
  const qvl::SubFolder folder(*this, ResultFolder(), "Group_data", 41, 42);
  if (folder.status() != 0) return folder.status();
  const Datensatz& data = *DataSet;
  const int loci = data.GetLociAnzahl();

  AUSGABE(43, nullptr);
  // Indexes names, tables and lines alike, so its order must match names.
  enum { kHet, kVar, kHetRD, kVarRD, kVarRDRepeat, kVarRepeat, kTables };
  const char* names[kTables] = {"Hetexpgroup.xls", "Vargroup.xls",         "HetexpRDgroup.xls",
                                "VarRDgroup.xls",  "VarRDrepeatgroup.xls", "Varrepeatgroup.xls"};
  FileHandle tables[kTables];
  std::string lines[kTables];  // the current row of each table
  for (int i = 0; i < kTables; ++i) {
    tables[i] = OpenResult(folder.folder(), names[i]);
    WriteLocusHeader(*this, tables[i].get());
  }

  for (int g = 1;; ++g) {
    AUSGABE(45, g);
    if (data.TestGroup(g) == 0) break;
    char label[32];
    std::snprintf(label, sizeof label, "Grp %.2d\t", g);
    for (std::string& line : lines) line = label;
    char summaryName[32];
    std::snprintf(summaryName, sizeof summaryName, "SumGrp%.2d.xls", g);
    FileHandle summary = OpenResult(folder.folder(), summaryName);
    std::FILE* s = summary.get();
    std::string row;
    if (s != nullptr)
      std::fprintf(s, "%s%s", TwoColumnData() ? "Locus name1\tLocus name2\t" : "Locus name\t", kSummaryTail);

    for (int l = 1; l <= loci; ++l) {
      const int u = data.GetLociRepeatMuster(l);
      const int t = data.GetLociRepeatRest(l);
      // Group values are unweighted means over populations: 0.4 and 0.6 give 0.5 whatever the
      // sample sizes. Negative results mean not computable.
      const long double H = data.CalcHet(PopCounts, l, g);
      const long double V = data.CalcVar(PopCounts, l, g);
      // Unlike Datensatz::CalcRDHet, the two RD calls only read the counters and never start the
      // discarding, so it must have run before.
      const long double hRD = data.CalcRDHetG(PopCounts, l, g);
      const long double vRD = data.CalcRDVarG(PopCounts, l, g);
      const long double mn = data.CalcMin(PopCounts, l, g);
      const long double mx = data.CalcMax(PopCounts, l, g);
      const long double M = data.CalcMean(PopCounts, l, g);
      const long double u2 = static_cast<long double>(u) * u;
      qvl::AppendStat(lines[kHet], H);
      qvl::AppendStat(lines[kVar], V);
      qvl::AppendStat(lines[kHetRD], hRD);
      qvl::AppendStat(lines[kVarRD], vRD);
      // Variance scales with the square of the repeat length: V = 8 with u = 2 gives 2. The -1
      // prints as "n.d.".
      qvl::AppendStat(lines[kVarRepeat], u > 0 && V >= 0 ? V / u2 : -1);
      qvl::AppendStat(lines[kVarRDRepeat], u > 0 && vRD >= 0 ? vRD / u2 : -1);
      // Comes after the table cells, so a summary that could not be opened costs the tables
      // nothing.
      if (s == nullptr) continue;

      row += data.GetLociName(l);
      row += '\t';
      if (TwoColumnData()) {
        row += data.GetLociName2(l);
        row += '\t';
      }
      if (H >= 0) {
        qvl::AppendStat(row, H);
        qvl::AppendStat(row, hRD);
        qvl::AppendStat(row, V);
        qvl::AppendStat(row, vRD);
      } else {
        qvl::AppendNotDefined(row, 4);
      }
      // vRD needs no test of its own: a negative value stays negative after the division and
      // prints as "n.d.".
      if (u > 0 && H >= 0 && V >= 0) {
        qvl::AppendStat(row, V / u2);
        qvl::AppendStat(row, vRD / u2);
      } else {
        qvl::AppendNotDefined(row, 2);
      }
      // mn and mx are the group's extremes, not averages, hence whole numbers; M is a mean and
      // keeps its decimals.
      if (mn >= 0) {
        qvl::AppendInt(row, static_cast<long>(mn));
        row += '\t';
        qvl::AppendStat(row, M);
        qvl::AppendInt(row, static_cast<long>(mx));
        row += '\t';
      } else {
        qvl::AppendNotDefined(row, 3);
      }
      // Converts sizes to repeat counts: size 104 with t = 4 and u = 2 gives 50.
      if (u > 0 && t > 0 && mn >= 0 && M >= 0) {
        qvl::AppendStat(row, (mn - t) / u);
        qvl::AppendStat(row, (M - t) / u);
        qvl::AppendStat(row, (mx - t) / u);
      } else {
        qvl::AppendNotDefined(row, 3);
      }
      row += '\n';
      // row is not cleared in this loop, which relies on Flush leaving it empty for the next
      // locus.
      qvl::Flush(row, s);
    }
    // A table row spans all loci, so it is written only once the locus loop has ended.
    for (int i = 0; i < kTables; ++i) {
      lines[i] += '\n';
      qvl::Flush(lines[i], tables[i].get());
    }
    CloseResult(summary);
  }

  for (FileHandle& t : tables) CloseResult(t);
  LogStep("Make Group results...");
  AUSGABE(44, nullptr);
  return 0;
}
