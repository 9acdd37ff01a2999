// The sub-folder step, the run-log step and the checked result files that
// every analysis shares.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "output/ausgabe.h"

namespace {
// Longest folder path the program builds (absolute paths of at most 4096 characters).
constexpr std::size_t kMaxPath = 4096;
}  // namespace

int AnalyseDataObj::EnterSubFolder(const char* name, int msgNeither, int msgEnter, bool relative) {
  std::string path = relative ? std::string(name) : ResultFolderPath + "/" + name;
  if (path.size() > kMaxPath) {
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

int AnalyseDataObj::ReturnToResultFolder(bool reportFailure) {
  if (ResultFolderPath.empty() || chdir(ResultFolderPath.c_str()) != 0) {
    if (reportFailure) AUSGABE(14, nullptr);
    return 1;
  }
  return 0;
}

void AnalyseDataObj::LogStep(const char* text) {
  if (!RunLog) return;
  std::fprintf(RunLog.get(), "\n%s\n", text);
  std::fflush(RunLog.get());
}

FileHandle AnalyseDataObj::OpenResult(const char* name, const char* mode) {
  FileHandle file = FileHandle::Open(name, mode);
  if (!file) {
    std::printf("\n!! ERROR Can't create result file %s ERROR !!\n", name);
    std::fflush(stdout);
    WriteFailed = true;
  }
  return file;
}

bool AnalyseDataObj::CloseResult(FileHandle& file) {
  if (!file) return true;
  std::string name = file.name();
  if (file.Close()) return true;
  std::printf("\n!! ERROR Can't write result file %s completely ERROR !!\n", name.c_str());
  std::fflush(stdout);
  WriteFailed = true;
  return false;
}
