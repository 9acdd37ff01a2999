#include "output/resultfiles.h"

#include <utility>

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    file_ = other.file_;
    name_ = std::move(other.name_);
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
  bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  return ok;
}

void WriteStatCell(std::FILE* file, long double value) {
  if (value < 0)
    std::fputs("n.d.\t", file);
  else
    std::fprintf(file, "%f\t", static_cast<double>(value));
}

void WriteValueCell(std::FILE* file, double value, double undefined) {
  if (value == undefined)
    std::fputs("n.d.\t", file);
  else
    std::fprintf(file, "%f\t", value);
}
