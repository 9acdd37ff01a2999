// The line window shared by the data-file check, the data-file reader and
// the IM reader; the field parsers; and the reader that fills the data set.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/datafile.h"
#include "output/ausgabe.h"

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

void RejectDataFile(const std::string& fileName, long line, const char* format, ...) {
  char reason[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason, sizeof reason, format, args);
  va_end(args);
  const std::string shown = ConsoleText(fileName);
  if (line > 0)
    std::printf("\nError in data file \"%s\": line %ld: %s\n", shown.c_str(), line, reason);
  else
    std::printf("\nError in data file \"%s\": %s\n", shown.c_str(), reason);
  std::fflush(stdout);
}

const char* WideTextEncoding(const char* head, std::size_t length) {
  const auto* b = reinterpret_cast<const unsigned char*>(head);
  static const char* const kUtf16Le = "UTF-16 (little-endian)";
  static const char* const kUtf16Be = "UTF-16 (big-endian)";
  static const char* const kUtf32Le = "UTF-32 (little-endian)";
  static const char* const kUtf32Be = "UTF-32 (big-endian)";
  // Byte-order marks; the UTF-32 little-endian mark begins like UTF-16's.
  if (length >= 4 && b[0] == 0xff && b[1] == 0xfe && b[2] == 0 && b[3] == 0) return kUtf32Le;
  if (length >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xfe && b[3] == 0xff) return kUtf32Be;
  if (length >= 2 && b[0] == 0xff && b[1] == 0xfe) return kUtf16Le;
  if (length >= 2 && b[0] == 0xfe && b[1] == 0xff) return kUtf16Be;
  // Without a mark: in text of ASCII characters, nearly every code unit has
  // zero bytes in the same places, and the character's own byte is not zero.
  const std::size_t n = std::min<std::size_t>(length, 4096) / 4 * 4;
  if (n < 8) return nullptr;
  std::size_t zeros[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] == 0) ++zeros[i % 4];
  const std::size_t units4 = n / 4;
  const std::size_t units2 = n / 2;
  auto nearlyAll = [](std::size_t z, std::size_t units) { return z * 10 >= units * 9; };
  auto few = [](std::size_t z, std::size_t units) { return z * 2 < units; };
  if (nearlyAll(zeros[1], units4) && nearlyAll(zeros[2], units4) && nearlyAll(zeros[3], units4) &&
      few(zeros[0], units4))
    return kUtf32Le;
  if (nearlyAll(zeros[0], units4) && nearlyAll(zeros[1], units4) && nearlyAll(zeros[2], units4) &&
      few(zeros[3], units4))
    return kUtf32Be;
  const std::size_t odd = zeros[1] + zeros[3];
  const std::size_t even = zeros[0] + zeros[2];
  if (nearlyAll(odd, units2) && few(even, units2)) return kUtf16Le;
  if (nearlyAll(even, units2) && few(odd, units2)) return kUtf16Be;
  return nullptr;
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
  byteOrderMark_ = filled_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0;
  if (byteOrderMark_) pos_ = scan_ = 3;
  return filled_ > 0 && !readError_;
}

std::string PopulationNameText(const char* field, std::size_t length) {
  std::string name;
  name.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    if (field[i] == '\0')
      name += "\\x00";
    else
      name.push_back(field[i]);
  }
  return name;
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
    if (value <= (1LL << 32))
      value = value * 10 + (*p - '0');
    else
      big = true;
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

int GetOneCData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int info, int population) {
  const char* pos = fields;
  bool overflow = false;
  for (long locus = 1; locus <= loci; ++locus) {
    long allele = qvl::ParseIntField(pos, lineEnd, overflow);
    data->AddTier(static_cast<int>(locus), population, static_cast<int>(allele), info);
  }
  return 0;
}

