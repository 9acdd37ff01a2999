// Fast text building for the large result tables (descriptive statistics,
// conversions, the heterozygosity range, distance matrices). Each function
// appends exactly the text the printf format named in its comment would
// produce (the program runs in the "C" locale), so a table can be built line
// by line in memory and written in one call instead of one printf per cell.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace qvl {

// Most characters one "%f" cell can take ("-" + 309 digits of the largest
// double + "." + six decimals), with room to spare.
constexpr int kMaxFixedText = 330;
// "%f" written at p (which must have kMaxFixedText characters of room);
// returns the end of what was written. Six decimals, rounded to nearest
// (ties to even) from the exact binary value, as the C library does.
char* PutFixed(char* p, double value);
// "%f" cells of values that come back again and again (the replica tables
// of the resampling runs): the text of each value is kept in a small
// direct-mapped table and copied from there when the same value (the same
// bits) comes again. Every entry always holds a value with its right text,
// +0.0 and "0.000000" at the start.
class FixedTextCache {
 public:
  FixedTextCache();
  // "%f" of a whole number written at p (which must have kMaxFixedText
  // characters of room); returns the end of what was written. Small ones
  // come from a table of their own.
  char* Put(char* p, int value) {
    if (value < 0 || value >= kSmall) return Put(p, static_cast<double>(value));
    const Entry& entry = small_[static_cast<std::size_t>(value)];
    std::memcpy(p, entry.text, sizeof entry.text);
    return p + entry.length;
  }
  // "%f" of value written at p, the same way.
  char* Put(char* p, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Entry& entry = entries_[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits))];
    if (entry.bits != bits) return Fill(entry, p, value, bits);
    std::memcpy(p, entry.text, sizeof entry.text);
    return p + entry.length;
  }

 private:
  static constexpr int kBits = 14;
  static constexpr int kSmall = 256;
  struct Entry {
    std::uint64_t bits;
    char text[15];
    unsigned char length;
  };
  char* Fill(Entry& entry, char* p, double value, std::uint64_t bits);
  std::vector<Entry> entries_;
  std::vector<Entry> small_;  // 0 ... kSmall - 1
};
// "%f" appended to out.
void AppendFixed(std::string& out, double value);

// Most characters PutInt writes: a minus sign and 20 digits.
constexpr int kMaxIntText = 21;
// "%.<minDigits>d" of v (minDigits at most 20; "%d" with 1) written at p,
// which must have kMaxIntText characters of room; returns the end of what
// was written.
inline char* PutInt(char* p, long v, int minDigits = 1) {
  if (v >= 0 && v < 10 && minDigits <= 1) {
    *p++ = static_cast<char>('0' + v);
    return p;
  }
  std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char digits[20];
  char* const end = digits + sizeof digits;
  char* q = end;
  do {
    *--q = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (end - q < minDigits && q > digits) *--q = '0';
  if (v < 0) *p++ = '-';
  while (q < end) *p++ = *q++;
  return p;
}
// "%d".
inline void AppendInt(std::string& out, long value) {
  char text[kMaxIntText];
  out.append(text, static_cast<std::size_t>(PutInt(text, value) - text));
}
// "%.<digits>d": at least `digits` (at most 20) digits, leading zeros (a
// minus sign in front).
inline void AppendZeroPadded(std::string& out, long value, int digits) {
  char text[kMaxIntText];
  out.append(text, static_cast<std::size_t>(PutInt(text, value, digits) - text));
}
// `cells` undefined cells: "n.d.\t" each.
inline void AppendNotDefined(std::string& out, int cells = 1) {
  for (int i = 0; i < cells; ++i) out += "n.d.\t";
}
// "%f\t", or "n.d.\t" for a negative value (every negative statistic is a sentinel).
inline void AppendStat(std::string& out, long double value) {
  if (value < 0) {
    AppendNotDefined(out);
    return;
  }
  AppendFixed(out, static_cast<double>(value));
  out += '\t';
}
// "\t%f", or "\tn.d." for a value that is not finite (undefined as NaN).
inline void AppendTabValue(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "\tn.d.";
    return;
  }
  out += '\t';
  AppendFixed(out, value);
}
// "%d\t", or "n.d.\t" when the value is below `minimum`.
inline void AppendIntCell(std::string& out, long value, long minimum) {
  if (value < minimum) {
    AppendNotDefined(out);
    return;
  }
  AppendInt(out, value);
  out += '\t';
}
// Gives a freshly opened result file a larger stdio buffer (fewer writes
// for the big tables). Must be called before anything is written to it.
inline void LargeBuffer(std::FILE* file) {
  if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
}
// Writes the buffer to the file (when there is one) and empties it.
inline void Flush(std::string& out, std::FILE* file) {
  if (file != nullptr && !out.empty()) std::fwrite(out.data(), 1, out.size(), file);
  out.clear();
}

}  // namespace qvl
