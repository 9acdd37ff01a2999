// Weir and Cockerham (1984) Fst, Fit and Fis of population pairs from the
// allele counters, and the optional table of Fst per locus and pair.
#include "fstat/wc84.h"

#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"

// Turns allele counters into Weir and Cockerham statistics for pairs of populations. FST_PAIR_WC84
// clears the three matrices and visits each pair once; FST_SINGLE_WC84 then gets the variance
// components of each locus from PairLocusComponents, adds up the defined ones and has PairFromSums
// form the ratios. Counter row 0 holds the pooled sample and population i sits in row i + 1.
// Per-locus values go to the column given by ConvertPoptoPoint, which needs a < b: with n = 4,
// pair (1,2) skips the 3 pairs of population 0 and gets 2 + 3 - 1 - 1 = 3.
int ConvertPoptoPoint(int a, int b, int n) {
  if (a == 0) return b - 1;
  int s = 0;
  for (int j = 0; j < a; ++j) s += n - j - 1;
  return b + s - a - 1;
}

namespace qvl {
namespace fst {

HetChoice HetChoiceFromFlags(std::uint32_t fstFlags) {
  if (fstFlags & FF_H_OBS) return HetChoice::Observed;
  if (fstFlags & FF_H_EXP) return HetChoice::Expected;
  return HetChoice::Auto;
}

double LocusFst(const LocusComponents& lc, double undefined) {
  if (!lc.defined) return undefined;
  // A locus where both samples are fixed for the same allele can be defined yet have all
  // components zero; it has no Fst, but adds nothing to the sums either.
  if (lc.a == 0.0 && lc.b == 0.0 && lc.c == 0.0) return undefined;
  return Ratio(lc.a, lc.a + lc.b + lc.c, undefined);
}

PairResult PairFromSums(double sumA, double sumB, double sumC, int nLoci, double undefined) {
  // With only sumA nonzero the Fst ratio would come out as 1, so this case is caught before
  // dividing.
  if (nLoci < 1 || (sumB == 0.0 && sumC == 0.0)) return {undefined, undefined, undefined};
  const double t = sumA + sumB + sumC;
  PairResult r;
  r.fst = Ratio(sumA, t, undefined);
  r.fit = OneMinusRatio(sumC, t, undefined);
  r.fis = OneMinusRatio(sumC, sumB + sumC, undefined);
  return r;
}

SampleSummary SummaryOf(const AllelCount& counter) {
  SampleSummary s;
  s.copies = counter.numCopies;
  s.weight = counter.weight;
  s.hetero = counter.numHetero;
  s.positions = counter.numPositions;
  return s;
}

std::int64_t SquaredCounts(const AllelCount& counter) {
  if (counter.numCopies <= 0) return 0;
  std::int64_t sum = 0;
  for (int i = 0; i < counter.numAlleles; ++i) {
    // Widened before multiplying: a count of 50000 squares to 2.5e9, beyond a 32-bit int.
    const std::int64_t c = counter.alleles[static_cast<std::size_t>(i)].count;
    sum += c * c;
  }
  return sum;
}

int CountOf(const AllelCount& counter, int size) {
  if (counter.numCopies <= 0) return 0;
  // Allele numbers are taken as 1-based, so a result of 0 gives row -1 and counts as absent.
  const int row = counter.GetAllelNummer(size) - 1;
  if (row < 0) return 0;
  return counter.alleles[static_cast<std::size_t>(row)].count;
}

LocusComponents PairLocusComponents(const AllelCount& pooled, const AllelCount& c1, const AllelCount& c2,
                                    HetChoice choice) {
  const SampleSummary s1 = SummaryOf(c1);
  const SampleSummary s2 = SummaryOf(c2);
  double h1;
  double h2;
  // Decided for the pair as a whole: one haploid-flagged sample under Auto switches both to
  // expected heterozygosity. A value of -1 from either sample makes WcLocus return an undefined
  // locus.
  if (UseExpected(choice, s1, s2)) {
    h1 = HetExpectedFromCounts(s1, SquaredCounts(c1));
    h2 = HetExpectedFromCounts(s2, SquaredCounts(c2));
  } else {
    h1 = HetObserved(s1);
    h2 = HetObserved(s2);
  }
  // Walking the pooled alleles also reaches those found in just one of the two samples, where
  // CountOf supplies 0 for the other.
  return WcLocus(s1, s2, h1, h2, pooled.numAlleles >= 1, [&](auto&& visit) {
    for (int i = 0; i < pooled.numAlleles; ++i) {
      const int size = pooled.alleles[static_cast<std::size_t>(i)].size;
      visit(CountOf(c1, size), CountOf(c2, size));
    }
  });
}

}  // namespace fst
}  // namespace qvl

