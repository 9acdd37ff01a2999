// File names built from population names: a name may hold characters that
// change where a path points ("/", or "\" on systems that read it as a
// separator); those are replaced by "_" in the file name, and a name that is
// exactly "." or ".." is written with underscores, so that every file stays
// inside the result folder. Other names are used unchanged.
#pragma once

#include <string>

namespace qvl {

std::string SafeFileName(const std::string& name);

}  // namespace qvl
