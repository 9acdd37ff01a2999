// The line window shared by the data-file check, the data-file reader and
// the IM reader; the field parsers; and the reader that fills the data set.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/ausgabe.h"
#include "input/datafile.h"

namespace qvl {

bool LociExceedWindow(long loci, int columnFormat) {
  long long needed = (static_cast<long long>(loci) * 4 + 4) * columnFormat + 211;
  return needed > static_cast<long long>(kReadWindow);
}

int ReadyToRead(const LoadedData& data) {
  if (!data.DataSet || (data.ColumnFormat != 1 && data.ColumnFormat != 2) ||
      (data.HeaderLines != 2 && data.HeaderLines != 3) || data.LociCount < 1)
    return -4;
  if (LociExceedWindow(data.LociCount, data.ColumnFormat)) {
    AUSGABE(60, nullptr);
    return -1;
  }
  return 0;
}

// ---- LineWindow ----

LineWindow::LineWindow(std::FILE* file) : file_(file), buffer_(kReadWindow + 1, '\0') {}

bool LineWindow::Start() {
  std::clearerr(file_);
  std::fseek(file_, 0, SEEK_SET);  // a stream that cannot seek is read from where it is
  std::clearerr(file_);
  filled_ = pos_ = scan_ = lineBegin_ = lineEnd_ = 0;
  nextLineFeed_ = kNoLineFeed;
  atEof_ = readError_ = skipLineFeed_ = hadLineEnd_ = false;
  lineNumber_ = 0;
  Refill();
  return filled_ > 0 && !readError_;
}

bool LineWindow::Refill() {
  if (atEof_) return false;
  // Move the unfinished line to the start of the buffer, then fill the rest.
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, filled_ - pos_);
    filled_ -= pos_;
    scan_ -= pos_;
    pos_ = 0;
  }
  nextLineFeed_ = kNoLineFeed;
  std::size_t wanted = kReadWindow - filled_;
  std::size_t got = std::fread(buffer_.data() + filled_, 1, wanted, file_);
  filled_ += got;
  if (got < wanted) {
    atEof_ = true;
    if (std::ferror(file_)) readError_ = true;
  }
  return got > 0;
}

LineWindow::Status LineWindow::Next() {
  if (readError_) return Status::ReadError;
  if (skipLineFeed_) {
    // A carriage return ended the previous line; a line feed right after it
    // belongs to the same line end.
    if (pos_ >= filled_) Refill();
    if (readError_) return Status::ReadError;
    if (pos_ < filled_ && buffer_[pos_] == '\n') ++pos_;
    skipLineFeed_ = false;
  }
  if (scan_ < pos_) scan_ = pos_;
  for (;;) {
    // The next line feed is looked up once and kept, so that a file with
    // carriage returns only is not searched to the window's end per line.
    const char* data = buffer_.data();
    if (nextLineFeed_ < scan_ || nextLineFeed_ > filled_) {
      const void* lf = std::memchr(data + scan_, '\n', filled_ - scan_);
      nextLineFeed_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : filled_;
    }
    const void* cr = std::memchr(data + scan_, '\r', nextLineFeed_ - scan_);
    std::size_t i = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : nextLineFeed_;
    if (i < filled_) {
      lineBegin_ = pos_;
      lineEnd_ = i;
      hadLineEnd_ = true;
      skipLineFeed_ = data[i] == '\r';
      buffer_[i] = '\0';
      pos_ = scan_ = i + 1;
      ++lineNumber_;
      return Status::Line;
    }
    scan_ = filled_;
    if (atEof_) {
      if (readError_) return Status::ReadError;
      if (pos_ >= filled_) return Status::End;
      lineBegin_ = pos_;
      lineEnd_ = filled_;
      buffer_[filled_] = '\0';
      hadLineEnd_ = false;
      pos_ = scan_ = filled_;
      ++lineNumber_;
      return Status::Line;
    }
    if (pos_ == 0 && filled_ == kReadWindow) {
      // The line fills the whole window without a line end.
      lineBegin_ = 0;
      lineEnd_ = filled_;
      buffer_[filled_] = '\0';
      hadLineEnd_ = false;
      ++lineNumber_;
      return Status::TooLong;
    }
    Refill();
    if (readError_) return Status::ReadError;
  }
}

// ---- field parsing ----

