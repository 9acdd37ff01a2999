// The descriptive-statistics tables' shared steps: free functions on the analysis
// object, used inside src/stats and by its tests.
#pragma once

#include <cstdio>

#include "core/analysedataobj.h"
#include "output/resultfolder.h"

// Builds PopCounts (CountAllels) unless they hold one row per population
// plus the pool; false when there is no data set.
bool EnsurePopCounts(AnalyseDataObj& obj);
// Writes the locus-name header of a table: the names, and for two-column
// data a second line with the second names (stats/statstables.cpp).
void WriteLocusHeader(const AnalyseDataObj& obj, std::FILE* file);
// Writes a row label: "Total\t" for row 0, else the population name and a tab.
void WriteRowLabel(const AnalyseDataObj& obj, std::FILE* file, int row);
// Writes "GST.xls" into `folder` (stats/gst.cpp).
int calcGST(AnalyseDataObj& obj, const qvl::Folder& folder);
