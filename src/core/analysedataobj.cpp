// Construction and destruction of the central object.
#include "core/analysedataobj.h"

#include <unistd.h>

#include <cstdio>

AnalyseDataObj::AnalyseDataObj() = default;

// An empty path leaves no folder to return to; a failed change is reported, and the cleanup below
// still runs.
AnalyseDataObj::~AnalyseDataObj() {
  PopCounts.clear();
  IndCounts.clear();
  if (!DataFolderPath.empty() && chdir(DataFolderPath.c_str()) != 0) {
    std::printf("\nCan't change back into %s\n", DataFolderPath.c_str());
  }
  DataSet.reset();
  RunLog.Close();
}
