// The sub-folder step, the run-log step and the checked result files that
// every analysis shares.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "output/resultfolder.h"

#include "output/ausgabe.h"

int ResultFolders::EnterSubFolder(const char* name, int msgNeither, int msgEnter, bool relative) {
  std::string path = relative ? std::string(name) : ResultFolderPath + "/" + name;
  if (path.size() > qvl::kMaxPath) {
    AUSGABE(msgNeither, nullptr);
    return 2;
  }
  if (mkdir(path.c_str(), 0777) != 0) {
    if (chdir(path.c_str()) != 0) {
      AUSGABE(msgNeither, nullptr);
      return 2;
    }
    return 0;
  }
  if (chdir(path.c_str()) != 0) {
    AUSGABE(msgEnter, nullptr);
    return 1;
  }
  return 0;
}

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

FileHandle ResultFolders::OpenResult(const char* name, const char* mode) {
  FileHandle file = FileHandle::Open(name, mode);
  if (!file) {
    std::printf("\n!! ERROR Can't create result file %s ERROR !!\n", name);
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
