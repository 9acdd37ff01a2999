// Fast text building for the large result files of the conversions and the
// heterozygosity range: appends numbers to a std::string exactly as the
// matching printf conversion would write them, without a printf call per
// cell (these files hold millions of cells).
#pragma once

#include <cstdint>
#include <string>

namespace qvl {

// "%d"
void AppendInt(std::string& out, long value);
// "%.<digits>d": at least `digits` digits, leading zeros (a minus sign in front).
void AppendZeroPadded(std::string& out, long value, int digits);
// "%f" (six decimals, rounded exactly as printf rounds).
void AppendFixed6(std::string& out, double value);

}  // namespace qvl
