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

int AnalyseDataObj::ReadDataFile(std::FILE* file) {
  InitPath();
  GetDataFile(file);
  return 0;
}

int AnalyseDataObj::LinkResultNew() {
  if (!DataSet || DataFolderPath.empty()) return 1;
  if (chdir(DataFolderPath.c_str()) != 0) return 1;
  InitPath();
  return 0;
}
