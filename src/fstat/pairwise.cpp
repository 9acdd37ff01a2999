// Pairwise F-statistics run: Fst, Fit and Fis of every population pair as
// square matrices, the heterogeneity among loci, and the permutation test
// (plain, or after random discarding or jackknifing) with its p-value table,
// means and confidence bounds.
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "fstat/pair_files.h"
#include "output/ausgabe.h"
#include "output/memorylimit.h"
#include "report/results.h"

int FST_ALLG(AnalyseDataObj& obj, const qvl::Folder& folder) {
  if (!obj.DataSet) return -4;
  if (obj.PopCounts.empty()) obj.CountAllels();
  const std::uint32_t flags = obj.Settings.FstFlags;
  if (flags & FF_H_OBS) AUSGABE(52, "WC84 H=Hobs");
  if (flags & FF_H_EXP) AUSGABE(52, "WC84 H=Hexp");
  if (flags & FF_H_AUTO) AUSGABE(52, "WC84 H=Hexp only for  inbred populations");

  const int p = obj.DataSet->GetPopAnzahl();
  // Up to eight square tables of every population pair plus the per-locus
  // table: checked before allocating, so that a data set of very many
  // populations skips the run with a message instead of ending the program.
  const double pairCount = 0.5 * static_cast<double>(p) * (static_cast<double>(p) - 1.0);
  const double bytes = 8.0 * (8.0 * static_cast<double>(p) * p + static_cast<double>(obj.LociCount) * pairCount);
  // Pair counts are computed as int products p * (p - 1): more populations
  // than they can count are refused as well.
  if (2.0 * pairCount > static_cast<double>(INT_MAX)) {
    std::printf("\n!! ERROR %d populations are too many for the pairwise F-statistics: skipped ERROR !!\n", p);
    std::fflush(stdout);
    obj.WriteFailed = true;
    return -1;
  }
  if (!qvl::FitsMemoryLimit(bytes, "The pairwise F-statistics tables")) {
    obj.WriteFailed = true;  // the run's results are incomplete
    return -1;
  }
  CMatrix results[3];
  for (CMatrix& m : results) m.Create(p, p);
  CMatrix perLocus;
  if (flags & FF_HETEROGENEITY_ANY) {
    const int pairs = p * (p - 1) / 2;
    perLocus.Create(obj.LociCount, pairs > 0 ? pairs : obj.LociCount);
    // Loci that a pair never reaches (a locus count of 0) read as undefined.
    for (int l = 0; l < obj.LociCount; ++l)
      for (int c = 0; c <= perLocus.lastCol; ++c) perLocus.Cell(l, c) = obj.UndefinedValue;
  }
  FST_PAIR_WC84(obj, folder, results, obj.PopCounts, perLocus);

  const char* textNames[3] = {"FST_WC84.txt", "FIT_WC84.txt", "FIS_WC84.txt"};
  for (int m = 0; m < 3; ++m) {
    if (pair_files::WriteTextMatrix(obj, folder, textNames[m], results[m]) != 0) {
      AUSGABE(55, textNames[m]);
      return -1;
    }
  }
  AUSGABE(53, nullptr);
  if (obj.Report) {
    const char* statistics[3] = {"Fst", "Fit", "Fis"};
    for (int m = 0; m < 3; ++m)
      obj.Report->AddPairs("pairwise F", statistics[m], std::string("F-Statistic/") + textNames[m], p,
                           obj.UndefinedValue, [&results, m](int i, int j) { return results[m].Cell(i, j); });
  }

  if (flags & FF_HETEROGENEITY_ANY) LocusHeterogeneityPairs(obj, folder, perLocus);
  if (obj.PermutationCount <= 0) return 0;

  CMatrix pValues[3];
  for (CMatrix& m : pValues) m.Create(p, p);
  if (flags & (FF_RANDOM_DISCARD | FF_JACKKNIFE)) {
    CMatrix lower;
    CMatrix upper;
    if (flags & FF_CI_TEST) {
      lower.Create(p, p);
      lower.SetZero();
      upper.Create(p, p);
      upper.SetZero();
    }
    // A test that cannot finish has reported itself; its files are not written.
    if (FST_RD_WC84(obj, pValues, results, obj.PopCounts, lower, upper, perLocus) != 0) return -1;
    const char* meanNames[3] = {"FST_WC84_MEAN.xls", "FIT_WC84_MEAN.xls", "FIS_WC84_MEAN.xls"};
    for (int m = 0; m < 3; ++m) {
      if (pair_files::WriteValueMatrix(obj, folder, meanNames[m], results[m], results[m]) != 0) {
        AUSGABE(55, meanNames[m]);
        return -1;
      }
    }
    if (flags & FF_CI_TEST) {
      if (pair_files::WriteValueMatrix(obj, folder, "FST_WC84_OG.xls", results[0], upper) != 0) {
        AUSGABE(55, "FST_WC84_OG.xls");
        return -1;
      }
      if (pair_files::WriteValueMatrix(obj, folder, "FST_WC84_UG.xls", results[0], lower) != 0) {
        AUSGABE(55, "FST_WC84_UG.xls");
        return -1;
      }
    }
  } else {
    // A test that cannot finish has reported itself; there are no p-values to write.
    if (FST_P_WC84(obj, pValues, results, obj.PopCounts, perLocus) != 0) return -1;
  }
  if (pair_files::WritePValueTable(obj, folder, "FST_WC84-pValue.xls", results[0], pValues[0]) != 0) {
    AUSGABE(55, "FST_WC84-pValue.xls");
    return -1;
  }
  if (obj.Report) {
    qvl::report::PairMatrix* fst = obj.Report->FindPairs("pairwise F", "Fst");
    if (fst != nullptr) {
      fst->p.resize(static_cast<std::size_t>(p) * static_cast<std::size_t>(p));
      for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j)
          fst->p[static_cast<std::size_t>(i) * static_cast<std::size_t>(p) + static_cast<std::size_t>(j)] =
              pValues[0].Cell(i, j);
      obj.Report->AddPairPValues("pairwise F", "Fst", "Fst p corrected for pairs", *fst);
      // One family of tests: the pairs with a defined Fst.
      std::vector<qvl::report::Row*> family;
      for (qvl::report::Row& row : obj.Report->rows())
        if (row.locus == qvl::report::kAll && row.population2 != qvl::report::kNone &&
            std::string(row.analysis) == "pairwise F" && std::string(row.statistic) == "Fst" && !std::isnan(row.value))
          family.push_back(&row);
      qvl::report::AssignQValues(family);
    }
  }
  return 0;
}
