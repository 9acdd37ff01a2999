/*
 * Replaces path separators one for one, so names keep their length; ".." becomes "__".
 */
#include "convert/safename.h"

namespace qvl {

std::string SafeFileName(const std::string& name) {
  if (name == "." || name == "..") return std::string(name.size(), '_');
  std::string out = name;
  for (char& c : out) {
    if (c == '/' || c == '\\') c = '_';
  }
  return out;
}

}  // namespace qvl
