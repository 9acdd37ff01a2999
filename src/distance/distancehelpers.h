// The replicate loops of the distance runs: free functions on the analysis
// object, used inside src/distance and by its tests.
#pragma once

#include "core/analysedataobj.h"
#include "output/resultfolder.h"

// Replicate loop of the population distances (distance/popdistance.cpp):
// 0, -3 no measure selected, -1/-2 pair tables not allocated, -5 counters
// missing or not matching the data set.
int POP_DIST_POSA(AnalyseDataObj& obj, const qvl::Folder& folder);
// Replicate loop of the individual distances (distance/inddistance.cpp), same codes.
int IND_DIST_POSA(AnalyseDataObj& obj, const qvl::Folder& folder);
