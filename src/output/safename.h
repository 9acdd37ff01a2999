// File names built from population names: a name may hold characters that
// change where a path points ("/", or "\" on systems that read it as a
// separator); those are replaced by "_" in the file name, and a name that is
// exactly "." or ".." is written with underscores, so that every file stays
// inside the result folder. Other names are used unchanged.
#pragma once

#include <string>

#include "output/resultfolder.h"

namespace qvl {

std::string SafeFileName(const std::string& name);

// stem + suffix, unless a regular file of that name already exists in
// `folder`; then stem + "_2" + suffix, "_3", ... (the first that is free).
// Files named after populations use it: the sub-folders are new in every
// result folder, so an existing name was written by this run for another
// population of the same (or the same sanitised) name, and must not be
// overwritten.
std::string UnusedFileName(const Folder& folder, const std::string& stem, const std::string& suffix);

}  // namespace qvl