int FST_SINGLE_WC84(AnalyseDataObj& obj, int pA, int pB, CMatrix* matrices, CounterTable& counters, int nLoci, int rowA,
                    int rowB, std::FILE* file, CMatrix& perLocus) {
  using namespace qvl::fst;
  const HetChoice choice = HetChoiceFromFlags(obj.Settings.FstFlags);
  const bool wantPerLocus = (obj.Settings.FstFlags & FF_HETEROGENEITY_ANY) != 0;
  const bool wantFile = file != nullptr && (obj.Settings.FstFlags & FF_PER_LOCUS_PAIR) != 0;
  const int column =
      pA < pB ? ConvertPoptoPoint(pA, pB, obj.PopulationCount) : ConvertPoptoPoint(pB, pA, obj.PopulationCount);
  const std::size_t r0 = 0;
  const std::size_t r1 = static_cast<std::size_t>(rowA + 1);
  const std::size_t r2 = static_cast<std::size_t>(rowB + 1);
  const bool rowsPresent = counters.size() > r1 && counters.size() > r2;

  double sumA = 0.0;
  double sumB = 0.0;
  double sumC = 0.0;
  for (int l = 0; l < nLoci; ++l) {
    // Starts undefined for each locus, so missing counters add nothing to the sums and give the
    // undefined value per locus.
    LocusComponents lc;
    const std::size_t li = static_cast<std::size_t>(l);
    if (rowsPresent && counters[r0].size() > li && counters[r1].size() > li && counters[r2].size() > li)
      lc = PairLocusComponents(counters[r0][li], counters[r1][li], counters[r2][li], choice);
    if (lc.defined) {
      // Components are summed before dividing, so loci are not averaged: Fst of 1/10 and 1/2
      // combine to 2/12, not 0.3.
      sumA += lc.a;
      sumB += lc.b;
      sumC += lc.c;
    }
    if (wantPerLocus || wantFile) {
      const double v = LocusFst(lc, obj.UndefinedValue);
      if (wantPerLocus) perLocus.Cell(l, column) = v;
      if (wantFile) {
        // Exact comparison works because LocusFst hands the undefined marker back unchanged.
        if (v == obj.UndefinedValue)
          std::fputs("\tn.d.", file);
        else
          std::fprintf(file, "\t%8.5f", v);
        if (obj.Report) obj.Report->Add("pairwise F", "Fst", pA, pB, l, v == obj.UndefinedValue ? qvl::report::kNA : v);
      }
    }
  }
  const PairResult r = PairFromSums(sumA, sumB, sumC, nLoci, obj.UndefinedValue);
  const double values[3] = {r.fst, r.fit, r.fis};
  // The caller's array must hold three matrices, in the order Fst, Fit, Fis; both triangles are
  // filled.
  for (int m = 0; m < 3; ++m) {
    matrices[m].Cell(pA, pB) = values[m];
    matrices[m].Cell(pB, pA) = values[m];
  }
  return 0;
}

int FST_PAIR_WC84(AnalyseDataObj& obj, const qvl::Folder& folder, CMatrix* matrices, CounterTable& counters,
                  CMatrix& perLocus) {
  if (matrices == nullptr || counters.empty() || !obj.DataSet) return 1;
  FileHandle file;
  if (obj.Settings.FstFlags & FF_PER_LOCUS_PAIR) {
    // A table that cannot be created is reported by obj.OpenResult; the pair
    // results are computed all the same.
    file = obj.OpenResult(folder, "Fst_per_locus.xls");
    if (file) {
      std::fputc('\t', file.get());
      obj.DataSet->LociNamenK(file.get());
      if (obj.ColumnFormat == 2) {
        std::fputc('\t', file.get());
        obj.DataSet->LociNamenK2(file.get());
      }
    }
  }
  // The pair loop never touches the diagonal, so it keeps this zero.
  for (int m = 0; m < 3; ++m) matrices[m].SetZero();
  const int p = obj.PopulationCount;
  for (int i = 0; i < p - 1; ++i) {
    for (int k = i + 1; k < p; ++k) {
      if (file) {
        std::fprintf(file.get(), "%s\t%s", obj.DataSet->GetPopName(i + 1).c_str(),
                     obj.DataSet->GetPopName(k + 1).c_str());
      }
      FST_SINGLE_WC84(obj, i, k, matrices, counters, obj.LociCount, i, k, file.get(), perLocus);
      if (file) std::fputc('\n', file.get());
    }
  }
  obj.CloseResult(file);
  return 0;
}
