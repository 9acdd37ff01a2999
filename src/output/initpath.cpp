// The numbered result folder of a load: "NAME_QVLresultNN" beside the data
// file (or in the working folder for a bare name), made the working folder,
// with a fresh run log "QVL.log" in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/ausgabe.h"
#include "output/resultfolder.h"

namespace {

using qvl::kMaxPath;

// The current working folder, or "" when it cannot be determined or is longer than kMaxPath.
std::string WorkingFolder() {
  char buffer[kMaxPath + 1];
  if (getcwd(buffer, sizeof buffer) == nullptr) return std::string();
  return std::string(buffer);
}

void ReportTooLong(const std::string& what) {
  std::printf("\n!! ERROR The path of the result folder is longer than %zu characters ERROR !!\n", kMaxPath);
  std::printf("%s\n", what.c_str());
  std::fflush(stdout);
}

// Makes the folder `path` (absolute) and the missing folders above it, as
// `mkdir -p` does; a folder that exists, also through a link, is used. The
// reason when one of them cannot be made or is no folder, with that one in
// `failed`; nullptr when all are folders.
const char* MakeFolders(const std::string& path, std::string& failed) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    failed = path.substr(0, end);
    struct stat st;
    if (mkdir(failed.c_str(), 0777) != 0 && errno != EEXIST) return std::strerror(errno);
    if (stat(failed.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "it is no folder";
    if (end == std::string::npos) return nullptr;
  }
}

}  // namespace

int ResultFolders::InitPath(const std::string& dataFileName) {
  const std::string cwd = WorkingFolder();
  if (cwd.empty()) {
    std::printf("\n!! ERROR Can't determine the working folder (or its path is longer than %zu characters) ERROR !!\n",
                kMaxPath);
    std::fflush(stdout);
    return 1;
  }

  std::string stem;      // result folder path without the counter
  std::string returnTo;  // the folder to return to
  std::string baseName;  // the name without its folder part
  const std::size_t slash = dataFileName.rfind('/');
  if (slash == std::string::npos) {
    stem = cwd + "/" + dataFileName + "_QVLresult";
    returnTo = cwd;
    baseName = dataFileName;
  } else {
    // A name with a folder part is made absolute once, against the working
    // folder of the first load, so that later result folders of the same
    // data land beside the same file.
    if (DataFileAbsolute.empty()) {
      DataFileAbsolute = dataFileName[0] == '/' ? dataFileName : cwd + "/" + dataFileName;
    }
    const std::size_t absSlash = DataFileAbsolute.rfind('/');
    stem = DataFileAbsolute + "_QVLresult";
    returnTo = absSlash == 0 ? std::string("/") : DataFileAbsolute.substr(0, absSlash);
    baseName = DataFileAbsolute.substr(absSlash + 1);
  }

  // -o: the numbered folders go into that folder (made when missing),
  // resolved once against the working folder of the first load.
  if (!ResultParent.empty()) {
    if (ResultParent[0] != '/') ResultParent = cwd + "/" + ResultParent;
    while (ResultParent.size() > 1 && ResultParent.back() == '/') ResultParent.pop_back();
    std::string failed;
    const char* reason = MakeFolders(ResultParent, failed);
    if (reason != nullptr) {
      std::printf("\nCan't use %s as the folder of the result folders: %s\n", ConsoleText(failed).c_str(), reason);
      std::fflush(stdout);
      return 1;
    }
    stem = (ResultParent == "/" ? std::string() : ResultParent) + "/" + baseName + "_QVLresult";
  }

  // Creating the folder is what claims a counter: an existing folder is
  // never reused, whoever made it. The new folder is opened at once (never
  // through a link) and entered by its descriptor; everything in it is made
  // relative to it.
  MadeHere made;
  FolderHandle root;
  std::string path;
  for (unsigned long counter = 0;; ++counter) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2lu", counter);
    path = stem + number;
    if (path.size() > kMaxPath) {
      ReportTooLong(path.substr(0, 200) + "...");
      return 1;
    }
    bool created = false;
    root = MakeResultFolder(AT_FDCWD, path.c_str(), made, created);
    if (root) break;
    if (created || errno != EEXIST) {
      // Any other failure ends the search.
      std::printf("\nCan't create the result folder %s: %s\n", path.c_str(), std::strerror(errno));
      AUSGABE(14, nullptr);
      return 1;
    }
  }

  if (fchdir(root.get()) != 0) {
    AUSGABE(14, nullptr);
    return 1;
  }

  ResultFolderPath = path;
  DataFolderPath = returnTo;
  DataFileBaseName = baseName;
  // A new folder: nothing failed in it yet.
  Results.root = std::move(root);
  Results.made = std::move(made);
  Results.where.clear();
  Results.failed.clear();
  WriteFailed = false;
  Skipped.clear();
  RunLog.Close();
  RunLog = OpenResult(ResultFolder(), "QVL.log");
  return 0;
}
