// Global F-statistics: Weir and Cockerham (1984) Fst, Fit and Fis over all
// populations, Nei's Gst and the standardised Gst', per locus and over all
// loci, written to "GlobFst.xls".
#include <cmath>
#include <cstdio>
#include <string>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"

namespace {

// num / den, or `undefined` where the division has no finite result.
double Ratio(double num, double den, double undefined) {
  if (den == 0.0 || !std::isfinite(den)) return undefined;
  double v = num / den;
  return std::isfinite(v) ? v : undefined;
}

// 1 - num / den, or `undefined` where the ratio is undefined.
double OneMinusRatio(double num, double den, double undefined) {
  double v = Ratio(num, den, undefined);
  return v == undefined ? undefined : 1.0 - v;
}

// Frequency of `size` in a counter; 0 when absent.
double FrequencyOf(const AllelCount& counter, int size) {
  int row = counter.GetAllelNummer(size);
  if (row <= 0) return 0.0;
  double p = static_cast<double>(counter.GetFrequenz(row - 1));
  return p < 0.0 ? 0.0 : p;
}

// Heterozygosity of one population entering the estimator, after FstFlags:
// observed, expected, or expected only for a population with inbred
// (haploid-flagged) data.
double ChosenHeterozygosity(const AllelCount& counter, std::uint32_t flags) {
  if (flags & FF_H_OBS) return static_cast<double>(counter.CalcHetobs());
  if (flags & FF_H_EXP) return static_cast<double>(counter.CalcHet());
  return static_cast<double>(counter.isHaploid() ? counter.CalcHet() : counter.CalcHetobs());
}

// A population takes part at a locus when it holds at least two copies.
bool Sampled(const AllelCount& counter) { return counter.numCopies >= 2; }

}  // namespace

int AnalyseDataObj::FST_GLOBAL_WC84(double& fst, double& fit, double& fis, double& gst,
                                    double& gstPrime, CMatrix* perLocus,
                                    const CounterTable& counters, int nLoci, int nPops) {
  const double undef = UndefinedValue;
  fst = fit = fis = gst = gstPrime = undef;
  if (nPops < 2 || counters.size() < static_cast<std::size_t>(nPops) + 1) return 1;
  // Loci beyond the shortest counter row cannot be computed.
  int usable = nLoci;
  for (int k = 0; k <= nPops; ++k)
    if (static_cast<int>(counters[static_cast<std::size_t>(k)].size()) < usable)
      usable = static_cast<int>(counters[static_cast<std::size_t>(k)].size());
  auto put = [&](int row, int locus, double v) {
    if (perLocus != nullptr) perLocus->Cell(row, locus) = v;
  };
  auto undefineLocus = [&](int locus, int fromRow, int toRow) {
    for (int row = fromRow; row <= toRow; ++row) put(row, locus, undef);
  };

  const std::uint32_t flags = Settings.FstFlags;
  double sumA = 0.0, sumB = 0.0, sumC = 0.0;
  double sumHt = 0.0, sumHs = 0.0, sumHtMax = 0.0;
  for (int l = 0; l < nLoci; ++l) {
    if (l >= usable) {
      undefineLocus(l, 0, 4);
      continue;
    }
    const std::size_t li = static_cast<std::size_t>(l);
    const AllelCount& pooled = counters[0][li];
    if (pooled.numAlleles < 2) {
      undefineLocus(l, 0, 4);
      continue;
    }
    int r = 0;
    double sumN = 0.0, sumN2 = 0.0, sumNH = 0.0, sumNWithH = 0.0, sumHsk = 0.0;
    for (int k = 1; k <= nPops; ++k) {
      const AllelCount& counter = counters[static_cast<std::size_t>(k)][li];
      if (!Sampled(counter)) continue;
      double n = counter.numCopies * 0.5;
      double h = ChosenHeterozygosity(counter, flags);
      ++r;
      sumN += n;
      sumN2 += n * n;
      sumHsk += static_cast<double>(counter.CalcHetuk());
      // A population whose chosen heterozygosity cannot be computed (-1)
      // stays out of the mean heterozygosity instead of entering it as -1.
      if (h >= 0.0) {
        sumNH += n * h;
        sumNWithH += n;
      }
    }
    if (r == 0) {
      undefineLocus(l, 0, 4);
      continue;
    }

    double ht = static_cast<double>(pooled.CalcHetuk());
    double hs = sumHsk / r;
    double htMax = (hs + r - 1) / r;
    sumHt += ht;
    sumHs += hs;
    sumHtMax += htMax;
    if (ht >= 0.000001) {
      double g = 1.0 - hs / ht;
      put(3, l, g);
      put(4, l, Ratio(g, 1.0 - hs / htMax, undef));
    } else {
      undefineLocus(l, 3, 4);
    }

    // Variance components need two samples, more individuals than samples
    // and at least one defined heterozygosity.
    if (r < 2 || r >= sumN || sumNWithH <= 0.0) {
      undefineLocus(l, 0, 2);
      continue;
    }
    double nBar = sumN / r;
    double nc = (sumN - sumN2 / sumN) / (r - 1);
    double hBar = sumNH / sumNWithH;
    double a = 0.0, b = 0.0;
    for (int i = 0; i < pooled.numAlleles; ++i) {
      double pBar = static_cast<double>(pooled.GetFrequenz(i));
      int size = pooled.alleles[static_cast<std::size_t>(i)].size;
      double s2 = 0.0;
      for (int k = 1; k <= nPops; ++k) {
        const AllelCount& counter = counters[static_cast<std::size_t>(k)][li];
        if (!Sampled(counter)) continue;
        double d = FrequencyOf(counter, size) - pBar;
        s2 += counter.numCopies * 0.5 * d * d;
      }
      s2 /= nBar * (r - 1);
      double t = pBar * (1.0 - pBar) - (r - 1) * s2 / r;
      a += (nBar / nc) * (s2 - t / (nBar - 1.0));
      b += nBar * t / (nBar - 1.0);
    }
    a += nBar * hBar / (2.0 * nc * (nBar - 1.0));
    b -= hBar * (1.0 + sumN / (sumN - r)) / 2.0;
    double c = hBar;
    sumA += a;
    sumB += b;
    sumC += c;
    if (b != 0.0 || c != 0.0) {
      put(0, l, Ratio(a, a + b + c, undef));
      put(1, l, OneMinusRatio(c, a + b + c, undef));
      put(2, l, OneMinusRatio(c, b + c, undef));
    } else {
      undefineLocus(l, 0, 2);
    }
  }

  if (sumHt >= 0.000001) {
    gst = 1.0 - sumHs / sumHt;
    gstPrime = Ratio(gst, 1.0 - sumHs / sumHtMax, undef);
  }
  if (sumB != 0.0 || sumC != 0.0) {
    double total = sumA + sumB + sumC;
    fst = Ratio(sumA, total, undef);
    fit = OneMinusRatio(sumC, total, undef);
    fis = OneMinusRatio(sumC, sumB + sumC, undef);
  }
  return 0;
}

