// Global F-statistics: Weir and Cockerham (1984) Fst, Fit and Fis over all
// populations, Nei's Gst and the standardised Gst', per locus and over all
// loci, written to "GlobFst.xls".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/global_sums.h"
#include "fstat/wc84.h"
#include "output/ausgabe.h"
#include "stats/gst.h"

namespace {

// Working storage of SortAscending.
template <class Real>
struct SortScratch {
  std::vector<Real> spare;
  std::vector<int> heads;
  std::vector<int> bucket;
  std::vector<double> key;
};

// Sorts the terms ascending: spread over as many buckets as there are
// terms by their place between the smallest and the largest (in double
// precision, a monotone map, so the buckets come out in order), then an
// insertion sort puts every bucket in order. The insertion sort alone
// decides the result, so the order is right whatever the spread; the
// buckets only keep it short.
template <class Real>
void SortAscending(std::vector<Real>& terms, SortScratch<Real>& scratch) {
  const std::size_t n = terms.size();
  if (n < 2) return;
  // The place of a term: its square root (terms that grow as squares
  // spread more evenly so), negative terms as they are; monotone.
  std::vector<double>& key = scratch.key;
  key.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(terms[i]);
    key[i] = d > 0 ? std::sqrt(d) : d;
  }
  double lo = key[0], hi = lo;
  for (const double k : key) {
    if (k < lo) lo = k;
    if (k > hi) hi = k;
  }
  const double width = hi - lo;
  if (width > 0 && width <= std::numeric_limits<double>::max()) {
    const double scale = static_cast<double>(n) / width;
    const int last = static_cast<int>(n) - 1;
    std::vector<int>& heads = scratch.heads;
    std::vector<int>& at = scratch.bucket;
    heads.assign(n + 1, 0);
    at.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double place = (key[i] - lo) * scale;  // NaN goes first
      const int b = place > 0 ? (place < last ? static_cast<int>(place) : last) : 0;
      at[i] = b;
      ++heads[static_cast<std::size_t>(b) + 1];
    }
    for (std::size_t b = 1; b <= n; ++b) heads[b] += heads[b - 1];
    scratch.spare.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      scratch.spare[static_cast<std::size_t>(heads[static_cast<std::size_t>(at[i])]++)] = terms[i];
    terms.swap(scratch.spare);
  }
  for (std::size_t i = 1; i < n; ++i) {
    const Real t = terms[i];
    std::size_t j = i;
    for (; j > 0 && t < terms[j - 1]; --j) terms[j] = terms[j - 1];
    terms[j] = t;
  }
}

// Sum of the terms in ascending order (sorts them): the same terms in any
// order give the same bits.
template <class Real>
Real OrderFreeSum(std::vector<Real>& terms, SortScratch<Real>& scratch) {
  SortAscending(terms, scratch);
  Real sum = 0;
  for (const Real t : terms) sum += t;
  return sum;
}

// Sum of whole-number terms (below 2^64 together): exact, so the same in
// any order as in ascending order.
template <class Real>
Real WholeSum(const std::vector<Real>& terms) {
  Real sum = 0;
  for (const Real t : terms) sum += t;
  return sum;
}

// A population takes part at a locus when it holds at least two copies.
bool Sampled(const GlobalSample& sample) { return sample.copies >= 2; }

}  // namespace

