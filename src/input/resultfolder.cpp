// The sub-folder step, the run-log step and the checked result files that
// every analysis shares. Sub-folders and result files are only ever created
// new, or opened again when this run made them (OpenResultFile,
// MakeResultFolder), relative to the folder descriptors this run opened.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"
#include "app/interrupt.h"

namespace {
// Longest folder path the program builds (absolute paths of at most 4096 characters).
constexpr std::size_t kMaxPath = 4096;

// The line that follows the failure message of a name that something this
// run did not make already holds.
void ReportNotMadeHere(const std::string& name) {
  std::printf("%s is already there and was not made by this run (a file, folder or link put there by someone else):"
              " it is left as it is and nothing is written through it\n",
              name.c_str());
}
}  // namespace

int AnalyseDataObj::EnterSubFolder(const char* name, int msgNeither, int msgEnter, bool relative) {
  qvl::CheckInterrupt();
  const std::string shown = relative ? Results.Relative(name) : std::string(name);
  // Relative to the result folder's descriptor when this run made the
  // folder; otherwise by its path.
  int base = AT_FDCWD;
  std::string path = name;
  if (!relative) {
    if (Results.root)
      base = Results.root.get();
    else
      path = ResultFolderPath + "/" + name;
  }
  bool created = false;
  FolderHandle folder;
  if (path.size() <= kMaxPath) folder = MakeResultFolder(base, path.c_str(), Results.made, created);
  const bool notMadeHere = !folder && !created && errno == EEXIST;
  if (!folder || fchdir(folder.get()) != 0) {
    const int code = created ? msgEnter : msgNeither;
    AUSGABE(code, shown.c_str());
    if (notMadeHere) ReportNotMadeHere(shown);
    std::fflush(stdout);
    WriteFailed = true;
    Results.AddFailure(shown + "/");
    return created ? 1 : 2;
  }
  Results.where = shown;
  return 0;
}

int AnalyseDataObj::ReturnToResultFolder(bool reportFailure) {
  const bool back = Results.root ? fchdir(Results.root.get()) == 0
                                 : !ResultFolderPath.empty() && chdir(ResultFolderPath.c_str()) == 0;
  if (!back) {
    if (reportFailure) {
      AUSGABE(14, nullptr);
      WriteFailed = true;  // the analysis is skipped
    }
    return 1;
  }
  Results.where.clear();
  return 0;
}

void AnalyseDataObj::LogStep(const char* text) {
  qvl::CheckInterrupt();
  if (!RunLog) return;
  std::fprintf(RunLog.get(), "\n%s\n", text);
  std::fflush(RunLog.get());
}

FileHandle AnalyseDataObj::OpenResult(const char* name, const char* mode) {
  qvl::CheckInterrupt();
  FileHandle file = OpenResultFile(AT_FDCWD, name, mode, Results.made);
  if (!file) {
    const bool notMadeHere = errno == EEXIST;
    std::printf("\n!! ERROR Can't create result file %s ERROR !!\n", name);
    if (notMadeHere) ReportNotMadeHere(name);
    std::fflush(stdout);
    MarkFailed(name);
    return file;
  }
  file.SetFolder(Results.where);
  return file;
}

bool AnalyseDataObj::CloseResult(FileHandle& file) {
  if (!file) return true;
  const std::string name = file.name();
  const std::string folder = file.folder();
  if (file.Close()) return true;
  std::printf("\n!! ERROR Can't write result file %s completely ERROR !!\n", name.c_str());
  std::fflush(stdout);
  WriteFailed = true;
  Results.AddFailure(folder.empty() ? name : folder + "/" + name);
  return false;
}

void AnalyseDataObj::MarkFailed(const std::string& name) {
  WriteFailed = true;
  Results.AddFailure(Results.Relative(name));
}