namespace {

// A p-value cell: "\t%f", or "\tn.d." for an undefined value.
void PValueCell(std::FILE* file, double p, double undefined) {
  if (p == undefined)
    std::fputs("\tn.d.", file);
  else
    std::fprintf(file, "\t%f", p);
}

}  // namespace

void AnalyseDataObj::AddGlobalFToReport(double fst, double fit, double fis, double gst, double gstPrime,
                                        const CMatrix& perLocus, double pFst, double pGst, double pGstPrime,
                                        const CMatrix& pPerLocus) {
  const double undef = UndefinedValue;
  const bool tested = PermutationCount > 0;
  auto v = [undef](double x) { return x == undef ? qvl::report::kNA : x; };
  auto p = [&](double x) { return tested ? v(x) : qvl::report::kNA; };
  const int none = qvl::report::kNone;
  const char* names[5] = {"Fst", "Fit", "Fis", "Gst", "Gst'"};
  const double overLoci[5] = {fst, fit, fis, gst, gstPrime};
  const double pOverLoci[5] = {pFst, qvl::report::kNA, qvl::report::kNA, pGst, pGstPrime};
  const int pRow[5] = {0, -1, -1, 1, 2};  // row of the per-locus p-value matrix
  for (int s = 0; s < 5; ++s) Report->Add("global F", names[s], none, none, none, v(overLoci[s]), p(pOverLoci[s]));
  for (int l = 0; l < LociCount && l <= perLocus.lastCol; ++l)
    for (int s = 0; s < 5; ++s)
      Report->Add("global F", names[s], none, none, l, v(perLocus.Cell(s, l)),
                  pRow[s] >= 0 ? p(pPerLocus.Cell(pRow[s], l)) : qvl::report::kNA);
}

