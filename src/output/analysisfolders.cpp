#include "output/analysisfolders.h"

namespace qvl {

SubFolder HardyWeinbergFolder(ResultFolders& run) {
  return SubFolder(run, run.ResultFolder(), kHardyWeinbergFolder, 120, 121);
}

}  // namespace qvl
