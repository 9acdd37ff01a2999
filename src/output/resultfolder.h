// The folders of a run: the numbered result folder beside the data file
// with its run log, the sub-folders the analyses write into, and the checked
// result files in them.
#pragma once

#include <cstddef>
#include <string>

#include "output/resultfiles.h"

namespace qvl {
// Longest folder path the program builds (absolute paths of at most 4096 characters).
constexpr std::size_t kMaxPath = 4096;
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

  // Creates (or enters) the sub-folder `name` of the result folder and makes
  // it the working folder. Returns 0, or 2 (message msgNeither printed) when
  // it can be neither created nor entered, or 1 (message msgEnter) when it
  // was created but cannot be entered.
  // With `relative` the name is taken against the working folder (the
  // IM_Format folder inside Formats&Data).
  int EnterSubFolder(const char* name, int msgNeither, int msgEnter, bool relative = false);
  // Changes the working folder back to the result folder; 0 or 1 (message 14 when asked).
  int ReturnToResultFolder(bool reportFailure = false);
  // Appends one step line to the run log: "\n" text "\n", flushed.
  void LogStep(const char* text);
  // Opens a result file in the working folder; reports a failure on the
  // console and returns an empty handle. Write errors are reported when the
  // handle closes and set WriteFailed.
  FileHandle OpenResult(const char* name, const char* mode = "wb");
  // Closes a result file; a failed write or close is reported on the console
  // with the file's name and sets WriteFailed. Returns false then.
  bool CloseResult(FileHandle& file);
};
