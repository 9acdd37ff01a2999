// The sub-folder "Structure" of the population-structure analyses (AMOVA,
// isolation by distance, principal components). Several of them write into
// it in one run: the first makes it, the others enter the folder this run
// made (SubFolder never enters one that someone else put there).
#pragma once

#include "output/resultfolder.h"

namespace qvl {

constexpr char kStructureFolder[] = "Structure";
// Console messages when the folder can be neither made nor entered, or was
// made and cannot be entered.
constexpr int kStructureNeither = 120;
constexpr int kStructureEnter = 121;

class StructureFolder : public SubFolder {
 public:
  explicit StructureFolder(ResultFolders& run)
      : SubFolder(run, run.ResultFolder(), kStructureFolder, kStructureNeither, kStructureEnter) {}
};

}  // namespace qvl
