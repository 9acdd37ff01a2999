#include "convert/textappend.h"

#include <cmath>
#include <cstdio>

namespace qvl {

namespace {
// Writes the decimal digits of v (v >= 0), at least minDigits of them.
inline void AppendDigits(std::string& out, unsigned long long v, int minDigits) {
  if (v < 10 && minDigits <= 1) {
    out.push_back(static_cast<char>('0' + v));
    return;
  }
  char buf[32];
  char* const end = buf + sizeof buf;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (end - p < minDigits && p > buf) *--p = '0';
  out.append(p, static_cast<std::size_t>(end - p));
}

// Six decimals of a value below one million.
void AppendSixDigits(std::string& out, unsigned v) {
  char d[6];
  for (int i = 5; i >= 0; --i) {
    d[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out.append(d, 6);
}
}  // namespace

void AppendInt(std::string& out, long value) { AppendZeroPadded(out, value, 1); }

void AppendZeroPadded(std::string& out, long value, int digits) {
  if (value < 0) {
    out.push_back('-');
    AppendDigits(out, 0ULL - static_cast<unsigned long long>(value), digits);
  } else {
    AppendDigits(out, static_cast<unsigned long long>(value), digits);
  }
}

void AppendFixed6(std::string& out, double value) {
  // Fast path for the usual statistics: non-negative and below 1e9. The
  // scaled value differs from the exact one by far less than 1e-6, so its
  // rounding agrees with printf's exact rounding unless the fraction lies
  // next to one half; those few values go through snprintf.
  if (value >= 0.0 && value < 1e9) {
    double scaled = value * 1e6;
    double whole = std::floor(scaled);
    double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) > 1e-6) {
      unsigned long long r = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
      AppendDigits(out, r / 1000000ULL, 1);
      out.push_back('.');
      AppendSixDigits(out, static_cast<unsigned>(r % 1000000ULL));
      return;
    }
  }
  char buf[512];
  int n = std::snprintf(buf, sizeof buf, "%f", value);
  if (n > 0) out.append(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

}  // namespace qvl
