#include "output/safename.h"

#include <sys/stat.h>

namespace qvl {

std::string SafeFileName(const std::string& name) {
  if (name == "." || name == "..") return std::string(name.size(), '_');
  std::string out = name;
  for (char& c : out) {
    if (c == '/' || c == '\\') c = '_';
  }
  return out;
}

std::string UnusedFileName(const Folder& folder, const std::string& stem, const std::string& suffix) {
  std::string name = stem + suffix;
  struct stat info;
  // Only a regular file is another population's output; anything else of
  // that name is left to the open, which reports it.
  for (int n = 2; lstat(folder.Entry(name).c_str(), &info) == 0 && S_ISREG(info.st_mode); ++n)
    name = stem + "_" + std::to_string(n) + suffix;
  return name;
}

}  // namespace qvl
