// The sub-folders, the run-log step and the checked result files that every
// analysis shares. Sub-folders and result files are only ever created new,
// or opened again when this run made them (OpenResultFile,
// MakeResultFolder), relative to the folder descriptors this run opened.
#include "output/resultfolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "output/ausgabe.h"
#include "output/interrupt.h"

namespace {

// The line that follows the failure message of a name that something this
// run did not make already holds.
void ReportNotMadeHere(const std::string& name) {
  std::printf(
      "%s is already there and was not made by this run (a file, folder or link put there by someone else):"
      " it is left as it is and nothing is written through it\n",
      name.c_str());
}

}  // namespace

namespace qvl {

SubFolder::SubFolder(ResultFolders& run, const Folder& parent, const char* name, int msgNeither, int msgEnter)
    : run_(run), parent_(parent), unwinding_(std::uncaught_exceptions()) {
  CheckInterrupt();
  const std::string shown = parent.RelativeEntry(name);
  const std::string reach = parent.Reach(name);
  bool created = false;
  if (reach.size() <= kMaxPath)
    handle_ = MakeResultFolder(parent.Base(), reach.c_str(), run.Results.made, created);
  else
    errno = ENAMETOOLONG;
  const bool notMadeHere = !handle_ && !created && errno == EEXIST;
  if (!handle_ || fchdir(handle_.get()) != 0) {
    const int code = created ? msgEnter : msgNeither;
    AUSGABE(code, shown.c_str());
    if (notMadeHere) ReportNotMadeHere(shown);
    std::fflush(stdout);
    run.MarkFailed(shown + "/");
    status_ = created ? 1 : 2;
    return;
  }
  run.Results.where = shown;
  folder_ = Folder(parent.Entry(name), handle_.get(), shown);
  status_ = 0;
}

SubFolder::~SubFolder() {
  if (status_ != 0 || std::uncaught_exceptions() > unwinding_) return;
  // A parent that cannot be entered again leaves the working folder where
  // it is; no file is opened through it.
  const bool back = parent_.fd() != AT_FDCWD ? fchdir(parent_.fd()) == 0
                                             : !parent_.path().empty() && chdir(parent_.path().c_str()) == 0;
  if (back) run_.Results.where = parent_.relative();
}

}  // namespace qvl

int ResultFolders::ReturnToResultFolder(bool reportFailure) {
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

void ResultFolders::LogStep(const char* text) {
  qvl::CheckInterrupt();
  if (!RunLog) return;
  std::fprintf(RunLog.get(), "\n%s\n", text);
  std::fflush(RunLog.get());
}

FileHandle ResultFolders::OpenResult(const qvl::Folder& folder, const std::string& name, const char* mode) {
  qvl::CheckInterrupt();
  FileHandle file = OpenResultFile(folder.Base(), folder.Reach(name).c_str(), mode, Results.made);
  if (!file) {
    const bool notMadeHere = errno == EEXIST;
    std::printf("\n!! ERROR Can't create result file %s ERROR !!\n", name.c_str());
    if (notMadeHere) ReportNotMadeHere(name);
    std::fflush(stdout);
    MarkFailed(folder.RelativeEntry(name));
    return file;
  }
  file.SetName(name);
  file.SetFolder(folder.relative());
  return file;
}

bool ResultFolders::CloseResult(FileHandle& file) {
  if (!file) return true;
  const std::string name = file.name();
  const std::string folder = file.folder();
  if (file.Close()) return true;
  std::printf("\n!! ERROR Can't write result file %s completely ERROR !!\n", name.c_str());
  std::fflush(stdout);
  MarkFailed(folder.empty() ? name : folder + "/" + name);
  return false;
}

void ResultFolders::MarkFailed(const std::string& relative) {
  WriteFailed = true;
  Results.AddFailure(relative);
}

void ResultFolders::ReportUnfinished(const char* analysis, const char* reason) {
  std::printf("\n!! ERROR %s could not finish: %s ERROR !!\n", analysis, reason);
  std::fflush(stdout);
  Skipped.push_back(std::string(analysis) + ": " + reason);
  WriteFailed = true;
}
