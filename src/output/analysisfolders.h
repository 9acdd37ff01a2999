// The sub-folders that more than one analysis of a run writes into: made by
// the first, entered again by the others (a SubFolder enters a folder this
// run made), so that each names the folder and its messages in one place.
#pragma once

#include "output/resultfolder.h"

namespace qvl {

// "Hardy-Weinberg" in the result folder: the Hardy-Weinberg tests and the
// linkage-disequilibrium tests.
constexpr const char* kHardyWeinbergFolder = "Hardy-Weinberg";
SubFolder HardyWeinbergFolder(ResultFolders& run);

}  // namespace qvl