namespace {

// Blanks that the standard string-to-number conversions skip before a
// number (tabs and line ends cannot occur inside a field).
bool IsBlank(char c) { return c == ' ' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* FieldEnd(const char* pos, const char* lineEnd) {
  const void* tab = std::memchr(pos, '\t', static_cast<std::size_t>(lineEnd - pos));
  return tab != nullptr ? static_cast<const char*>(tab) : lineEnd;
}

// The decimal integer at the start of [p, end): blanks, a sign, digits.
// `digits` tells whether there was one; `big` whether its magnitude
// exceeds 2^32 (the value is then not exact).
long long LeadingInteger(const char* p, const char* end, bool& digits, bool& big) {
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;
  digits = false;
  big = false;
  for (; p < end && IsDigit(*p); ++p) {
    digits = true;
    if (value <= (1LL << 32)) value = value * 10 + (*p - '0');
    else big = true;
  }
  if (value > (1LL << 32)) big = true;
  return negative ? -value : value;
}

}  // namespace

void SkipField(const char*& pos, const char* lineEnd) {
  if (pos >= lineEnd) return;
  const char* end = FieldEnd(pos, lineEnd);
  pos = end < lineEnd ? end + 1 : lineEnd;
}

long ParseIntField(const char*& pos, const char* lineEnd, bool& overflow) {
  overflow = false;
  if (pos >= lineEnd) return -1;
  if (IsDigit(*pos)) {
    // The usual field: plain digits up to the tab or the line end.
    const char* q = pos;
    long long value = 0;
    while (q < lineEnd && IsDigit(*q) && q - pos < 10) value = value * 10 + (*q++ - '0');
    if (q == lineEnd || *q == '\t') {
      pos = q < lineEnd ? q + 1 : lineEnd;
      if (value > INT32_MAX) {
        overflow = true;
        return -1;
      }
      return static_cast<long>(value);
    }
  }
  const char* start = pos;
  const char* end = FieldEnd(pos, lineEnd);
  pos = end < lineEnd ? end + 1 : lineEnd;
  if (end == start) return -1;
  bool digits = false;
  bool big = false;
  long long value = LeadingInteger(start, end, digits, big);
  if (big || value < INT32_MIN || value > INT32_MAX) {
    overflow = true;
    return -1;
  }
  if (value == 0 && *start != '0') return -1;
  return static_cast<long>(value);
}

long ParseGroupField(const char*& pos, const char* lineEnd, bool& overflow) {
  overflow = false;
  if (pos >= lineEnd) return 0;
  const char* start = pos;
  const char* end = FieldEnd(pos, lineEnd);
  pos = end < lineEnd ? end + 1 : lineEnd;
  bool digits = false;
  bool big = false;
  long long value = LeadingInteger(start, end, digits, big);
  if (!digits) return 0;
  if (big || value < kMinGroup || value > kMaxGroup) {
    overflow = true;
    return 0;
  }
  return static_cast<long>(value);
}

double ParseRealField(const char*& pos, const char* lineEnd) {
  if (pos >= lineEnd) return -1.0;
  const char* start = pos;
  const char* end = FieldEnd(pos, lineEnd);
  pos = end < lineEnd ? end + 1 : lineEnd;
  if (end == start) return -1.0;
  // Copy the plain decimal number at the field's start (blanks, sign,
  // digits, one decimal point or comma, an exponent), so that the
  // conversion neither runs past the field nor reads hexadecimal, "inf" or
  // "nan" texts.
  std::string number;
  const char* p = start;
  while (p < end && IsBlank(*p)) ++p;
  if (p < end && (*p == '+' || *p == '-')) number += *p++;
  bool mantissa = false;
  while (p < end && IsDigit(*p)) {
    number += *p++;
    mantissa = true;
  }
  if (p < end && (*p == '.' || *p == ',')) {
    number += '.';
    ++p;
    while (p < end && IsDigit(*p)) {
      number += *p++;
      mantissa = true;
    }
  }
  if (!mantissa) return -1.0;
  if (p + 1 < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    std::string exponent = "e";
    if (q < end && (*q == '+' || *q == '-')) exponent += *q++;
    if (q < end && IsDigit(*q)) {
      while (q < end && IsDigit(*q)) exponent += *q++;
      number += exponent;
    }
  }
  errno = 0;
  double value = std::strtod(number.c_str(), nullptr);
  if (errno == ERANGE && (value > 1.0 || value < -1.0)) return -1.0;
  if (value == 0.0 && *start != '0') return -1.0;
  return value;
}

}  // namespace qvl

// ---- allele fields of one data line ----

namespace {

const char* TextLineEnd(const char* text) { return text + std::strcspn(text, "\r\n"); }

}  // namespace

int GetOneCData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int info,
                int population) {
  const char* pos = fields;
  bool overflow = false;
  for (long locus = 1; locus <= loci; ++locus) {
    long allele = qvl::ParseIntField(pos, lineEnd, overflow);
    data->AddTier(static_cast<int>(locus), population, static_cast<int>(allele), info);
  }
  return 0;
}

