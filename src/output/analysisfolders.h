// The sub-folders that more than one analysis of a run writes into: made by
// the first, entered again by the others (a SubFolder enters a folder this
// run made, never one that someone else put there), so that each names the
// folder and its messages in one place.
#pragma once

#include "output/resultfolder.h"

namespace qvl {

// Console messages when a shared sub-folder can be neither made nor
// entered, or was made and cannot be entered (the folder's name in the text).
constexpr int kSharedFolderNeither = 133;
constexpr int kSharedFolderEnter = 134;

// "Hardy-Weinberg" in the result folder: the Hardy-Weinberg tests, the
// linkage-disequilibrium tests and the private alleles.
constexpr const char* kHardyWeinbergFolder = "Hardy-Weinberg";
SubFolder HardyWeinbergFolder(ResultFolders& run);

// "Structure" in the result folder: the AMOVA, isolation by distance and the
// principal components.
constexpr const char* kStructureFolder = "Structure";
SubFolder StructureFolder(ResultFolders& run);

}  // namespace qvl
