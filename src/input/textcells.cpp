#include "input/textcells.h"

#include <cmath>
#include <cstdint>

namespace qvl {

namespace {

// Values up to this bound are formatted with exact integer arithmetic;
// larger ones (and non-finite ones) go through the C library.
constexpr double kExactLimit = 1e12;

void AppendDigits(std::string& out, std::uint64_t v) {
  char buffer[24];
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out += buffer[--n];
}

}  // namespace

void AppendFixed(std::string& out, double value) {
  if (!std::isfinite(value) || std::fabs(value) >= kExactLimit) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    out += buffer;
    return;
  }
  if (std::signbit(value)) out += '-';
  const double magnitude = std::fabs(value);
  // magnitude = mantissa * 2^exponent with an integer mantissa below 2^53.
  int exponent = 0;
  const double fraction = std::frexp(magnitude, &exponent);
  const std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  exponent -= 53;
  // The exact value times 10^6, rounded to an integer, ties to even.
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
  std::uint64_t micros = 0;
  if (mantissa == 0) {
    micros = 0;
  } else if (exponent >= 0) {
    micros = static_cast<std::uint64_t>(scaled << exponent);
  } else if (-exponent >= 100) {
    micros = 0;  // far below half a millionth
  } else {
    const int shift = -exponent;
    const unsigned __int128 one = 1;
    const unsigned __int128 q = scaled >> shift;
    const unsigned __int128 rest = scaled & ((one << shift) - 1);
    const unsigned __int128 half = one << (shift - 1);
    micros = static_cast<std::uint64_t>(q);
    if (rest > half || (rest == half && (micros & 1) != 0)) ++micros;
  }
  AppendDigits(out, micros / 1000000);
  out += '.';
  const std::uint64_t decimals = micros % 1000000;
  char digits[7];
  std::uint64_t d = decimals;
  for (int i = 5; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + d % 10);
    d /= 10;
  }
  out.append(digits, 6);
}

void AppendInt(std::string& out, long value) { AppendZeroPadded(out, value, 1); }

void AppendZeroPadded(std::string& out, long value, int digits) {
  if (value < 0) out += '-';
  // The magnitude as unsigned, also for the most negative long.
  const std::uint64_t magnitude =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  std::string digitsText;
  AppendDigits(digitsText, magnitude);
  if (static_cast<int>(digitsText.size()) < digits) out.append(static_cast<std::size_t>(digits) - digitsText.size(), '0');
  out += digitsText;
}

}  // namespace qvl
