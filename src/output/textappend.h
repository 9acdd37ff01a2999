// The conversions build their large files with the shared text cells, and
// write the longest lines (one item per locus) in place with PutInt.
#pragma once

#include "output/textcells.h"

namespace qvl {

// "%f" (six decimals, rounded exactly as printf rounds).
inline void AppendFixed6(std::string& out, double value) { AppendFixed(out, value); }

}  // namespace qvl
