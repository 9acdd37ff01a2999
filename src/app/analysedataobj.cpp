// Construction, destruction, load and re-run of the central object.
#include "app/analysedataobj.h"

#include <unistd.h>

#include <cstdio>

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
// result folder could be made (nothing was read); -1 when the data could not
// be read (the fresh result folder is removed again, so that no result
// folder is left without results).
int AnalyseDataObj::ReadDataFile(std::FILE* file) {
  if (InitPath() != 0) return 1;
  if (GetDataFile(file) == 0) return 0;
  RunLog.Close();
  if (unlink("QVL.log") != 0) std::printf("\nCan't remove %s/QVL.log\n", ResultFolderPath.c_str());
  if (chdir(DataFolderPath.c_str()) == 0) rmdir(ResultFolderPath.c_str());
  ResultFolderPath.clear();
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
