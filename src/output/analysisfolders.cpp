/*
 * Binds each shared sub-folder name to the run's result folder and to the same two error codes,
 * 133 and 134.
 */
#include "output/analysisfolders.h"

namespace qvl {

SubFolder HardyWeinbergFolder(ResultFolders& run) {
  return SubFolder(run, run.ResultFolder(), kHardyWeinbergFolder, kSharedFolderNeither, kSharedFolderEnter);
}

SubFolder StructureFolder(ResultFolders& run) {
  return SubFolder(run, run.ResultFolder(), kStructureFolder, kSharedFolderNeither, kSharedFolderEnter);
}

}  // namespace qvl
