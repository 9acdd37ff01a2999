// F-beta: a population-specific coefficient beta_i for every population and
// a pairwise beta_ij for every pair, from the allele frequencies of all loci
// (ratios of sums over loci), written as "Beta_POP.xls" and as the square
// matrix "Betaij_POP.txt".
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/memorylimit.h"

namespace {

// Frequency of `size` in a counter; 0 when absent.
double FrequencyOf(const AllelCount& counter, int size) {
  // GetAllelNummer counts rows from 1 and GetFrequenz from 0, so row 3 reads frequency 2; zero or
  // less means the allele is not in this counter.
  int row = counter.GetAllelNummer(size);
  if (row <= 0) return 0.0;
  double p = static_cast<double>(counter.GetFrequenz(row - 1));
  return p < 0.0 ? 0.0 : p;
}

// Copies of population p (1-based) at locus l; -1 without a counter.
int CopiesAt(const CounterTable& counts, int p, int l) {
  // Row 0 is the pooled counter, so p = 0 passes too. The -1 also fails the callers' tests for at
  // least two copies, so a missing counter is skipped like a population with too few.
  if (p < 0 || static_cast<std::size_t>(p) >= counts.size()) return -1;
  const CounterRow& row = counts[static_cast<std::size_t>(p)];
  if (l < 0 || static_cast<std::size_t>(l) >= row.size()) return -1;
  return row[static_cast<std::size_t>(l)].numCopies;
}

}  // namespace

// Passes twice over the populations of each locus: the first pass sums the copies nl, which the
// second needs for its weights. Populations with fewer than two copies stay out of both. The
// coefficient functions below read a and s, so this has to run before them.
int F_HELPER(AnalyseDataObj& obj, CMatrix& n, CMatrix& a, CMatrix& s) {
  const int nLoci = obj.LociCount;
  n.Create(nLoci, 1);
  a.Create(nLoci, 1);
  s.Create(nLoci, 1);
  const int nPops = obj.DataSet ? obj.DataSet->GetPopAnzahl() : 0;
  for (int l = 0; l < nLoci; ++l) {
    double nl = 0.0;
    for (int k = 1; k <= nPops; ++k) {
      int nk = CopiesAt(obj.PopCounts, k, l);
      if (nk > 1) nl += nk;
    }
    // Without usable copies the weights would divide by zero, and without a pooled counter the
    // access below would leave the table. The -1 marks such a locus; a computed A is not negative,
    // since nk never exceeds nl.
    if (nl == 0.0 || CopiesAt(obj.PopCounts, 0, l) < 0) {
      n.Cell(l, 0) = a.Cell(l, 0) = s.Cell(l, 0) = -1.0;
      continue;
    }
    const AllelCount& pooled = obj.PopCounts[0][static_cast<std::size_t>(l)];
    double sumA = 0.0, sumS = 0.0;
    for (int k = 1; k <= nPops; ++k) {
      int nk = CopiesAt(obj.PopCounts, k, l);
      if (nk <= 1) continue;
      const AllelCount& counter = obj.PopCounts[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)];
      // With 10 and 30 copies nl is 40 and the weights are 10 - 100/40 = 7.5 and 30 - 900/40 =
      // 7.5, so A is 15.
      double ak = nk - static_cast<double>(nk) * nk / nl;
      sumA += ak;
      // Walking the pooled alleles lets one that this population lacks count as well: p is 0 and
      // still adds nk * pBar * pBar.
      for (int m = 0; m < pooled.numAlleles; ++m) {
        double pBar = static_cast<double>(pooled.GetFrequenz(m));
        double p = FrequencyOf(counter, pooled.alleles[static_cast<std::size_t>(m)].size);
        sumS += nk * (p - pBar) * (p - pBar) + ak * p * (1.0 - p);
      }
    }
    n.Cell(l, 0) = nl;
    a.Cell(l, 0) = sumA;
    s.Cell(l, 0) = sumS;
  }
  return 0;
}

// perLocusMean selects the unweighted mean of the per-locus coefficients
// instead of the ratio of sums over loci.
int F_Betai_SINGLE(AnalyseDataObj& obj, int i, CMatrix& b, CMatrix& /*n*/, CMatrix& a, CMatrix& s, bool perLocusMean) {
  double num = 0.0, den = 0.0, meanSum = 0.0;
  int used = 0;
  for (int l = 0; l < obj.LociCount; ++l) {
    int ni = CopiesAt(obj.PopCounts, i + 1, l);
    double al = a.Cell(l, 0);
    double sl = s.Cell(l, 0);
    // A negative A is the mark set by F_HELPER, a single copy would make ni - 1 zero below, and S
    // = 0 would leave the per-locus ratio undefined.
    if (al < 0.0 || ni <= 1 || sl == 0.0) continue;
    const AllelCount& counter = obj.PopCounts[static_cast<std::size_t>(i) + 1][static_cast<std::size_t>(l)];
    double h = 0.0;
    for (int m = 0; m < counter.numAlleles; ++m) {
      double p = static_cast<double>(counter.GetFrequenz(m));
      h += p * (1.0 - p);
    }
    // The factor ni / (ni - 1) corrects h for the small sample. With A = 15, h = 0.5 and 10 copies
    // the term is 8.33; S = 10 then gives 1 - 0.833 = 0.167 for this locus.
    double term = al * h * ni / (ni - 1.0);
    num += term;
    den += sl;
    meanSum += 1.0 - term / sl;
    ++used;
  }
  double& cell = b.Cell(i, i);
  if (used == 0 || den == 0.0)
    cell = obj.UndefinedValue;
  else
    cell = perLocusMean ? meanSum / used : 1.0 - num / den;
  return 0;
}