// Every sum over the alleles of a locus is an integer sum of counts, and
// every other sum runs over the populations or the loci in their fixed
// order, so the same samples give the same bits whatever the order in
// which their copies were counted: a permutation that reproduces the
// observed data reaches the observed values exactly.
//
// With M the copies of the pooled sample, C its count of allele x, and
// N_k, c_k copies and count of x in sampled population k:
//   sum_x sum_k n_k (p_k - pbar)^2 = sum_k [sum_x (c_k M - C N_k)^2] / (2 N_k M^2),
//   sum_x pbar (1 - pbar) = (M^2 - sum_x C^2) / M^2.
int GlobalWc84FromSums(const GlobalSums& sums, qvl::fst::HetChoice choice, double undefined, GlobalValues& values,
                       CMatrix* perLocus, std::vector<qvl::fst::LocusComponents>* components) {
  using namespace qvl::fst;
  const double undef = undefined;
  values = GlobalValues{undef, undef, undef, undef, undef};
  const int nLoci = sums.loci;
  const int nPops = sums.pops;
  if (components != nullptr) components->assign(static_cast<std::size_t>(nLoci > 0 ? nLoci : 0), LocusComponents());
  if (nPops < 2) return 1;
  auto put = [&](int row, int locus, double v) {
    if (perLocus != nullptr) perLocus->Cell(row, locus) = v;
  };
  auto undefineLocus = [&](int locus, int fromRow, int toRow) {
    for (int row = fromRow; row <= toRow; ++row) put(row, locus, undef);
  };

  // Sums over the populations and the components in extended precision:
  // components that vanish come out as exact zeros where double rounding
  // would leave a trace of either sign.
  using Real = long double;
  // Per-population terms of one locus, summed in ascending order: samples
  // that hold the same data under other population labels give the same
  // bits as well.
  std::vector<double> hskTerms;
  std::vector<Real> nhTerms;
  std::vector<Real> spreadTerms;
  SortScratch<double> hskScratch;
  SortScratch<Real> realScratch;
  hskTerms.reserve(static_cast<std::size_t>(nPops));
  nhTerms.reserve(static_cast<std::size_t>(nPops));
  spreadTerms.reserve(static_cast<std::size_t>(nPops));
  double sumA = 0.0, sumB = 0.0, sumC = 0.0;
  double sumHt = 0.0, sumHs = 0.0, sumHtMax = 0.0;
  for (int l = 0; l < nLoci; ++l) {
    const GlobalPooled& pooled = sums.pooled[static_cast<std::size_t>(l)];
    if (pooled.alleles < 2) {
      undefineLocus(l, 0, 4);
      continue;
    }
    const std::int64_t m = pooled.copies;
    const Real m2 = static_cast<Real>(m) * static_cast<Real>(m);
    int r = 0;
    Real sumN = 0, sumN2 = 0, sumNWithH = 0;
    // All n h terms whole numbers: their sum is exact in any order.
    bool nhWhole = true;
    hskTerms.clear();
    nhTerms.clear();
    spreadTerms.clear();
    for (int k = 0; k < nPops; ++k) {
      const GlobalSample& sample = sums.At(k, l);
      if (!Sampled(sample)) continue;
      SampleSummary s;
      s.copies = sample.copies;
      s.weight = sample.weight;
      s.hetero = sample.hetero;
      s.positions = sample.positions;
      const std::int64_t squares = sample.squares;
      const Real n = static_cast<Real>(sample.copies) / 2;
      const double h = ChosenHeterozygosity(choice, s, squares);
      ++r;
      sumN += n;
      sumN2 += n * n;
      hskTerms.push_back(HetUncorrected(squares, sample.copies));
      // A population whose chosen heterozygosity cannot be computed (-1)
      // stays out of the mean heterozygosity instead of entering it as -1.
      if (h >= 0.0) {
        // n h: for the observed heterozygosity N hetero / positions, an
        // integer (exact) for samples without half-typed individuals.
        const bool expected = SampleUsesExpected(choice, s);
        nhTerms.push_back(expected ? n * h : static_cast<Real>(s.copies) * s.hetero / s.positions);
        if (expected || (static_cast<std::int64_t>(s.copies) * s.hetero) % s.positions != 0) nhWhole = false;
        sumNWithH += n;
      }
      const std::int64_t nk = sample.copies;
      spreadTerms.push_back(static_cast<Real>(sample.spread) / (2 * static_cast<Real>(nk) * m2));
    }
    if (r == 0) {
      undefineLocus(l, 0, 4);
      continue;
    }

    const double ht = HetUncorrected(pooled.squares, pooled.copies);
    const double hs = OrderFreeSum(hskTerms, hskScratch) / r;
    const double htMax = qvl::HtMax(hs, r);
    sumHt += ht;
    sumHs += hs;
    sumHtMax += htMax;
    if (ht >= 0.000001) {
      double g = undef, gp = undef;
      qvl::GstFromRatios(hs / ht, hs / htMax, undef, g, gp);
      put(3, l, g);
      put(4, l, gp);
    } else {
      undefineLocus(l, 3, 4);
    }

    // Variance components need two samples, more individuals than samples
    // and at least one defined heterozygosity.
    if (r < 2 || r >= sumN || sumNWithH <= 0.0) {
      undefineLocus(l, 0, 2);
      continue;
    }
    const Real nBar = sumN / r;
    const Real nc = (sumN - sumN2 / sumN) / (r - 1);
    const Real hBar = (nhWhole ? WholeSum(nhTerms) : OrderFreeSum(nhTerms, realScratch)) / sumNWithH;
    const Real sumS2 = OrderFreeSum(spreadTerms, realScratch) / (nBar * (r - 1));
    const Real sumPQ = static_cast<Real>(m * m - pooled.squares) / m2;
    const Real sumT = sumPQ - (r - 1) * sumS2 / r;
    const LocusComponents lc = WcComponents(sumS2, sumT, nBar, nc, sumN, r, hBar);
    if (components != nullptr) (*components)[static_cast<std::size_t>(l)] = lc;
    sumA += lc.a;
    sumB += lc.b;
    sumC += lc.c;
    const PairResult locus = PairFromSums(lc.a, lc.b, lc.c, 1, undef);
    put(0, l, locus.fst);
    put(1, l, locus.fit);
    put(2, l, locus.fis);
  }

  if (sumHt >= 0.000001) qvl::GstFromRatios(sumHs / sumHt, sumHs / sumHtMax, undef, values.gst, values.gstPrime);
  const PairResult overLoci = PairFromSums(sumA, sumB, sumC, nLoci, undef);
  values.fst = overLoci.fst;
  values.fit = overLoci.fit;
  values.fis = overLoci.fis;
  return 0;
}