int GetTwoCData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int info,
                int population) {
  const char* pos = fields;
  bool overflow = false;
  for (long locus = 1; locus <= loci; ++locus) {
    long first = qvl::ParseIntField(pos, lineEnd, overflow);
    long second = qvl::ParseIntField(pos, lineEnd, overflow);
    data->AddTier(static_cast<int>(locus), population, static_cast<int>(first),
                  static_cast<int>(second), info);
  }
  return 0;
}

int GetOneCData(Datensatz* data, long loci, char* fields, int info, int population) {
  return GetOneCData(data, loci, fields, TextLineEnd(fields), info, population);
}

int GetTwoCData(Datensatz* data, long loci, char* fields, int info, int population) {
  return GetTwoCData(data, loci, fields, TextLineEnd(fields), info, population);
}

// ---- the reader ----

namespace {

// Field 1 (population name) of a line.
std::size_t NameLength(const char* line, const char* lineEnd) {
  const void* tab = std::memchr(line, '\t', static_cast<std::size_t>(lineEnd - line));
  return static_cast<std::size_t>((tab ? static_cast<const char*>(tab) : lineEnd) - line);
}

// The information word of a data line from its ploidy mark and group
// number; `pos` is left at its first allele field.
int InfoWord(const char*& pos, const char* lineEnd) {
  qvl::SkipField(pos, lineEnd);  // population name
  bool haploid = pos < lineEnd && *pos == 'h';
  qvl::SkipField(pos, lineEnd);
  bool overflow = false;
  long group = qvl::ParseGroupField(pos, lineEnd, overflow);
  return static_cast<int>(group * 2 + (haploid ? 1 : 0));
}

// The text of a locus-name field without one trailing control character.
std::string NameField(const char*& pos, const char* lineEnd) {
  if (pos >= lineEnd) return std::string();
  const char* start = pos;
  const char* end = start;
  while (end < lineEnd && *end != '\t') ++end;
  pos = end < lineEnd ? end + 1 : lineEnd;
  if (end > start && (static_cast<unsigned char>(end[-1]) < 0x20 || end[-1] == 0x7f)) --end;
  return std::string(start, end);
}

// Repeat lengths (line 1) or repeat rests (line 2) of the loci.
void ReadRepeatLine(Datensatz& data, const char* line, const char* lineEnd, long loci,
                    int columnFormat, bool rest) {
  const char* pos = line;
  for (int i = 0; i < 3; ++i) qvl::SkipField(pos, lineEnd);
  bool overflow = false;
  for (long locus = 1; locus <= loci; ++locus) {
    long value = qvl::ParseIntField(pos, lineEnd, overflow);
    if (rest)
      data.SetLociRepeatRest(static_cast<int>(locus), static_cast<int>(value));
    else
      data.SetLociRepeatMuster(static_cast<int>(locus), static_cast<int>(value));
    for (int c = 1; c < columnFormat; ++c) qvl::SkipField(pos, lineEnd);
  }
}

}  // namespace

int LoadedData::GetDataFile(std::FILE* file) {
  using qvl::LineWindow;
  if (file == nullptr) return -1;
  if (const int ready = qvl::ReadyToRead(*this); ready != 0) return ready;
  LineWindow window(file);
  if (!window.Start()) return -1;
  Datensatz& data = *DataSet;

  // Header: repeat lengths and rests (three header lines), then the names.
  for (int line = 1; line <= HeaderLines; ++line) {
    if (window.Next() != LineWindow::Status::Line) return -1;
    if (line < HeaderLines) {
      if (HeaderLines == 3) ReadRepeatLine(data, window.begin(), window.end(), LociCount, ColumnFormat, line == 2);
      continue;
    }
    const char* pos = window.begin();
    const char* end = window.end();
    for (int i = 0; i < 3; ++i) qvl::SkipField(pos, end);
    for (int locus = 1; locus <= LociCount; ++locus) {
      data.SetLociName(locus, NameField(pos, end).c_str());
      if (ColumnFormat == 2) data.SetLociName2(locus, NameField(pos, end).c_str());
    }
  }

  AUSGABE(11, nullptr);
  std::string current;
  int population = 0;
  LineWindow::Status status;
  while ((status = window.Next()) == LineWindow::Status::Line) {
    if (window.length() == 0) continue;  // an empty line is no individual
    const char* line = window.begin();
    const char* end = window.end();
    std::size_t nameLength = NameLength(line, end);
    if (population == 0 || current.compare(0, std::string::npos, line, nameLength) != 0) {
      current.assign(line, nameLength);
      ++population;
    }
    const char* pos = line;
    int info = InfoWord(pos, end);
    AUSGABE(10, nullptr);
    if (ColumnFormat == 1)
      GetOneCData(&data, LociCount, pos, end, info, population);
    else
      GetTwoCData(&data, LociCount, pos, end, info, population);
  }
  AUSGABE(12, nullptr);
  return status == LineWindow::Status::End ? 0 : -1;
}
