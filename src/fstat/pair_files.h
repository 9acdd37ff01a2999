// Writers of the pairwise F-statistics tables (square population-by-
// population matrices), shared by the pairwise run and its tests.
#pragma once

#include "model/cmatrix.h"
#include "output/resultfolder.h"

class AnalyseDataObj;

namespace pair_files {

// "FST_WC84.txt" layout: the population count, one line per population with
// the name as "%10.10s" and every value as " %8.5f", then an empty line.
// 0 written; 1 when the file cannot be created.
int WriteTextMatrix(AnalyseDataObj& data, const qvl::Folder& folder, const char* name, const CMatrix& values);

// Mean and bound layout: the population count, one line per population with
// the whole name and, per column, "\tn.d." where `tested` holds the
// undefined value, else "\t%f" of `printed`; then an empty line.
int WriteValueMatrix(AnalyseDataObj& data, const qvl::Folder& folder, const char* name, const CMatrix& tested,
                     const CMatrix& printed);

// "FST_WC84-pValue.xls": the Fst values, two empty lines, the p-values
// (below the diagonal "n.s." above 0.05), an empty line.
int WritePValueTable(AnalyseDataObj& data, const qvl::Folder& folder, const char* name, const CMatrix& fst,
                     const CMatrix& pValues);

}  // namespace pair_files