int F_Betaij_SINGLE(AnalyseDataObj& obj, int i, int j, CMatrix& b, CMatrix& /*n*/, CMatrix& a, CMatrix& s,
                    bool perLocusMean) {
  // Cell (i, i) belongs to the population-specific coefficient and must not be overwritten here.
  if (i == j) return -1;
  double num = 0.0, den = 0.0, meanSum = 0.0;
  int used = 0;
  for (int l = 0; l < obj.LociCount; ++l) {
    int ni = CopiesAt(obj.PopCounts, i + 1, l);
    int nj = CopiesAt(obj.PopCounts, j + 1, l);
    double al = a.Cell(l, 0);
    double sl = s.Cell(l, 0);
    if (al < 0.0 || ni < 2 || nj < 2 || sl == 0.0) continue;
    const std::size_t li = static_cast<std::size_t>(l);
    const AllelCount& pooled = obj.PopCounts[0][li];
    const AllelCount& ci = obj.PopCounts[static_cast<std::size_t>(i) + 1][li];
    const AllelCount& cj = obj.PopCounts[static_cast<std::size_t>(j) + 1][li];
    // Sums both ways of drawing differing alleles from the two populations, hence the 2 * S below.
    // Populations fixed for different alleles give d = 1 + 1 = 2, identical fixed ones 0.
    double d = 0.0;
    for (int m = 0; m < pooled.numAlleles; ++m) {
      int size = pooled.alleles[static_cast<std::size_t>(m)].size;
      double pi = FrequencyOf(ci, size);
      double pj = FrequencyOf(cj, size);
      d += pi * (1.0 - pj) + pj * (1.0 - pi);
    }
    num += al * d;
    den += 2.0 * sl;
    meanSum += 1.0 - al * d / (2.0 * sl);
    ++used;
  }
  double value = obj.UndefinedValue;
  if (used > 0 && den != 0.0) value = perLocusMean ? meanSum / used : 1.0 - num / den;
  b.Cell(i, j) = value;
  b.Cell(j, i) = value;
  return 0;
}

namespace {

// What the pairwise coefficient reads, laid out once: per locus the copies
// of every population and its frequency of every pooled allele, the same
// values F_Betaij_SINGLE looks up allele by allele.
class BetaTables {
 public:
  BetaTables(AnalyseDataObj& obj, int nPops, const CMatrix& a) : pops_(nPops), loci_(obj.LociCount) {
    copies_.assign(static_cast<std::size_t>(loci_ > 0 ? loci_ : 0) * static_cast<std::size_t>(pops_), -1);
    base_.assign(static_cast<std::size_t>(loci_ > 0 ? loci_ : 0) + 1, 0);
    alleles_.assign(static_cast<std::size_t>(loci_ > 0 ? loci_ : 0), 0);
    for (int l = 0; l < loci_; ++l) {
      const std::size_t li = static_cast<std::size_t>(l);
      // Pooled alleles are read only where A is defined (a pooled counter exists).
      alleles_[li] = a.Cell(l, 0) >= 0.0 ? obj.PopCounts[0][li].numAlleles : 0;
      base_[li + 1] = base_[li] + static_cast<std::size_t>(pops_) * static_cast<std::size_t>(alleles_[li]);
    }
    freq_.assign(base_.back(), 0.0);
    for (int l = 0; l < loci_; ++l) {
      const std::size_t li = static_cast<std::size_t>(l);
      for (int k = 0; k < pops_; ++k) {
        const int n = CopiesAt(obj.PopCounts, k + 1, l);
        copies_[li * static_cast<std::size_t>(pops_) + static_cast<std::size_t>(k)] = n;
        if (n < 2 || alleles_[li] == 0) continue;
        const AllelCount& pooled = obj.PopCounts[0][li];
        const AllelCount& counter = obj.PopCounts[static_cast<std::size_t>(k) + 1][li];
        double* f = Frequencies(l, k);
        for (int m = 0; m < alleles_[li]; ++m)
          f[m] = FrequencyOf(counter, pooled.alleles[static_cast<std::size_t>(m)].size);
      }
    }
  }

