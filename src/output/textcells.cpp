#include "output/textcells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qvl {

namespace {

// Values up to this bound are formatted with exact integer arithmetic;
// larger ones (and non-finite ones) go through the C library.
constexpr double kExactLimit = 1e12;

// "00" "01" ... "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v (below 10^12) in decimal at p; returns the end.
inline char* PutDecimal(char* p, std::uint64_t v) {
  int digits = 1;
  for (std::uint64_t bound = 10; digits < 12 && v >= bound; bound *= 10) ++digits;
  char* q = p + digits;
  char* const end = q;
  while (v >= 100) {
    const std::uint32_t pair = static_cast<std::uint32_t>(v % 100);
    v /= 100;
    q -= 2;
    std::memcpy(q, kDigitPairs + 2 * pair, 2);
  }
  if (v >= 10) {
    q -= 2;
    std::memcpy(q, kDigitPairs + 2 * v, 2);
  } else {
    *--q = static_cast<char>('0' + v);
  }
  return end;
}

// The exact value times 10^6 rounded to an integer (ties to even), for a
// magnitude below 2^32, from the double product when that is provably
// right; returns false near a tie, where the product cannot decide.
//   scaled = fl(a * 10^6) < 2^52 differs from the exact product by at most
//   half an ulp, at most scaled * 2^-53. Its integer part w is exact and so
//   is f = scaled - w. When |f - 1/2| exceeds twice that error, the exact
//   product lies on the same side of w + 1/2 as scaled (also when it falls
//   just below w or just above w + 1), so it rounds to w + (f > 1/2).
//   The test uses the bound scaled * 2^-52; f - 1/2 is exact for f >= 1/4,
//   and for f < 1/4 it is far above any bound that granularity allows.
inline bool FastMicros(double a, std::uint64_t& micros) {
  const double scaled = a * 1e6;
  // Below 2^52 the signed conversion (one instruction) truncates exactly.
  const std::uint64_t whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
  const double f = scaled - static_cast<double>(static_cast<std::int64_t>(whole));
  if (!(std::fabs(f - 0.5) > scaled * 0x1p-52)) return false;
  micros = whole + (f > 0.5 ? 1 : 0);
  return true;
}

// The exact value times 10^6 rounded to an integer, ties to even, for a
// finite magnitude below 10^12 (the result stays below 10^18), with
// integer arithmetic on the binary mantissa and exponent.
std::uint64_t ExactMicros(std::uint64_t bits) {
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormal numbers and zero
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  std::uint64_t micros = 0;
  if (exponent >= 0) {
    micros = (mantissa << exponent) * 1000000u;
  } else if (exponent > -100) {
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
    const int shift = -exponent;
    const unsigned __int128 one = 1;
    const unsigned __int128 rest = scaled & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    micros = static_cast<std::uint64_t>(scaled >> shift);
    if (rest > half || (rest == half && (micros & 1) != 0)) ++micros;
  }  // else: far below half a millionth, 0
  return micros;
}

}  // namespace

char* PutFixed(char* p, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const double magnitude = std::fabs(value);
  std::uint64_t micros = 0;
  if (!(magnitude < 4294967296.0 && FastMicros(magnitude, micros))) {
    if (!std::isfinite(value) || magnitude >= kExactLimit) {
      const int n = std::snprintf(p, kMaxFixedText, "%f", value);
      return p + (n > 0 ? std::min(n, kMaxFixedText - 1) : 0);
    }
    micros = ExactMicros(bits);
  }
  if (negative) *p++ = '-';
  const std::uint64_t whole = micros / 1000000;
  const std::uint32_t decimals = static_cast<std::uint32_t>(micros - whole * 1000000);
  p = PutDecimal(p, whole);
  *p = '.';
  std::memcpy(p + 1, kDigitPairs + 2 * (decimals / 10000), 2);
  std::memcpy(p + 3, kDigitPairs + 2 * (decimals / 100 % 100), 2);
  std::memcpy(p + 5, kDigitPairs + 2 * (decimals % 100), 2);
  return p + 7;
}

FixedTextCache::FixedTextCache() {
  char buffer[kMaxFixedText];
  const std::size_t length = static_cast<std::size_t>(PutFixed(buffer, 0.0) - buffer);
  Entry zero{};
  std::memcpy(zero.text, buffer, length);
  zero.length = static_cast<unsigned char>(length);
  entries_.assign(std::size_t{1} << kBits, zero);
  small_.resize(kSmall);
  for (int v = 0; v < kSmall; ++v) {
    const std::size_t n = static_cast<std::size_t>(PutFixed(buffer, v) - buffer);
    Entry& entry = small_[static_cast<std::size_t>(v)];
    entry.bits = 0;
    std::memcpy(entry.text, buffer, n);
    entry.length = static_cast<unsigned char>(n);
  }
}

char* FixedTextCache::Fill(Entry& entry, char* p, double value, std::uint64_t bits) {
  char* const end = PutFixed(p, value);
  const std::size_t length = static_cast<std::size_t>(end - p);
  // Longer texts are rare and simply not kept.
  if (length <= sizeof entry.text) {
    entry.bits = bits;
    std::memcpy(entry.text, p, length);
    entry.length = static_cast<unsigned char>(length);
  }
  return end;
}

void AppendFixed(std::string& out, double value) {
  char buffer[kMaxFixedText];
  out.append(buffer, static_cast<std::size_t>(PutFixed(buffer, value) - buffer));
}

}  // namespace qvl
