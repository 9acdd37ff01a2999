// The steps of the heterozygosity-range run: free functions on the analysis
// object, used inside src/hetrange and by its tests.
#pragma once

#include <cstdio>

#include "core/analysedataobj.h"
#include "model/cmatrix.h"
#include "output/resultfolder.h"

// Working state of one heterozygosity-range run (hetrange/hetrangework.h).
struct HetRangeWork;

// The resampling run over all populations (hetrange/hetrange.cpp); 0.
int MakeHetRangeAnalyse(AnalyseDataObj& obj, const qvl::Folder& folder);
// Draws replica `replica` of population `population` (0-based) into the
// sample table of `work`; 0.
int MakeHetReplika(AnalyseDataObj& obj, int replica, int population, HetRangeWork& work);
// Evaluates one replica at every locus, accumulates into `results` and
// writes the replica files that are open; 0, or -100 when the last
// locus's heterozygosity is undefined.
int AnalyseHetReplika(AnalyseDataObj& obj, int replica, int population, HetRangeWork& work, CMatrix& results,
                      std::FILE* hetFile, std::FILE* varFile, std::FILE* alleleFile);
