// The folders of a run: the numbered result folder beside the data file
// with its run log, the sub-folders the analyses write into, and the checked
// result files in them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "output/resultfiles.h"

namespace qvl {

// Longest folder path the program builds (absolute paths of at most 4096 characters).
constexpr std::size_t kMaxPath = 4096;

// A folder result files are written into, by its path. The empty folder is
// the working folder (for steps run outside a result folder).
class Folder {
 public:
  Folder() = default;
  explicit Folder(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }
  // The path of the entry `name` of this folder.
  std::string Entry(const std::string& name) const { return path_.empty() ? name : path_ + "/" + name; }

 private:
  std::string path_;
};

// A sub-folder of a result folder (or of another sub-folder) while an
// analysis writes into it. The constructor creates the folder, or takes the
// existing one, and makes it the working folder; status() is 0 then, 2
// (message msgNeither printed) when it can be neither created nor entered,
// 1 (message msgEnter printed) when it was created but cannot be entered.
// The destructor makes the parent the working folder again. The analyses
// open their files through folder(), so the working folder is a side
// effect that no code reads.
class SubFolder {
 public:
  SubFolder(const Folder& parent, const char* name, int msgNeither, int msgEnter);
  ~SubFolder();
  SubFolder(const SubFolder&) = delete;
  SubFolder& operator=(const SubFolder&) = delete;

  int status() const { return status_; }
  const Folder& folder() const { return folder_; }

 private:
  Folder parent_;
  Folder folder_;
  int status_ = 2;
};

}  // namespace qvl

class ResultFolders {
 public:
  std::string DataFolderPath;    // absolute folder to return to; empty = unset
  std::string ResultFolderPath;  // absolute path of the current result folder; empty = unset
  std::string DataFileBaseName;  // the data file name without its folder part
  std::string DataFileAbsolute;  // absolute form of a name with "/", resolved at the first load
  FileHandle RunLog;             // the open run log, or none

  // Set when a result file could not be written completely; the command
  // line then ends with an error status.
  bool WriteFailed = false;

  // Creates and enters a new numbered result folder "NAME_QVLresultNN" for
  // the data file `dataFileName` and opens its run log; 0, or 1 when no
  // folder was made and entered (output/initpath.cpp).
  int InitPath(const std::string& dataFileName);

  // The result folder as a value.
  qvl::Folder ResultFolder() const { return qvl::Folder(ResultFolderPath); }
  // Changes the working folder back to the result folder; 0 or 1 (message 14 when asked).
  int ReturnToResultFolder(bool reportFailure = false);
  // Appends one step line to the run log: "\n" text "\n", flushed.
  void LogStep(const char* text);
  // Opens the result file `name` in `folder`; reports a failure on the
  // console (with the name) and returns an empty handle. Write errors are
  // reported when the handle closes and set WriteFailed.
  FileHandle OpenResult(const qvl::Folder& folder, const std::string& name, const char* mode = "wb");
  // Closes a result file; a failed write or close is reported on the console
  // with the file's name and sets WriteFailed. Returns false then.
  bool CloseResult(FileHandle& file);
  // Reports on the console that `analysis` could not run or finish, and
  // why; the run then counts as incomplete (WriteFailed).
  void ReportUnfinished(const char* analysis, const char* reason);
};