int FST_GLOBAL_WC84(AnalyseDataObj& obj, double& fst, double& fit, double& fis, double& gst, double& gstPrime,
                    CMatrix* perLocus, const CounterTable& counters, int nLoci, int nPops) {
  const double undef = obj.UndefinedValue;
  fst = fit = fis = gst = gstPrime = undef;
  if (nPops < 2 || counters.size() < static_cast<std::size_t>(nPops) + 1) return 1;
  GlobalSums sums;
  SumsFromCounters(counters, nLoci, nPops, sums);
  GlobalValues values;
  const int status =
      GlobalWc84FromSums(sums, qvl::fst::HetChoiceFromFlags(obj.Settings.FstFlags), undef, values, perLocus);
  fst = values.fst;
  fit = values.fit;
  fis = values.fis;
  gst = values.gst;
  gstPrime = values.gstPrime;
  return status;
}

namespace {

// A p-value cell: "\t%f", or "\tn.d." for an undefined value.
void PValueCell(std::FILE* file, double p, double undefined) {
  if (p == undefined)
    std::fputs("\tn.d.", file);
  else
    std::fprintf(file, "\t%f", p);
}

// Hands the global run's values, as "GlobFst.xls" holds them, to the report.
void AddGlobalFToReport(AnalyseDataObj& obj, double fst, double fit, double fis, double gst, double gstPrime,
                        const CMatrix& perLocus, double pFst, double pGst, double pGstPrime, const CMatrix& pPerLocus) {
  const double undef = obj.UndefinedValue;
  const bool tested = obj.PermutationCount > 0;
  auto v = [undef](double x) { return x == undef ? qvl::report::kNA : x; };
  auto p = [&](double x) { return tested ? v(x) : qvl::report::kNA; };
  const int none = qvl::report::kNone;
  const int all = qvl::report::kAll;
  const char* names[5] = {"Fst", "Fit", "Fis", "Gst", "Gst'"};
  const double overLoci[5] = {fst, fit, fis, gst, gstPrime};
  const double pOverLoci[5] = {pFst, qvl::report::kNA, qvl::report::kNA, pGst, pGstPrime};
  const int pRow[5] = {0, -1, -1, 1, 2};  // row of the per-locus p-value matrix
  std::vector<qvl::report::Row*> overLociFamily;
  std::vector<qvl::report::Row*> locusFamilies[5];
  for (int s = 0; s < 5; ++s)
    overLociFamily.push_back(&obj.Report->Add("global F", names[s], all, none, all, v(overLoci[s]), p(pOverLoci[s])));
  for (int l = 0; l < obj.LociCount && l <= perLocus.lastCol; ++l)
    for (int s = 0; s < 5; ++s)
      locusFamilies[s].push_back(&obj.Report->Add("global F", names[s], all, none, l, v(perLocus.Cell(s, l)),
                                                  pRow[s] >= 0 ? p(pPerLocus.Cell(pRow[s], l)) : qvl::report::kNA));
  // Families of tests: the tests over loci (Fst, Gst, Gst'; Fit and Fis
  // have none), and each statistic's tests at the loci.
  qvl::report::AssignQValues(overLociFamily);
  for (const std::vector<qvl::report::Row*>& family : locusFamilies) qvl::report::AssignQValues(family);
}

}  // namespace

