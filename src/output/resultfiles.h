// Conventions shared by every result file: a file handle that closes
// itself and notices write errors, and the creation of result folders and files
// that never writes through anything it did not make itself.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

// An open result file. Closes itself; Close() reports whether every write
// and the close succeeded. Movable, never copied.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  FileHandle(FileHandle&& other) noexcept { *this = std::move(other); }
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  // Opens name with the C mode string; an empty handle when that fails.
  static FileHandle Open(const char* name, const char* mode);
  // Opens `path`; the handle carries `name`, the name its messages show.
  static FileHandle Open(const char* path, const char* mode, std::string name);

  std::FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }
  // The sub-folder of the result folder the file is in ("" for the result
  // folder itself, or unknown), for naming it in the run log.
  const std::string& folder() const { return folder_; }
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  // The name the handle's messages show.
  void SetName(std::string name) { name_ = std::move(name); }
  // Flushes and closes; false when a write or the close failed (an empty handle gives true).
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
  std::string folder_;
};

// An open folder descriptor. Closes itself; movable, never copied.
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(int fd) : fd_(fd) {}
  FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  ~FolderHandle() { Close(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void Close();

 private:
  int fd_ = -1;
};

// The folders and files this program made in one result folder, by their
// identity (device and inode), not by name. A sub-folder is entered again,
// and a result file reopened or rewritten, only when it is one of them, so
// that nothing someone else put in its place is written through.
class MadeHere {
 public:
  void Clear() { made_.clear(); }
  void Add(dev_t device, ino_t inode) { made_.insert({device, inode}); }
  bool Holds(dev_t device, ino_t inode) const { return made_.count({device, inode}) != 0; }

 private:
  std::set<std::pair<dev_t, ino_t>> made_;
};

// Modes of what is created: the user's umask may make them stricter, never
// more open.
constexpr mode_t kResultFolderMode = 0755;
constexpr mode_t kResultFileMode = 0644;

// Makes the folder `name` relative to the folder descriptor `dir`
// (AT_FDCWD: the working folder) and opens it, or opens it when `made`
// holds it already. Never follows a link in the last part of the name.
// `created` tells whether this call made it. An empty handle with errno set
// on failure: EEXIST when something this program did not make has the name.
FolderHandle MakeResultFolder(int dir, const char* name, MadeHere& made, bool& created);

// Opens the result file `name` relative to `dir` with a C mode string.
// "w" modes create the file new (mode kResultFileMode) or truncate one that
// `made` holds; "r+" modes reopen a file that `made` holds; "a" modes append
// to a file that `made` holds or create it new. Links are never followed,
// and only regular files are opened. An empty handle with errno set on
// failure: EEXIST when the name belongs to something this program did not make.
FileHandle OpenResultFile(int dir, const char* name, const char* mode, MadeHere& made);

// The state of the current result folder: its descriptor, what was made in
// it, the sub-folder the analyses work in, and what could not be written.
struct ResultTree {
  FolderHandle root;                // the result folder, opened when it was made; empty = none
  MadeHere made;                    // everything created in it
  std::string where;                // the sub-folder worked in ("" = the result folder itself)
  std::vector<std::string> failed;  // result files and folders not written, relative to the result folder
  // Adds `relative` to the failures, once (a folder fails for each analysis that uses it).
  void AddFailure(const std::string& relative) {
    for (const std::string& f : failed)
      if (f == relative) return;
    failed.push_back(relative);
  }
};