  // beta_ij as F_Betaij_SINGLE gives it (ratio of sums), the same
  // operations in the same order.
  double Pair(int i, int j, const CMatrix& a, const CMatrix& s, double undefined) const {
    double num = 0.0, den = 0.0;
    int used = 0;
    for (int l = 0; l < loci_; ++l) {
      const std::size_t li = static_cast<std::size_t>(l);
      const int ni = copies_[li * static_cast<std::size_t>(pops_) + static_cast<std::size_t>(i)];
      const int nj = copies_[li * static_cast<std::size_t>(pops_) + static_cast<std::size_t>(j)];
      const double al = a.Cell(l, 0);
      const double sl = s.Cell(l, 0);
      if (al < 0.0 || ni < 2 || nj < 2 || sl == 0.0) continue;
      const double* fi = Frequencies(l, i);
      const double* fj = Frequencies(l, j);
      double d = 0.0;
      for (int m = 0; m < alleles_[li]; ++m) {
        const double pi = fi[m];
        const double pj = fj[m];
        d += pi * (1.0 - pj) + pj * (1.0 - pi);
      }
      num += al * d;
      den += 2.0 * sl;
      ++used;
    }
    return (used > 0 && den != 0.0) ? 1.0 - num / den : undefined;
  }

 private:
  double* Frequencies(int l, int k) {
    return freq_.data() + base_[static_cast<std::size_t>(l)] +
           static_cast<std::size_t>(k) * static_cast<std::size_t>(alleles_[static_cast<std::size_t>(l)]);
  }
  const double* Frequencies(int l, int k) const { return const_cast<BetaTables*>(this)->Frequencies(l, k); }

  int pops_;
  int loci_;
  std::vector<int> copies_;        // [locus][population]: copies, -1 without a counter
  std::vector<int> alleles_;       // [locus]: pooled alleles read
  std::vector<std::size_t> base_;  // [locus]: first frequency of the locus
  std::vector<double> freq_;       // [locus][population][pooled allele]
};

}  // namespace

void F_BETA_PAIRS(AnalyseDataObj& obj, CMatrix& b, const CMatrix& a, const CMatrix& s, int threads) {
  const int nPops = obj.DataSet ? obj.DataSet->GetPopAnzahl() : 0;
  if (nPops < 2) return;
  const BetaTables tables(obj, nPops, a);
  const double undefined = obj.UndefinedValue;
  // One task per row i, each writing only its own pairs (i, j > i) and their mirrors.
  qvl::WorkerPool team(threads);
  team.Start(nPops - 1, [&](int i, int) {
    for (int j = i + 1; j < nPops; ++j) {
      const double value = tables.Pair(i, j, a, s, undefined);
      b.Cell(i, j) = value;
      b.Cell(j, i) = value;
    }
  });
  team.Finish();
}

int F_BETA_ALLG(AnalyseDataObj& obj, const qvl::Folder& folder) {
  AUSGABE(90, nullptr);
  if (!obj.DataSet) return -4;
  const int nPops = obj.DataSet->GetPopAnzahl();
  // The square table of every pair, checked before allocating (very many
  // populations skip the run with a message instead of ending the program).
  if (!qvl::FitsMemoryLimit(8.0 * nPops * static_cast<double>(nPops), "The F-beta table")) {
    obj.WriteFailed = true;  // the run's results are incomplete
    return -1;
  }
  CMatrix b;
  b.Create(nPops, nPops);
  b.SetZero();
  CMatrix n, a, s;
  F_HELPER(obj, n, a, s);
  for (int i = 0; i < nPops; ++i) F_Betai_SINGLE(obj, i, b, n, a, s, false);
  F_BETA_PAIRS(obj, b, a, s, qvl::ThreadCount(obj.Settings.Threads));

  std::vector<std::string> names;
  for (int i = 0; i < nPops; ++i) names.push_back(obj.DataSet->GetPopName(i + 1));
  FileHandle table = obj.OpenResult(folder, "Beta_POP.xls", "wb+");
  FileHandle matrix = obj.OpenResult(folder, "Betaij_POP.txt", "wb+");
  if (table) {
    std::FILE* f = table.get();
    for (const std::string& name : names) std::fprintf(f, "\t%s", name.c_str());
    std::fputs("\n", f);
    for (int i = 0; i < nPops; ++i) {
      std::fputs(names[static_cast<std::size_t>(i)].c_str(), f);
      for (int j = 0; j < nPops; ++j) std::fprintf(f, "\t%f", b.Cell(i, j));
      std::fputs("\n", f);
    }
    obj.CloseResult(table);
  }
  if (matrix) {
    std::FILE* f = matrix.get();
    std::fprintf(f, "%d\n", nPops);
    for (int i = 0; i < nPops; ++i) {
      std::fprintf(f, "%10.10s", names[static_cast<std::size_t>(i)].c_str());
      for (int j = 0; j < nPops; ++j) std::fprintf(f, " %8.5f", j == i ? 0.0 : b.Cell(i, j));
      std::fputs("\n", f);
    }
    obj.CloseResult(matrix);
  }
  if (obj.Report) {
    for (int i = 0; i < nPops; ++i)
      obj.Report->Add("F-beta", "beta", i, qvl::report::kNone, qvl::report::kAll,
                      b.Cell(i, i) == obj.UndefinedValue ? qvl::report::kNA : b.Cell(i, i));
    obj.Report->AddPairs("F-beta", "beta pair", "F-Statistic/Beta_POP.xls", nPops, obj.UndefinedValue,
                         [&b](int i, int j) { return b.Cell(i, j); });
  }
  return 0;
}
