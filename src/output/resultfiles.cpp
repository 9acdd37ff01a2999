/*
 * Implements the owning handles for streams and folder descriptors, and the opening of result
 * folders and files relative to a descriptor. Whatever is created is recorded by device and inode,
 * and a name that already exists is accepted only if the opened object is in that record. The
 * check runs on the open descriptor, so it concerns the very object that is used afterwards.
 * Failures come back as empty handles with the reason in errno.
 */
#include "output/resultfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    // Releases the stream held so far, which would otherwise leak. The source is emptied below so
    // that just one handle closes the stream.
    Close();
    file_ = other.file_;
    name_ = std::move(other.name_);
    folder_ = std::move(other.folder_);
    other.file_ = nullptr;
  }
  return *this;
}

FileHandle FileHandle::Open(const char* name, const char* mode) { return Open(name, mode, name); }

FileHandle FileHandle::Open(const char* path, const char* mode, std::string name) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) return FileHandle();
  return FileHandle(file, std::move(name));
}

bool FileHandle::Close() {
  if (file_ == nullptr) return true;
  // ferror catches an earlier failed write that a successful flush would hide. fclose comes first
  // in the next expression so that it runs even when `ok` is already false.
  bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  return ok;
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FolderHandle::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

FolderHandle MakeResultFolder(int dir, const char* name, MadeHere& made, bool& created) {
  created = mkdirat(dir, name, kResultFolderMode) == 0;
  // EEXIST is no failure yet: the folder may be one made earlier, which the identity check below
  // decides.
  if (!created && errno != EEXIST) return FolderHandle();
  // O_NONBLOCK: a planted FIFO of the name must not stall the open.
  FolderHandle folder(openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!folder) {
    // A link or a file of the name, not made here.
    if (!created && (errno == ELOOP || errno == ENOTDIR)) errno = EEXIST;
    return folder;
  }
  struct stat info;
  if (fstat(folder.get(), &info) != 0) return FolderHandle();
  if (created) {
    made.Add(info.st_dev, info.st_ino);
  } else if (!made.Holds(info.st_dev, info.st_ino)) {
    errno = EEXIST;
    return FolderHandle();
  }
  return folder;
}

FileHandle OpenResultFile(int dir, const char* name, const char* mode, MadeHere& made) {
  const char kind = mode[0];
  const bool update = std::strchr(mode, '+') != nullptr;
  int flags = (update ? O_RDWR : (kind == 'r' ? O_RDONLY : O_WRONLY)) | O_NOFOLLOW | O_CLOEXEC;
  if (kind == 'a') flags |= O_APPEND;

  int fd = -1;
  if (kind != 'r') {
    // O_EXCL makes the call fail on any existing name, even a link, so a descriptor from here
    // belongs to a new file.
    fd = openat(dir, name, flags | O_CREAT | O_EXCL, kResultFileMode);
    if (fd < 0 && errno != EEXIST) return FileHandle();
    struct stat info;
    if (fd >= 0) {
      if (fstat(fd, &info) != 0) {
        close(fd);
        return FileHandle();
      }
      made.Add(info.st_dev, info.st_ino);
    }
  }
  if (fd < 0) {
    // The name exists: only a regular file made here is opened again.
    fd = openat(dir, name, flags | O_NONBLOCK);
    if (fd < 0) {
      // A link, a FIFO without a reader, a folder: none made here.
      if (errno == ELOOP || errno == ENXIO || errno == EISDIR) errno = EEXIST;
      return FileHandle();
    }
    struct stat info;
    int error = 0;
    // Truncation comes last, after the type and identity checks, and not as O_TRUNC in the open,
    // which would empty a foreign file before it could be recognised. O_NONBLOCK served just the
    // open and is removed again.
    if (fstat(fd, &info) != 0)
      error = errno;
    else if (!S_ISREG(info.st_mode) || !made.Holds(info.st_dev, info.st_ino))
      error = EEXIST;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || (kind == 'w' && ftruncate(fd, 0) != 0))
      error = errno;
    // The reason is kept in `error` because close may overwrite errno.
    if (error != 0) {
      close(fd);
      errno = error;
      return FileHandle();
    }
  }
  std::FILE* file = fdopen(fd, mode);
  // Until fdopen succeeds the stream does not own the descriptor, so it is closed by hand.
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
    return FileHandle();
  }
  return FileHandle(file, name);
}