int AnalyseDataObj::FST_ALLGGLOBAL() {
  const std::uint32_t flags = Settings.FstFlags;
  if (flags & FF_H_OBS) AUSGABE(71, "WC84 H=Hobs");
  if (flags & FF_H_EXP) AUSGABE(71, "WC84 H=Hexp");
  if (flags & FF_H_AUTO) AUSGABE(71, "WC84 H=Hexp only for  inbred populations");
  if (!DataSet) return -4;

  const double undef = UndefinedValue;
  const int nLoci = LociCount;
  CMatrix perLocus;
  perLocus.Create(5, nLoci > 0 ? nLoci : 5);
  CMatrix pPerLocus;
  pPerLocus.Create(3, nLoci > 0 ? nLoci : 3);
  for (int row = 0; row <= pPerLocus.lastRow; ++row)
    for (int col = 0; col <= pPerLocus.lastCol; ++col) pPerLocus.Cell(row, col) = undef;

  const int nPops = DataSet->GetPopAnzahl();
  double fst, fit, fis, gst, gstPrime;
  if (FST_GLOBAL_WC84(fst, fit, fis, gst, gstPrime, &perLocus, PopCounts, nLoci, nPops) != 0) {
    // The estimator leaves the matrix untouched when it cannot run.
    for (int row = 0; row <= perLocus.lastRow; ++row)
      for (int col = 0; col <= perLocus.lastCol; ++col) perLocus.Cell(row, col) = undef;
  }

  double pFst = undef, pGst = undef, pGstPrime = undef;
  const int m = PermutationCount;
  if (m > 0) FST_GLOBAL_P_WC84(fst, gst, gstPrime, perLocus, pFst, pGst, pGstPrime, pPerLocus);

  FileHandle file = OpenResult("GlobFst.xls", "wb+");
  if (file) {
    std::FILE* f = file.get();
    std::fprintf(f, "Global Fst of Datafile: %s\n", DataFileBaseName.c_str());
    if (m > 0) std::fprintf(f, "Number of permutations is: %d\n", m);
    std::fputs("\n", f);
    if (m > 0) std::fputs("\tValues\tp-Values\n", f);
    std::fprintf(f, "global Fst over all loci:\t%f", fst);
    if (m > 0) PValueCell(f, pFst, undef);
    std::fputs("\n", f);
    std::fprintf(f, "global Fit over all loci:\t%f\n", fit);
    std::fprintf(f, "global Fis over all loci:\t%f\n", fis);
    std::fprintf(f, "Gst over all loci:\t%f", gst);
    if (m > 0) PValueCell(f, pGst, undef);
    std::fputs("\n", f);
    std::fprintf(f, "Gst' over all loci:\t%f", gstPrime);
    if (m > 0) PValueCell(f, pGstPrime, undef);
    std::fputs("\n", f);
    if (m > 0) std::fputs("\t\tValues\tp-Values\n", f);
    for (int l = 0; l < nLoci; ++l) {
      std::string name = DataSet->GetLociName(l + 1);
      const char* nm = name.c_str();
      if (ColumnFormat == 2)
        std::fprintf(f, "Locus: %s  /  %s\n", nm, DataSet->GetLociName2(l + 1).c_str());
      else
        std::fprintf(f, "Locus: %s\n", nm);
      std::fprintf(f, "%s\tglobal Fst:\t%f", nm, perLocus.Cell(0, l));
      if (m > 0) PValueCell(f, pPerLocus.Cell(0, l), undef);
      std::fputs("\n", f);
      std::fprintf(f, "%s\tglobal Fit: \t%f\n", nm, perLocus.Cell(1, l));
      std::fprintf(f, "%s\tglobal Fis: \t%f\n", nm, perLocus.Cell(2, l));
      std::fprintf(f, "%s\tGst:\t%f", nm, perLocus.Cell(3, l));
      if (m > 0) PValueCell(f, pPerLocus.Cell(1, l), undef);
      std::fputs("\n", f);
      std::fprintf(f, "%s\tGst':\t%f", nm, perLocus.Cell(4, l));
      if (m > 0) PValueCell(f, pPerLocus.Cell(2, l), undef);
      std::fputs("\n", f);
    }
    CloseResult(file);
    if (Report) AddGlobalFToReport(fst, fit, fis, gst, gstPrime, perLocus, pFst, pGst, pGstPrime, pPerLocus);
  }

  if (flags & (0x2000u | FF_HETEROGENEITY)) LocusHeterogeneityGlobal(perLocus);
  AUSGABE(72, nullptr);
  return 0;
}
