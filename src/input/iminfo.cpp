// The IM locus information file: per locus an inheritance scalar and a
// mutation rate, in the layout of the genotype file it belongs to.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "input/datafile.h"
#include "output/ausgabe.h"

int GetIMData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int kind, int columnFormat) {
  const char* pos = fields;
  for (long locus = 1; locus <= loci; ++locus) {
    double value = qvl::ParseRealField(pos, lineEnd);
    for (int c = 1; c < columnFormat; ++c) qvl::SkipField(pos, lineEnd);
    int i = static_cast<int>(locus);
    if (kind != 0)
      data->AccessInheritanceScalar(i) = value;
    else
      data->AccessMutationRate(i) = value;
  }
  return 0;
}

int GetIMData(Datensatz* data, long loci, char* fields, int kind, int columnFormat) {
  return GetIMData(data, loci, fields, fields + std::strcspn(fields, "\r\n"), kind, columnFormat);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when a locus value field [start, stop) is one the reader takes: empty
// or "?" (not given), or one decimal number (a comma or a point as decimal
// separator, an exponent allowed) within the range of a double, with
// nothing but blanks around it. Texts such as "nan", "inf", "NA", "0x1p3"
// or "1.5abc" are not.
bool PlainValueField(const char* start, const char* stop) {
  while (start < stop && *start == ' ') ++start;
  while (stop > start && stop[-1] == ' ') --stop;
  if (start == stop || (stop - start == 1 && *start == '?')) return true;
  std::string number;
  const char* p = start;
  if (*p == '+' || *p == '-') number += *p++;
  bool digits = false;
  for (; p < stop && IsDigit(*p); ++p, digits = true) number += *p;
  if (p < stop && (*p == '.' || *p == ',')) {
    number += '.';
    for (++p; p < stop && IsDigit(*p); ++p, digits = true) number += *p;
  }
  if (!digits) return false;
  if (p < stop && (*p == 'e' || *p == 'E')) {
    number += *p++;
    if (p < stop && (*p == '+' || *p == '-')) number += *p++;
    if (p == stop || !IsDigit(*p)) return false;
    for (; p < stop && IsDigit(*p); ++p) number += *p;
  }
  if (p != stop) return false;
  errno = 0;
  const double value = std::strtod(number.c_str(), nullptr);
  return std::isfinite(value) && !(errno == ERANGE && std::fabs(value) > 1.0);
}

// The first locus value field of a data line (from its first locus field)
// that PlainValueField refuses: its 1-based field number, its text in
// `text`; 0 when every value is plain.
int FirstBadValue(const char* fields, const char* lineEnd, long loci, int columnFormat, std::string& text) {
  const char* pos = fields;
  int field = 4;
  for (long locus = 1; locus <= loci && pos < lineEnd; ++locus, field += columnFormat) {
    const char* start = pos;
    const void* tab = std::memchr(start, '\t', static_cast<std::size_t>(lineEnd - start));
    const char* stop = tab ? static_cast<const char*>(tab) : lineEnd;
    if (!PlainValueField(start, stop)) {
      text.assign(start, std::min<std::size_t>(static_cast<std::size_t>(stop - start), 24));
      if (stop - start > 24) text += "...";
      return field;
    }
    for (int c = 0; c < columnFormat; ++c) qvl::SkipField(pos, lineEnd);
  }
  return 0;
}

// Prints "Error in IM locus information file: [line N: ]reason".
void RejectIMFile(long line, const std::string& reason) {
  if (line > 0)
    std::printf("\nError in IM locus information file: line %ld: %s\n", line, reason.c_str());
  else
    std::printf("\nError in IM locus information file: %s\n", reason.c_str());
  std::fflush(stdout);
}

}  // namespace

int LoadedData::ReadIMInfo(std::FILE* file) {
  using qvl::LineWindow;
  if (file == nullptr) return -1;
  if (const int ready = qvl::ReadyToRead(*this); ready != 0) return ready;
  LineWindow window(file);
  if (!window.Start()) {
    RejectIMFile(0, window.readError() ? "the file cannot be read" : "the file is empty");
    return -1;
  }
  if (const char* encoding = qvl::WideTextEncoding(window.head(), window.headLength())) {
    RejectIMFile(0, std::string("the file is ") + encoding +
                        " text, not plain text: save it as plain text (ASCII or UTF-8) and give it again");
    return -1;
  }
  // A file that fails is not used: the loci keep the values they had.
  std::vector<std::pair<double, double>> before;
  for (int l = 1; l <= LociCount; ++l)
    before.emplace_back(DataSet->AccessInheritanceScalar(l), DataSet->AccessMutationRate(l));
  auto fail = [&](long line, const std::string& reason) {
    RejectIMFile(line, reason);
    for (int l = 1; l <= LociCount; ++l) {
      DataSet->AccessInheritanceScalar(l) = before[static_cast<std::size_t>(l - 1)].first;
      DataSet->AccessMutationRate(l) = before[static_cast<std::size_t>(l - 1)].second;
    }
    return -1;
  };
  LineWindow::Status status = LineWindow::Status::Line;
  // The header lines, the name line last, are not interpreted.
  for (int line = 0; line < HeaderLines && status == LineWindow::Status::Line; ++line) status = window.Next();
  while (status == LineWindow::Status::Line && (status = window.Next()) == LineWindow::Status::Line) {
    if (window.length() == 0) continue;  // an empty line sets nothing
    const char* pos = window.begin();
    const char* end = window.end();
    int kind = *pos == 'm' ? 0 : 1;
    for (int i = 0; i < 3; ++i) qvl::SkipField(pos, end);
    std::string text;
    if (const int field = FirstBadValue(pos, end, LociCount, ColumnFormat, text); field != 0)
      return fail(window.lineNumber(), "field " + std::to_string(field) + ": the value \"" + ConsoleText(text) +
                                           "\" is not a decimal number (leave the field empty or write \"?\" "
                                           "when the value is not known)");
    GetIMData(DataSet.get(), LociCount, pos, end, kind, ColumnFormat);
  }
  if (status == LineWindow::Status::TooLong)
    return fail(window.lineNumber(), "the line is " + std::to_string(qvl::kReadWindow) + " bytes or longer");
  if (status == LineWindow::Status::ReadError) return fail(0, "the file cannot be read");
  return 0;
}
