#include "input/textcells.h"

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

// Writes the decimal digits of v backwards, ending just before `end`;
// returns the first digit's position.
char* DigitsBackwards(char* end, std::uint64_t v) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}

}  // namespace

void AppendFixed(std::string& out, double value) {
  if (!std::isfinite(value) || std::fabs(value) >= kExactLimit) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    out += buffer;
    return;
  }
  // value = +-mantissa * 2^exponent with an integer mantissa below 2^53.
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  int exponent = -1074;  // subnormal numbers and zero
  if (biased != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  // The exact value times 10^6, rounded to an integer, ties to even.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
  std::uint64_t micros = 0;
  if (exponent >= 0) {
    micros = static_cast<std::uint64_t>(scaled << exponent);
  } else if (exponent > -100) {
    const int shift = -exponent;
    const unsigned __int128 one = 1;
    const unsigned __int128 rest = scaled & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    micros = static_cast<std::uint64_t>(scaled >> shift);
    if (rest > half || (rest == half && (micros & 1) != 0)) ++micros;
  }  // else: far below half a millionth, 0
  char buffer[40];
  char* const end = buffer + sizeof buffer;
  std::uint32_t decimals = static_cast<std::uint32_t>(micros % 1000000);
  char* p = end;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t pair = decimals % 100;
    decimals /= 100;
    p -= 2;
    p[0] = kDigitPairs[2 * pair];
    p[1] = kDigitPairs[2 * pair + 1];
  }
  *--p = '.';
  p = DigitsBackwards(p, micros / 1000000);
  if (negative) *--p = '-';
  out.append(p, static_cast<std::size_t>(end - p));
}

void AppendInt(std::string& out, long value) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  char* p = DigitsBackwards(end, magnitude);
  if (negative) *--p = '-';
  out.append(p, static_cast<std::size_t>(end - p));
}

void AppendZeroPadded(std::string& out, long value, int digits) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  char* p = DigitsBackwards(end, magnitude);
  if (negative) out += '-';
  const std::ptrdiff_t written = end - p;
  if (written < digits) out.append(static_cast<std::size_t>(digits - written), '0');
  out.append(p, static_cast<std::size_t>(written));
}

}  // namespace qvl
