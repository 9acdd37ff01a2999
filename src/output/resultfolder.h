// The folders of a run: the numbered result folder beside the data file
// with its run log, the sub-folders the analyses write into, and the checked
// result files in them.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "output/resultfiles.h"

namespace qvl {

// Longest folder path the program builds (absolute paths of at most 4096 characters).
constexpr std::size_t kMaxPath = 4096;

// A folder result files are written into: its path, the descriptor it is
// reached through (AT_FDCWD: by its path) and its name inside the result
// folder ("" for the result folder itself), for naming what fails in it.
// The empty folder is the working folder (for steps run outside a result
// folder). A view: the descriptor belongs to whoever opened the folder (the
// result folder's ResultTree, or a SubFolder) and must outlive it.
class Folder {
 public:
  Folder() = default;
  explicit Folder(std::string path, int fd = AT_FDCWD, std::string relative = std::string())
      : path_(std::move(path)), fd_(fd), relative_(std::move(relative)) {}
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  const std::string& relative() const { return relative_; }
  // The path of the entry `name` of this folder.
  std::string Entry(const std::string& name) const { return path_.empty() ? name : path_ + "/" + name; }
  // The entry `name` as a path inside the result folder.
  std::string RelativeEntry(const std::string& name) const { return relative_.empty() ? name : relative_ + "/" + name; }
  // The base descriptor and the name to reach the entry `name` by: relative
  // to the descriptor, or by its path when there is none.
  int Base() const { return fd_; }
  std::string Reach(const std::string& name) const { return fd_ == AT_FDCWD ? Entry(name) : name; }

 private:
  std::string path_;
  int fd_ = AT_FDCWD;
  std::string relative_;
};

}  // namespace qvl

class ResultFolders;

namespace qvl {

// A sub-folder of a result folder (or of another sub-folder) while an
// analysis writes into it. The constructor creates the folder, or enters one
// that this run made already (never anything someone else put there), and
// makes it the working folder; status() is 0 then, 2 (message msgNeither
// printed, with the folder's name) when it can be neither created nor
// entered, 1 (message msgEnter) when it was created but cannot be entered.
// A failure is recorded in the run's ResultTree and sets WriteFailed. The
// destructor makes the parent the working folder again, except while an
// exception unwinds (the run log's end line then names the sub-folder the
// run was in). The analyses open their files through folder(), so the
// working folder is a side effect that no code reads.
class SubFolder {
 public:
  SubFolder(ResultFolders& run, const Folder& parent, const char* name, int msgNeither, int msgEnter);
  ~SubFolder();
  SubFolder(const SubFolder&) = delete;
  SubFolder& operator=(const SubFolder&) = delete;

  int status() const { return status_; }
  const Folder& folder() const { return folder_; }

 private:
  ResultFolders& run_;
  Folder parent_;
  FolderHandle handle_;
  Folder folder_;
  int status_ = 2;
  int unwinding_ = 0;  // exceptions in flight when it was made
};

}  // namespace qvl

class ResultFolders {
 public:
  std::string DataFolderPath;    // absolute folder to return to; empty = unset
  std::string ResultFolderPath;  // absolute path of the current result folder; empty = unset
  std::string DataFileBaseName;  // the data file name without its folder part
  std::string DataFileAbsolute;  // absolute form of a name with "/", resolved at the first load
  FileHandle RunLog;             // the open run log, or none

  // Set when a result file could not be written completely or an analysis
  // was skipped; the command line then ends with an error status.
  bool WriteFailed = false;
  // The current result folder: its descriptor, what this program made in
  // it, the sub-folder worked in, and the names of what failed.
  ResultTree Results;
  // The folder that holds the numbered result folders (-o); empty: beside
  // the data file. Made absolute by the first InitPath.
  std::string ResultParent;
  // What did not run or finish in the current result folder, each "what: why".
  std::vector<std::string> Skipped;

  // Creates and enters a new numbered result folder "NAME_QVLresultNN" for
  // the data file `dataFileName` and opens its run log; 0, or 1 when no
  // folder was made and entered (output/initpath.cpp).
  int InitPath(const std::string& dataFileName);

  // The result folder as a value: reached through its descriptor when this
  // run made it, else by its path.
  qvl::Folder ResultFolder() const {
    return qvl::Folder(ResultFolderPath, Results.root ? Results.root.get() : AT_FDCWD);
  }
  // Changes the working folder back to the result folder; 0 or 1 (message 14
  // and WriteFailed when asked).
  int ReturnToResultFolder(bool reportFailure = false);
  // Appends one step line to the run log: "\n" text "\n", flushed.
  void LogStep(const char* text);
  // Opens the result file `name` in `folder` (OpenResultFile: created new,
  // or a file this run made); reports a failure on the console, records it
  // and returns an empty handle. Write errors are reported when the handle
  // closes.
  FileHandle OpenResult(const qvl::Folder& folder, const std::string& name, const char* mode = "wb");
  // Closes a result file; a failed write or close is reported on the console
  // with the file's name and sets WriteFailed. Returns false then.
  bool CloseResult(FileHandle& file);
  // Reports on the console that `analysis` could not run or finish, and
  // why; the run then counts as incomplete (WriteFailed).
  void ReportUnfinished(const char* analysis, const char* reason);
  // Records that `relative` (a path inside the result folder) was not
  // written and sets WriteFailed.
  void MarkFailed(const std::string& relative);
};