int GetTwoCData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int info, int population) {
  const char* pos = fields;
  bool overflow = false;
  for (long locus = 1; locus <= loci; ++locus) {
    long first = qvl::ParseIntField(pos, lineEnd, overflow);
    long second = qvl::ParseIntField(pos, lineEnd, overflow);
    data->AddTier(static_cast<int>(locus), population, static_cast<int>(first), static_cast<int>(second), info);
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
void ReadRepeatLine(Datensatz& data, const char* line, const char* lineEnd, long loci, int columnFormat, bool rest) {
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

// Reports that the file no longer holds what the check counted.
void ReportChanged(const std::string& fileName, long line, const std::string& what) {
  qvl::RejectDataFile(fileName, line, "the file changed after it was checked: %s; nothing is read, load it again",
                      what.c_str());
}

// Individuals the check counted in population p (from its slot capacity).
long CountedIndividuals(const Datensatz& data, int p, int columnFormat) {
  return (data.Locus(1).popData[static_cast<std::size_t>(p - 1)].capacity() - 2) / columnFormat;
}

// A name in quotes, as shown on the console.
std::string Quoted(const std::string& name) { return "\"" + ConsoleText(name) + "\""; }

}  // namespace

int LoadedData::GetDataFile(std::FILE* file) {
  using qvl::LineWindow;
  if (file == nullptr) return -1;
  if (const int ready = qvl::ReadyToRead(*this); ready != 0) return ready;
  LineWindow window(file);
  if (!window.Start()) {
    ReportChanged(DataFileName, 0, "nothing can be read any more");
    return -1;
  }
  Datensatz& data = *DataSet;

  // Header: repeat lengths and rests (three header lines), then the names.
  for (int line = 1; line <= HeaderLines; ++line) {
    if (window.Next() != LineWindow::Status::Line) {
      ReportChanged(DataFileName, 0, "it ends within its header");
      return -1;
    }
    if (line == 1) {
      // The format digit and the number of loci are confirmed.
      long fields = 1;
      for (const char* p = window.begin(); p < window.end(); ++p)
        if (*p == '\t') ++fields;
      if (window.length() == 0 || window.begin()[0] != '0' + ColumnFormat || (fields - 3) / ColumnFormat != LociCount) {
        ReportChanged(DataFileName, 1,
                      "line 1 no longer gives " + std::to_string(LociCount) + " loci of " +
                          std::to_string(ColumnFormat) + " columns");
        return -1;
      }
    }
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
  long individuals = 0;  // read so far in the current population
  // The population just finished must hold as many individuals as counted.
  auto finished = [&]() {
    const long counted = CountedIndividuals(data, population, ColumnFormat);
    if (individuals == counted) return true;
    ReportChanged(DataFileName, window.lineNumber(),
                  "population " + Quoted(current) + " now has " + std::to_string(individuals) + " individuals, " +
                      std::to_string(counted) + " were counted");
    return false;
  };
  LineWindow::Status status;
  while ((status = window.Next()) == LineWindow::Status::Line) {
    if (window.length() == 0) continue;  // an empty line is no individual
    const char* line = window.begin();
    const char* end = window.end();
    std::size_t nameLength = NameLength(line, end);
    if (population == 0 || current.compare(0, std::string::npos, line, nameLength) != 0) {
      if (population > 0 && !finished()) return -1;
      current.assign(line, nameLength);
      ++population;
      individuals = 0;
      if (population > PopulationCount) {
        ReportChanged(DataFileName, window.lineNumber(),
                      "it now holds more than the " + std::to_string(PopulationCount) + " populations counted");
        return -1;
      }
      // Names are stored as the check handed them on.
      const std::string stored = qvl::PopulationNameText(line, nameLength);
      if (data.GetPopName(population) != stored) {
        ReportChanged(DataFileName, window.lineNumber(),
                      "population " + std::to_string(population) + " is now " + Quoted(stored) + ", it was " +
                          Quoted(data.GetPopName(population)));
        return -1;
      }
    }
    if (++individuals > CountedIndividuals(data, population, ColumnFormat)) {
      ReportChanged(DataFileName, window.lineNumber(),
                    "population " + Quoted(current) + " now has more than the " + std::to_string(individuals - 1) +
                        " individuals counted");
      return -1;
    }
    const char* pos = line;
    int info = InfoWord(pos, end);
    ProgressMark(QuietMarks, 10, nullptr);
    if (ColumnFormat == 1)
      GetOneCData(&data, LociCount, pos, end, info, population);
    else
      GetTwoCData(&data, LociCount, pos, end, info, population);
  }
  if (status == LineWindow::Status::TooLong) {
    ReportChanged(DataFileName, window.lineNumber(),
                  "the line is now " + std::to_string(qvl::kReadWindow) + " bytes or longer");
    return -1;
  }
  if (status == LineWindow::Status::ReadError) {
    qvl::RejectDataFile(DataFileName, 0, "the file cannot be read");
    return -1;
  }
  if (population < PopulationCount) {
    if (population > 0 && !finished()) return -1;
    ReportChanged(DataFileName, window.lineNumber(),
                  "it now ends after " + std::to_string(population) + " of the " + std::to_string(PopulationCount) +
                      " populations counted");
    return -1;
  }
  if (!finished()) return -1;
  AUSGABE(12, nullptr);
  return 0;
}