int FST_ALLGGLOBAL(AnalyseDataObj& obj, const qvl::Folder& folder) {
  const std::uint32_t flags = obj.Settings.FstFlags;
  if (flags & FF_H_OBS) AUSGABE(71, "WC84 H=Hobs");
  if (flags & FF_H_EXP) AUSGABE(71, "WC84 H=Hexp");
  if (flags & FF_H_AUTO) AUSGABE(71, "WC84 H=Hexp only for  inbred populations");
  if (!obj.DataSet) return -4;

  const double undef = obj.UndefinedValue;
  const int nLoci = obj.LociCount;
  CMatrix perLocus;
  perLocus.Create(5, nLoci > 0 ? nLoci : 5);
  CMatrix pPerLocus;
  pPerLocus.Create(3, nLoci > 0 ? nLoci : 3);
  for (int row = 0; row <= pPerLocus.lastRow; ++row)
    for (int col = 0; col <= pPerLocus.lastCol; ++col) pPerLocus.Cell(row, col) = undef;

  const int nPops = obj.DataSet->GetPopAnzahl();
  double fst, fit, fis, gst, gstPrime;
  if (FST_GLOBAL_WC84(obj, fst, fit, fis, gst, gstPrime, &perLocus, obj.PopCounts, nLoci, nPops) != 0) {
    // The estimator leaves the matrix untouched when it cannot run.
    for (int row = 0; row <= perLocus.lastRow; ++row)
      for (int col = 0; col <= perLocus.lastCol; ++col) perLocus.Cell(row, col) = undef;
  }

  double pFst = undef, pGst = undef, pGstPrime = undef;
  const int m = obj.PermutationCount;
  // A test that cannot finish has reported itself; no file holds its gaps.
  if (m > 0 && FST_GLOBAL_P_WC84(obj, fst, gst, gstPrime, perLocus, pFst, pGst, pGstPrime, pPerLocus) != 0) return -1;

  FileHandle file = obj.OpenResult(folder, "GlobFst.xls", "wb+");
  if (file) {
    std::FILE* f = file.get();
    std::fprintf(f, "Global Fst of Datafile: %s\n", obj.DataFileBaseName.c_str());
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
      std::string name = obj.DataSet->GetLociName(l + 1);
      const char* nm = name.c_str();
      if (obj.ColumnFormat == 2)
        std::fprintf(f, "Locus: %s  /  %s\n", nm, obj.DataSet->GetLociName2(l + 1).c_str());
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
    obj.CloseResult(file);
    if (obj.Report) AddGlobalFToReport(obj, fst, fit, fis, gst, gstPrime, perLocus, pFst, pGst, pGstPrime, pPerLocus);
  }

  if (flags & FF_HETEROGENEITY_ANY) LocusHeterogeneityGlobal(obj, folder, perLocus);
  AUSGABE(72, nullptr);
  return 0;
}
