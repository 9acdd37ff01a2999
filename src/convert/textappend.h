// Fast text building for the large result files of the conversions and the
// heterozygosity range: appends numbers to a std::string exactly as the
// matching printf conversion would write them, without a printf call per
// cell (these files hold millions of cells).
#pragma once

#include <cstdint>
#include <string>

namespace qvl {

// Raw writers for lines built in place: each writes at p and returns the
// end of what it wrote. The caller provides room (at most 12 characters for
// an int, `digits` + 1 for a padded one).
inline char* PutUnsigned(char* p, unsigned v, int minDigits = 1) {
  char buf[16];
  char* const end = buf + sizeof buf;
  char* q = end;
  do {
    *--q = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (end - q < minDigits && q > buf) *--q = '0';
  while (q < end) *p++ = *q++;
  return p;
}
// "%.<minDigits>d" of an int ("%d" with minDigits 1).
inline char* PutInt(char* p, int v, int minDigits = 1) {
  if (v >= 0 && v < 10 && minDigits <= 1) {
    *p++ = static_cast<char>('0' + v);
    return p;
  }
  if (v < 0) {
    *p++ = '-';
    return PutUnsigned(p, 0u - static_cast<unsigned>(v), minDigits);
  }
  return PutUnsigned(p, static_cast<unsigned>(v), minDigits);
}
// Most characters PutInt writes for an int with up to 3 minimum digits.
constexpr int kMaxIntText = 12;

// "%d"
void AppendInt(std::string& out, long value);
// "%.<digits>d": at least `digits` digits, leading zeros (a minus sign in front).
void AppendZeroPadded(std::string& out, long value, int digits);
// "%f" (six decimals, rounded exactly as printf rounds).
void AppendFixed6(std::string& out, double value);

}  // namespace qvl
