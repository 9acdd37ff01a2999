/*
 * Writes pairwise population matrices as text files in a result folder. The three writers share
 * one course: open through the AnalyseDataObj, give up with 1 if that yields no handle, write, and
 * close through the same object. Two of them build their rows with a common helper that separates
 * the matrix deciding whether a cell is defined from the matrix whose number is printed.
 */
#include "fstat/pair_files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "fstat/fstathelpers.h"
#include "output/matrixfiles.h"

namespace pair_files {

namespace {
// Yields 0 without a data set, so the row loops below never reach their unguarded
// DataSet->GetPopName calls.
int PopulationRows(const AnalyseDataObj& data) { return data.DataSet ? data.DataSet->GetPopAnzahl() : 0; }

// The cells of row i: "\tn.d." where `tested` holds the undefined value,
// else "\t%f" of `printed`.
void WriteValueRow(std::FILE* f, const CMatrix& tested, const CMatrix& printed, int i, int p, double undefined) {
  for (int j = 0; j < p; ++j) {
    // The comparison is exact: a value merely close to the undefined one is printed as a number.
    if (tested.Cell(i, j) == undefined)
      std::fputs("\tn.d.", f);
    else
      std::fprintf(f, "\t%f", printed.Cell(i, j));
  }
}
}  // namespace

int WriteTextMatrix(AnalyseDataObj& data, const qvl::Folder& folder, const char* name, const CMatrix& values) {
  FileHandle file = data.OpenResult(folder, name, "wb+");
  if (!file) return 1;
  // The square matrix layout of the distance files.
  const std::vector<std::string> labels =
      data.DataSet ? qvl::dist::PopLabels(*data.DataSet) : std::vector<std::string>();
  qvl::dist::WriteMatrixBlock(file.get(), labels, false, [&values](int i, int j) { return values.Cell(i, j); });
  data.CloseResult(file);
  return 0;
}

int WriteValueMatrix(AnalyseDataObj& data, const qvl::Folder& folder, const char* name, const CMatrix& tested,
                     const CMatrix& printed) {
  FileHandle file = data.OpenResult(folder, name, "wb+");
  if (!file) return 1;
  std::FILE* f = file.get();
  const int p = PopulationRows(data);
  // Without a data set the file still gets "0" and the closing empty line.
  std::fprintf(f, "%d\n", p);
  for (int i = 0; i < p; ++i) {
    // Names are requested from 1, matrix rows count from 0.
    std::fputs(data.DataSet->GetPopName(i + 1).c_str(), f);
    WriteValueRow(f, tested, printed, i, p, data.UndefinedValue);
    std::fputc('\n', f);
  }
  std::fputc('\n', f);
  data.CloseResult(file);
  return 0;
}

int WritePValueTable(AnalyseDataObj& data, const qvl::Folder& folder, const char* name, const CMatrix& fst,
                     const CMatrix& pValues) {
  FileHandle file = data.OpenResult(folder, name, "wb+");
  if (!file) return 1;
  std::FILE* f = file.get();
  const int p = PopulationRows(data);
  std::fputs("Fst-values:\n", f);
  for (int i = 0; i < p; ++i) {
    std::fputs(data.DataSet->GetPopName(i + 1).c_str(), f);
    // Fst is both the tested and the printed matrix here.
    WriteValueRow(f, fst, fst, i, p, data.UndefinedValue);
    std::fputc('\n', f);
  }
  std::fputs("\n\nP-values:\n", f);
  for (int i = 0; i < p; ++i) {
    std::fputs(data.DataSet->GetPopName(i + 1).c_str(), f);
    for (int j = 0; j < p; ++j) {
      const double q = pValues.Cell(i, j);
      // Definedness comes from Fst, not from the p-value, and is tested first, so "n.d." wins over
      // "n.s.". With q = 0.2 in both cells, (2, 1) gives "n.s." but (1, 2) prints 0.200000; q =
      // 0.05 exactly is printed on either side.
      if (fst.Cell(i, j) == data.UndefinedValue)
        std::fputs("\tn.d.", f);
      else if (i > j && q > 0.05)
        std::fputs("\tn.s.", f);
      else
        std::fprintf(f, "\t%f", q);
    }
    std::fputc('\n', f);
  }
  std::fputc('\n', f);
  data.CloseResult(file);
  return 0;
}

}  // namespace pair_files
