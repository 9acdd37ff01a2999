// The steps of the heterozygosity-range run: free functions on the analysis
// object, used inside src/hetrange and by its tests.
#pragma once

#include "core/analysedataobj.h"
#include "output/resultfolder.h"

// The resampling run over all populations (hetrange/hetrange.cpp); 0.
int MakeHetRangeAnalyse(AnalyseDataObj& obj, const qvl::Folder& folder);
