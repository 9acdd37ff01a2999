// Nei's gene differentiation G_ST from uncorrected heterozygosities, per
// locus and over all loci, with its standardised form G_ST' (G_ST over its
// largest value given the within-population diversity): "GST.xls" in the
// working folder (the overview sheet's folder).
#include <cstdio>
#include <limits>
#include <vector>

#include "core/analysedataobj.h"
#include "output/ausgabe.h"
#include "stats/gst.h"
#include "stats/statshelpers.h"

namespace {

// Diversities below this are taken as zero.
constexpr long double kTiny = 1e-6L;

// A value that cannot be given (printed "n.d.").
constexpr long double kUndefined = std::numeric_limits<long double>::quiet_NaN();

struct GstLocus {
  long double hs = 0;       // mean within-population diversity
  long double ht = 0;       // diversity of the pool
  long double hsHt = 0;     // Hs/Ht, when Ht > kTiny
  long double htMax = 0;    // (K - 1 + Hs)/K
  long double hsHtMax = 0;  // Hs/Ht(max), when Ht(max) > kTiny
};

// "\t%f", or "\tn.d." when the locus has no diversity or the value is
// undefined (not a number).
void GstCell(std::FILE* file, bool defined, long double value) {
  if (defined && value == value)
    std::fprintf(file, "\t%f", static_cast<double>(value));
  else
    std::fputs("\tn.d.", file);
}

}  // namespace

int calcGST(AnalyseDataObj& obj, const qvl::Folder& folder) {
  AUSGABE(110, nullptr);
  if (!EnsurePopCounts(obj)) {
    obj.ReportUnfinished("The Gst sheet", "the allele counts could not be made");
    return 0;
  }
  const Datensatz& data = *obj.DataSet;
  const int loci = data.GetLociAnzahl();
  const int pops = data.GetPopAnzahl();

  std::vector<GstLocus> rows(static_cast<std::size_t>(loci));
  long double sumHs = 0, sumHt = 0, sumHtMax = 0;
  long double sumA = 0, sumB = 0;
  int countA = 0, countB = 0;
  for (int l = 0; l < loci; ++l) {
    GstLocus& g = rows[static_cast<std::size_t>(l)];
    const long double ht = obj.PopCounts[0][static_cast<std::size_t>(l)].CalcHetuk();
    if (ht < 0 || pops < 1) continue;
    long double hs = 0;
    int k = 0;
    for (int p = 1; p <= pops; ++p) {
      const long double h = obj.PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l)].CalcHetuk();
      if (h < 0) continue;
      hs += h;
      ++k;
    }
    if (k == 0) continue;
    g.ht = ht;
    g.hs = hs / k;
    g.htMax = qvl::HtMax(g.hs, k);
    sumHs += g.hs;
    sumHt += g.ht;
    sumHtMax += g.htMax;
    if (g.ht > kTiny) {
      g.hsHt = g.hs / g.ht;
      sumA += g.hsHt;
      ++countA;
    }
    if (g.htMax > kTiny) {
      g.hsHtMax = g.hs / g.htMax;
      sumB += g.hsHtMax;
      ++countB;
    }
  }
  const long double A = countA > 0 ? sumA / countA : 0;
  const long double B = countB > 0 ? sumB / countB : 0;

  FileHandle file = obj.OpenResult(folder, "GST.xls");
  if (file) {
    std::FILE* f = file.get();
    // Writes one cell and hands its value to the report (locus -1: over loci),
    // a statistic of the pooled populations.
    const auto cell = [&](bool defined, long double v, const char* statistic, int locus) {
      GstCell(f, defined, v);
      if (obj.Report)
        obj.Report->Add("Gst", statistic, qvl::report::kAll, qvl::report::kNone, locus < 0 ? qvl::report::kAll : locus,
                        defined && v == v ? static_cast<double>(v) : qvl::report::kNA);
    };
    WriteLocusHeader(obj, f);
    const char* labels[] = {"Gst", "Gst'", "Gst(max)", "Hs", "Ht", "Ht(max)"};
    for (int row = 0; row < 6; ++row) {
      std::fputs(labels[row], f);
      for (int l = 0; l < loci; ++l) {
        const GstLocus& g = rows[static_cast<std::size_t>(l)];
        const bool defined = g.ht > kTiny;
        long double gst = 0;
        long double standardised = 0;
        qvl::GstFromRatios(g.hsHt, g.hsHtMax, kUndefined, gst, standardised);
        long double v = 0;
        switch (row) {
          case 0: v = gst; break;
          case 1: v = standardised; break;
          case 2: v = 1 - g.hsHtMax; break;
          case 3: v = g.hs; break;
          case 4: v = g.ht; break;
          default: v = g.htMax; break;
        }
        cell(defined, v, labels[row], l);
      }
      std::fputc('\n', f);
      if (row == 1) std::fputc('\n', f);
    }
    std::fputs("\n\tGst\tGst'\n", f);
    // Averaged over loci after Hamrick and Godt.
    std::fputs("Gst Hamrick and Godt", f);
    if (countA > 0) {
      long double gst = 0;
      long double standardised = 0;
      qvl::GstFromRatios(A, B, kUndefined, gst, standardised);
      cell(true, gst, "Gst Hamrick and Godt", -1);
      cell(true, standardised, "Gst' Hamrick and Godt", -1);
    } else {
      cell(false, 0, "Gst Hamrick and Godt", -1);
      cell(false, 0, "Gst' Hamrick and Godt", -1);
    }
    std::fputc('\n', f);
    // Pooled over loci after Nei.
    std::fputs("Gst Nei", f);
    if (sumHt > kTiny) {
      long double G = 0;
      long double standardised = 0;
      qvl::GstFromRatios(sumHs / sumHt, sumHs / sumHtMax, kUndefined, G, standardised);
      cell(true, G, "Gst Nei", -1);
      cell(true, standardised, "Gst' Nei", -1);
    } else {
      cell(false, 0, "Gst Nei", -1);
      cell(false, 0, "Gst' Nei", -1);
    }
    std::fputc('\n', f);
    obj.CloseResult(file);
  }
  obj.LogStep("     Calculated Gst");
  AUSGABE(112, nullptr);
  return 0;
}
