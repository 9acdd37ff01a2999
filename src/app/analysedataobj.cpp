// Construction, destruction, load and re-run of the central object.
#include "app/analysedataobj.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/interrupt.h"
#include "distance/memorylimit.h"

AnalyseDataObj::AnalyseDataObj() = default;

AnalyseDataObj::~AnalyseDataObj() {
  PopCounts.clear();
  IndCounts.clear();
  if (!DataFolderPath.empty() && chdir(DataFolderPath.c_str()) != 0) {
    std::printf("\nCan't change back into %s\n", DataFolderPath.c_str());
  }
  DataSet.reset();
  RunLog.Close();
}

// Makes the result folder and reads the data. 0 when both worked; 1 when no
// result folder was made (nothing was read), also when QVL_MEMORY_LIMIT_MB
// is not a valid limit, so that no run starts under a limit other than the
// one asked for; -1 when the data could not be read (the fresh result folder
// is removed again, so that no result folder is left without results). An
// interrupted read removes the fresh folder too.
int AnalyseDataObj::ReadDataFile(std::FILE* file) {
  if (!qvl::MemoryLimitSettingValid()) return 1;
  if (InitPath() != 0) return 1;
  auto removeFolder = [this] {
    RunLog.Close();
    if (unlinkat(Results.root.get(), "QVL.log", 0) != 0 && errno != ENOENT)
      std::printf("\nCan't remove %s/QVL.log\n", ResultFolderPath.c_str());
    Results.root.Close();
    if (chdir(DataFolderPath.c_str()) == 0) rmdir(ResultFolderPath.c_str());
    ResultFolderPath.clear();
  };
  try {
    if (GetDataFile(file) == 0) return 0;
  } catch (const qvl::Interrupted&) {
    removeFolder();
    throw;
  }
  removeFolder();
  return -1;
}

// A new numbered result folder and run log for another run on the loaded
// data. 1 when no data are loaded or the new folder could not be made (the
// run must not go on then: it would write into the previous result folder).
int AnalyseDataObj::LinkResultNew() {
  if (!DataSet || DataFolderPath.empty()) return 1;
  if (chdir(DataFolderPath.c_str()) != 0) {
    std::printf("\nCan't change back into %s\n", DataFolderPath.c_str());
    std::fflush(stdout);
    return 1;
  }
  if (InitPath() != 0) return 1;
  Warnings.Write(*this, DataFileName);
  return 0;
}
