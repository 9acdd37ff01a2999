// Group results in the "Group_data" sub-folder: averages of the
// per-population statistics over the populations of each group, as six
// tables with one row per group and one column per locus, and one summary
// file per group with one row per locus. Groups are visited 1, 2, 3, ...
// up to the first number that no population carries.
#include <cstdio>
#include <string>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"

namespace {

void NotDefined(std::FILE* f, int cells) {
  for (int i = 0; i < cells; ++i) std::fputs("n.d.\t", f);
}

void StatCell(std::FILE* f, long double v) {
  if (f != nullptr) WriteStatCell(f, v);
}

const char* const kSummaryTail =
    "Het exp\tHet exp RD\tVar\tVarRD\tVar repeatnumber\tVar repeatRD\tMinAllele\tMeanAllele\tMaxAllele\t"
    "MinRepeat\tMeanRepeat\tMaxRepeat\n";

}  // namespace

int AnalyseDataObj::GruppenAusgabe() {
  if (!DataSet) return -4;
  if (!EnsurePopCounts()) return -4;
  const int folder = EnterSubFolder("Group_data", 41, 42);
  if (folder != 0) return folder;
  const Datensatz& data = *DataSet;
  const int loci = data.GetLociAnzahl();

  AUSGABE(43, nullptr);
  enum { kHet, kVar, kHetRD, kVarRD, kVarRDRepeat, kVarRepeat, kTables };
  const char* names[kTables] = {"Hetexpgroup.xls", "Vargroup.xls",          "HetexpRDgroup.xls",
                                "VarRDgroup.xls",  "VarRDrepeatgroup.xls", "Varrepeatgroup.xls"};
  FileHandle tables[kTables];
  for (int i = 0; i < kTables; ++i) {
    tables[i] = OpenResult(names[i], "wb");
    WriteLocusHeader(tables[i].get());
  }

  for (int g = 1;; ++g) {
    AUSGABE(45, g);
    if (data.TestGroup(g) == 0) break;
    for (FileHandle& t : tables)
      if (t) std::fprintf(t.get(), "Grp %.2d\t", g);
    char summaryName[32];
    std::snprintf(summaryName, sizeof summaryName, "SumGrp%.2d.xls", g);
    FileHandle summary = OpenResult(summaryName, "wb");
    std::FILE* s = summary.get();
    if (s != nullptr) std::fprintf(s, "%s%s", TwoColumnData() ? "Locus name1\tLocus name2\t" : "Locus name\t", kSummaryTail);

    for (int l = 1; l <= loci; ++l) {
      const int u = data.GetLociRepeatMuster(l);
      const int t = data.GetLociRepeatRest(l);
      const long double H = data.CalcHet(PopCounts, l, g);
      const long double V = data.CalcVar(PopCounts, l, g);
      const long double hRD = data.CalcRDHetG(PopCounts, l, g);
      const long double vRD = data.CalcRDVarG(PopCounts, l, g);
      const long double mn = data.CalcMin(PopCounts, l, g);
      const long double mx = data.CalcMax(PopCounts, l, g);
      const long double M = data.CalcMean(PopCounts, l, g);
      const long double u2 = static_cast<long double>(u) * u;
      StatCell(tables[kHet].get(), H);
      StatCell(tables[kVar].get(), V);
      StatCell(tables[kHetRD].get(), hRD);
      StatCell(tables[kVarRD].get(), vRD);
      StatCell(tables[kVarRepeat].get(), u > 0 && V >= 0 ? V / u2 : -1);
      StatCell(tables[kVarRDRepeat].get(), u > 0 && vRD >= 0 ? vRD / u2 : -1);
      if (s == nullptr) continue;

      const std::string name = data.GetLociName(l);
      std::fprintf(s, "%s\t", name.c_str());
      if (TwoColumnData()) std::fprintf(s, "%s\t", data.GetLociName2(l).c_str());
      if (H >= 0) {
        WriteStatCell(s, H);
        WriteStatCell(s, hRD);
        WriteStatCell(s, V);
        WriteStatCell(s, vRD);
      } else {
        NotDefined(s, 4);
      }
      if (u > 0 && H >= 0 && V >= 0) {
        WriteStatCell(s, V / u2);
        WriteStatCell(s, vRD / u2);
      } else {
        NotDefined(s, 2);
      }
      if (mn >= 0) {
        std::fprintf(s, "%d\t", static_cast<int>(mn));
        WriteStatCell(s, M);
        std::fprintf(s, "%d\t", static_cast<int>(mx));
      } else {
        NotDefined(s, 3);
      }
      if (u > 0 && t > 0 && mn >= 0 && M >= 0) {
        WriteStatCell(s, (mn - t) / u);
        WriteStatCell(s, (M - t) / u);
        WriteStatCell(s, (mx - t) / u);
      } else {
        NotDefined(s, 3);
      }
      std::fputc('\n', s);
    }
    for (FileHandle& t : tables)
      if (t) std::fputc('\n', t.get());
    CloseResult(summary);
  }

  for (FileHandle& t : tables) CloseResult(t);
  LogStep("Make Group results...");
  ReturnToResultFolder();
  AUSGABE(44, nullptr);
  return 0;
}
