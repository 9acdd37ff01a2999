// The pieces of the conversions: free functions on the analysis
// object, used inside src/convert and by its tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "output/resultfiles.h"
#include "output/resultfolder.h"

// Gene-copy lines of an IM conversion run (convert/imformat.cpp).
struct IMCopyTexts;

// The text of Genepop_sizes.gen for the data set read from `source`
// (convert/genepopsizes.cpp); every size must be 1 ... 999 or missing.
std::string GenepopSizesText(const Datensatz& data, const std::string& source);
// Locus step of every locus (entry l is locus l + 1; convert/locusstep.cpp).
std::vector<int> CalcLocusSteps(const AnalyseDataObj& obj);
// One msvar file per population (convert/nextformats.cpp).
void WriteMsvarFiles(AnalyseDataObj& obj, const qvl::Folder& folder, const std::vector<int>& steps);
// Migrate and Arlequin files; 0, -1 Migrate file or -2 Arlequin file not created.
int WriteMigrateArlequin(AnalyseDataObj& obj, const qvl::Folder& folder, const std::vector<int>& steps);
// Pieces of the Arlequin project file.
int WriteArlequinHeader(AnalyseDataObj& obj, std::FILE* file);
int WriteArlequinPopStart(std::FILE* file, int sampleSize, const char* name);
int WriteArlequinPopEnd(std::FILE* file);
int WriteArlequinEnde(AnalyseDataObj& obj, std::FILE* file);
// IM pair file of populations a < b (0-based) with their names; an empty
// handle when it cannot be created (convert/imformat.cpp).
FileHandle WriteIMHeader(AnalyseDataObj& obj, const qvl::Folder& folder, int a, int b, const std::string& nameA,
                         const std::string& nameB);
// One locus block (locus l, 0-based) of the IM pair file of populations
// a < b (0-based), appended to out; -1 when the locus is not typed in both
// populations (nothing appended), else 0. `texts` holds the locus lines'
// fixed parts and the gene-copy lines of every population and locus, built
// once per run (convert/imformat.cpp).
int AppendIMLocus(AnalyseDataObj& obj, std::string& out, int a, int b, int l, const IMCopyTexts& texts);
// Divisor of the IM values at locus l (0-based): the repeat unit (at least
// 1) when reducing to repeat units, else the locus step.
int IMDivisor(const AnalyseDataObj& obj, int l, int step);
