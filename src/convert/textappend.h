// The conversions build their large files with the shared text cells, and
// write the longest lines (one item per locus) in place with PutInt.
#pragma once

#include "input/textcells.h"

namespace qvl {

// "%f" (six decimals, rounded exactly as printf rounds).
inline void AppendFixed6(std::string& out, double value) { AppendFixed(out, value); }

// Raw writers for lines built in place: each writes at p and returns the end
// of what it wrote. The caller provides room (kMaxIntText characters for an
// int with at most three minimum digits).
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
// Most characters PutInt writes for an int with up to three minimum digits.
constexpr int kMaxIntText = 12;

}  // namespace qvl
