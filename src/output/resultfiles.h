// Conventions shared by every result file: a file handle that closes
// itself and notices write errors, and the table-cell writers.
#pragma once

#include <cstdio>
#include <string>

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
  // Flushes and closes; false when a write or the close failed (an empty handle gives true).
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
};

// Statistic cell: "%f\t" with the value, or "n.d.\t" for any negative value
// (every negative statistic is a sentinel).
void WriteStatCell(std::FILE* file, long double value);
// Value cell: "%f\t" with the value, or "n.d.\t" when it equals `undefined`
// (F values and distances, whose undefined marker is UndefinedValue).
void WriteValueCell(std::FILE* file, double value, double undefined);
