// The sub-folders, the run-log step and the checked result files that every
// analysis shares.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "output/resultfolder.h"

#include "output/ausgabe.h"

namespace qvl {

SubFolder::SubFolder(const Folder& parent, const char* name, int msgNeither, int msgEnter)
    : parent_(parent), folder_(parent.Entry(name)) {
  const std::string& path = folder_.path();
  if (path.size() > kMaxPath) {
    AUSGABE(msgNeither, nullptr);
    return;
  }
  if (mkdir(path.c_str(), 0777) != 0) {
    if (chdir(path.c_str()) != 0) {
      AUSGABE(msgNeither, nullptr);
      return;
    }
    status_ = 0;
    return;
  }
  if (chdir(path.c_str()) != 0) {
    AUSGABE(msgEnter, nullptr);
    status_ = 1;
    return;
  }
  status_ = 0;
}

SubFolder::~SubFolder() {
  if (status_ == 0 && !parent_.path().empty()) {
    // A parent that cannot be entered again leaves the working folder where
    // it is; no file is opened through it.
    if (chdir(parent_.path().c_str()) != 0) return;
  }
}

}  // namespace qvl

int ResultFolders::ReturnToResultFolder(bool reportFailure) {
  if (ResultFolderPath.empty() || chdir(ResultFolderPath.c_str()) != 0) {
    if (reportFailure) AUSGABE(14, nullptr);
    return 1;
  }
  return 0;
}

void ResultFolders::LogStep(const char* text) {
  if (!RunLog) return;
  std::fprintf(RunLog.get(), "\n%s\n", text);
  std::fflush(RunLog.get());
}

FileHandle ResultFolders::OpenResult(const qvl::Folder& folder, const std::string& name, const char* mode) {
  FileHandle file = FileHandle::Open(folder.Entry(name).c_str(), mode, name);
  if (!file) {
    std::printf("\n!! ERROR Can't create result file %s ERROR !!\n", name.c_str());
    std::fflush(stdout);
    WriteFailed = true;
  }
  return file;
}

bool ResultFolders::CloseResult(FileHandle& file) {
  if (!file) return true;
  std::string name = file.name();
  if (file.Close()) return true;
  std::printf("\n!! ERROR Can't write result file %s completely ERROR !!\n", name.c_str());
  std::fflush(stdout);
  WriteFailed = true;
  return false;
}

void ResultFolders::ReportUnfinished(const char* analysis, const char* reason) {
  std::printf("\n!! ERROR %s could not finish: %s ERROR !!\n", analysis, reason);
  std::fflush(stdout);
  WriteFailed = true;
}
