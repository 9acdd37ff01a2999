// The check that runs first on every load: validates the genotype data
// file, counts loci, populations and individuals, and builds the empty data
// set. Every rejected file gets a non-zero result and one message naming
// the file, the line and the reason; the load then ends.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "input/datafile.h"
#include "input/datawarnings.h"
#include "output/ausgabe.h"

namespace {

using qvl::LineWindow;
using qvl::RejectDataFile;

// The number text at the start of a field (blanks, sign, digits) for a
// message: at most 24 characters, "..." when cut.
std::string NumberText(const char* field, const char* lineEnd) {
  const char* p = field;
  while (p < lineEnd && *p == ' ') ++p;
  const char* start = p;
  if (p < lineEnd && (*p == '+' || *p == '-')) ++p;
  while (p < lineEnd && *p >= '0' && *p <= '9') ++p;
  std::size_t length = static_cast<std::size_t>(p - start);
  if (length > 24) return std::string(start, 24) + "...";
  return std::string(start, length);
}

// A fault found in one line: the 1-based field and what is wrong there.
struct LineFault {
  int field = 0;  // 0: no fault
  std::string reason;
};

// Repeat lengths or rests: the first locus field of every locus must fit 32 bits.
LineFault CheckRepeatLine(const char* line, const char* end, long loci, int columnFormat, const char* what) {
  LineFault fault;
  const char* pos = line;
  for (int i = 0; i < 3; ++i) qvl::SkipField(pos, end);
  int field = 4;
  for (long locus = 1; locus <= loci; ++locus, field += columnFormat) {
    const char* start = pos;
    bool overflow = false;
    qvl::ParseIntField(pos, end, overflow);
    if (overflow) {
      fault.field = field;
      fault.reason = std::string(what) + " \"" + NumberText(start, end) + "\" of locus " + std::to_string(locus) +
                     " does not fit in 32 bits";
      return fault;
    }
    for (int c = 1; c < columnFormat; ++c) qvl::SkipField(pos, end);
  }
  return fault;
}

// Locus names of the name line: none may be longer than kMaxNameLength
// (after removing one trailing control character).
LineFault CheckNameLine(const char* line, const char* end, long loci, int columnFormat) {
  LineFault fault;
  const char* pos = line;
  for (int i = 0; i < 3; ++i) qvl::SkipField(pos, end);
  int field = 4;
  for (long n = 0; n < loci * columnFormat && pos < end; ++n, ++field) {
    const char* start = pos;
    const void* tab = std::memchr(start, '\t', static_cast<std::size_t>(end - start));
    const char* stop = tab ? static_cast<const char*>(tab) : end;
    pos = stop < end ? stop + 1 : end;
    std::size_t length = static_cast<std::size_t>(stop - start);
    if (length > 0 && (static_cast<unsigned char>(stop[-1]) < 0x20 || stop[-1] == 0x7f)) --length;
    if (length > qvl::kMaxNameLength) {
      fault.field = field;
      fault.reason = "locus name of " + std::to_string(length) + " characters (at most " +
                     std::to_string(qvl::kMaxNameLength) + " allowed)";
      return fault;
    }
  }
  return fault;
}

// Group number and allele sizes of one data line must fit their 32-bit fields.
LineFault CheckDataLine(const char* line, const char* end, long loci, int columnFormat) {
  LineFault fault;
  const char* pos = line;
  qvl::SkipField(pos, end);
  qvl::SkipField(pos, end);
  const char* start = pos;
  bool overflow = false;
  qvl::ParseGroupField(pos, end, overflow);
  if (overflow) {
    fault.field = 3;
    fault.reason = "group number \"" + NumberText(start, end) + "\" does not fit in 30 bits (" +
                   std::to_string(qvl::kMinGroup) + " to " + std::to_string(qvl::kMaxGroup) + ")";
    return fault;
  }
  long fields = loci * columnFormat;
  for (long n = 0; n < fields && pos < end; ++n) {
    start = pos;
    qvl::ParseIntField(pos, end, overflow);
    if (overflow) {
      fault.field = static_cast<int>(4 + n);
      fault.reason = "allele size \"" + NumberText(start, end) + "\" of locus " + std::to_string(n / columnFormat + 1) +
                     " does not fit in 32 bits";
      return fault;
    }
  }
  return fault;
}

// True when a header line reads like an individual: a population name,
// ploidy mark or group number in its three leading fields (a name line
// has none), and only numbers (allele sizes) where the locus names
// stand, at least one of them.
bool LooksLikeIndividual(const char* line, const char* end, long loci, int columnFormat) {
  const char* pos = line;
  bool leading = false;
  for (int i = 0; i < 3; ++i) {
    if (pos < end && *pos != '\t') leading = true;
    qvl::SkipField(pos, end);
  }
  if (!leading) return false;
  bool number = false;
  for (long n = 0; n < loci * columnFormat && pos < end; ++n) {
    const char* start = pos;
    const void* tab = std::memchr(start, '\t', static_cast<std::size_t>(end - start));
    const char* stop = tab ? static_cast<const char*>(tab) : end;
    pos = stop < end ? stop + 1 : end;
    const char* p = start;
    if (p < stop && (*p == '-' || *p == '+')) ++p;
    if (p == stop) {
      if (p == start) continue;  // an empty field
      return false;
    }
    for (; p < stop; ++p)
      if (*p < '0' || *p > '9') return false;
    number = true;
  }
  return number;
}

// True when a line has a population name and a ploidy mark (its first two
// fields are not empty).
bool HasNameAndMark(const char* line, const char* end) {
  if (line >= end || *line == '\t') return false;
  const void* tab = std::memchr(line, '\t', static_cast<std::size_t>(end - line));
  if (tab == nullptr) return false;
  const char* mark = static_cast<const char*>(tab) + 1;
  return mark < end && *mark != '\t';
}

// One run of consecutive data lines with the same population name.
struct PopulationRun {
  std::string name;
  long individuals = 0;
  long firstLine = 0;
  long lastLine = 0;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "a", "a and b", "a, b and c": the texts of `runs` as `text` gives them.
template <typename Text>
std::string ListOf(const std::vector<const PopulationRun*>& runs, Text text) {
  std::string list;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) list += i + 1 == runs.size() ? " and " : ", ";
    list += text(*runs[i]);
  }
  return list;
}

// Population names that differ only in leading or trailing blanks or in
// case print alike in the result tables: one warning per set of such
// names, naming each of them with the line where it first stands.
void WarnNamesAlike(const std::vector<PopulationRun>& runs, qvl::DataWarnings& warnings) {
  std::map<std::string, std::vector<const PopulationRun*>> alike;
  for (const PopulationRun& run : runs) {
    const std::string& name = run.name;
    std::size_t first = name.find_first_not_of(' ');
    std::size_t last = name.find_last_not_of(' ');
    std::string key = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    for (char& c : key)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::vector<const PopulationRun*>& names = alike[key];
    if (std::none_of(names.begin(), names.end(), [&](const PopulationRun* r) { return r->name == name; }))
      names.push_back(&run);
  }
  for (const auto& entry : alike) {
    const std::vector<const PopulationRun*>& names = entry.second;
    if (names.size() < 2) continue;
    const std::string list = ListOf(names, [](const PopulationRun& run) {
      return Quoted(run.name) + " (line " + std::to_string(run.firstLine) + ")";
    });
    warnings.Add(names[1]->firstLine,
                 "the population names " + list +
                     " differ only in leading or trailing blanks or in case; they are different populations, "
                     "but their rows look alike in the result tables");
  }
}

// A population name that stands in more than one run of lines: each run
// is a population of its own.
void WarnSplitPopulations(const std::vector<PopulationRun>& runs, qvl::DataWarnings& warnings) {
  std::map<std::string, std::vector<const PopulationRun*>> byName;
  for (const PopulationRun& run : runs) byName[run.name].push_back(&run);
  for (const auto& entry : byName) {
    const std::vector<const PopulationRun*>& parts = entry.second;
    if (parts.size() < 2) continue;
    const std::string ranges = ListOf(parts, [](const PopulationRun& run) {
      return std::to_string(run.firstLine) +
             (run.lastLine != run.firstLine ? "-" + std::to_string(run.lastLine) : std::string());
    });
    warnings.Add(parts[1]->firstLine, "population " + Quoted(entry.first) + " is split into " +
                                          std::to_string(parts.size()) + " runs of lines (lines " + ranges +
                                          "); each run is read as a population of its own");
  }
}

// Allele texts that are not numbers: where each stands.
struct AlleleText {
  long count = 0;
  bool hasDigit = false;
  std::vector<std::pair<long, long>> places;  // line, locus
};

// Blanks in a field, a line too short for its loci, and allele texts that
// are not numbers (collected in `texts` for WarnAlleleTexts).
void InspectDataLine(const char* line, const char* end, long lineNumber, long loci, int columnFormat,
                     qvl::DataWarnings& warnings, std::map<std::string, AlleleText>& texts) {
  const long needed = 3 + loci * columnFormat;
  long field = 0;
  long blankField = 0;
  long blanks = 0;
  std::string blankText;
  for (const char* pos = line; field < needed && pos <= end; ++field) {
    const void* tab = std::memchr(pos, '\t', static_cast<std::size_t>(end - pos));
    const char* stop = tab ? static_cast<const char*>(tab) : end;
    const std::string text(pos, stop);
    if (text.find(' ') != std::string::npos && ++blanks == 1) {
      blankField = field + 1;
      blankText = text;
    }
    if (field >= 3) {
      const std::size_t a = text.find_first_not_of(' ');
      const std::size_t b = text.find_last_not_of(' ');
      const std::string trimmed = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
      std::size_t d = trimmed[0] == '-' || trimmed[0] == '+' ? 1 : 0;
      const bool number = d < trimmed.size() && trimmed.find_first_not_of("0123456789", d) == std::string::npos;
      if (!trimmed.empty() && !number) {
        AlleleText& entry = texts[trimmed];
        ++entry.count;
        entry.hasDigit = trimmed.find_first_of("0123456789") != std::string::npos;
        entry.places.emplace_back(lineNumber, (field - 3) / columnFormat + 1);
      }
    }
    if (tab == nullptr) {
      ++field;
      break;
    }
    pos = stop + 1;
  }
  if (blanks > 0) {
    std::string what = blankField == 1 ? "the population name " : "field " + std::to_string(blankField) + " ";
    warnings.Add(lineNumber, what + Quoted(blankText) + " holds a blank (fields are separated by tabs)" +
                                 (blanks > 1 ? ", and " + std::to_string(blanks - 1) + " more field" +
                                                   (blanks > 2 ? "s" : "") + " of the line too"
                                             : ""));
  }
  if (field < needed) {
    warnings.Add(lineNumber, "the line has " + std::to_string(field) + (field == 1 ? " field" : " fields") + ", but " +
                                 std::to_string(loci) + " loci need " + std::to_string(needed) +
                                 "; the alleles of the missing fields are read as missing");
  }
}

// The file's missing marker is the allele text without digits that stands
// most often (such as "?"); every other text that is no number is warned
// about wherever it stands, with what the reader makes of it.
void WarnAlleleTexts(const std::map<std::string, AlleleText>& texts, qvl::DataWarnings& warnings) {
  const std::string* marker = nullptr;
  long most = 0;
  for (const auto& [text, entry] : texts) {
    if (!entry.hasDigit && entry.count > most) {
      marker = &text;
      most = entry.count;
    }
  }
  for (const auto& [text, entry] : texts) {
    if (&text == marker) continue;
    const char* pos = text.c_str();
    bool overflow = false;
    const long value = qvl::ParseIntField(pos, text.c_str() + text.size(), overflow);
    const std::string reading = value == -1 ? "read as missing" : "read as " + std::to_string(value);
    const std::string notMarker = marker ? " and not the missing marker " + Quoted(*marker) : "";
    for (const auto& [line, locus] : entry.places)
      warnings.Add(line, "locus " + std::to_string(locus) + ": the allele " + Quoted(text) + " is no number" +
                             notMarker + "; " + reading);
  }
}

// Fetches the next line; reports a line that is too long or a read error.
// Returns 0 with a line, 0 with `end` set at the end of the file, or the
// rejection result.
int NextLine(LineWindow& window, const std::string& fileName, bool& end) {
  end = false;
  switch (window.Next()) {
    case LineWindow::Status::Line: return 0;
    case LineWindow::Status::End: end = true; return 0;
    case LineWindow::Status::TooLong:
      RejectDataFile(fileName, window.lineNumber(), "the line is %zu bytes or longer (lines must be shorter)",
                     qvl::kReadWindow);
      return qvl::kCheckLineTooLong;
    case LineWindow::Status::ReadError: break;
  }
  RejectDataFile(fileName, 0, "the file cannot be read");
  return qvl::kCheckReadError;
}

}  // namespace

int LoadedData::CheckDataFile(std::FILE* file) {
  if (file == nullptr) return qvl::kCheckNoFile;
  if (DataSet) AUSGABE(17, nullptr);
  DataSet = std::make_unique<Datensatz>();
  const std::string& name = DataFileName;

  LineWindow window(file);
  const bool converted = !SourceLines.empty();
  if (converted) window.NumberLinesAs(&SourceLines);
  if (!window.Start()) {
    if (window.readError()) {
      RejectDataFile(name, 0, "the file cannot be read");
      return qvl::kCheckReadError;
    }
    RejectDataFile(name, 0, "the file is empty");
    return qvl::kCheckEmpty;
  }
  if (const char* encoding = qvl::WideTextEncoding(window.head(), window.headLength())) {
    RejectDataFile(name, 0,
                   "the file is %s text, not plain text: save it as plain text (ASCII or UTF-8) and load it again",
                   encoding);
    return qvl::kCheckEncoding;
  }

  // Line 1: the format digit, then the fields that give the number of loci.
  LineWindow::Status status = window.Next();
  if (status == LineWindow::Status::ReadError) {
    RejectDataFile(name, 0, "the file cannot be read");
    return qvl::kCheckReadError;
  }
  char digit = window.length() > 0 ? window.begin()[0] : '\0';
  if (digit != '1' && digit != '2') {
    RejectDataFile(name, 1, "the first character must be \"1\" or \"2\" (allele columns per locus)");
    return qvl::kCheckFormat;
  }
  ColumnFormat = static_cast<std::int8_t>(digit - '0');
  int columnFormat = ColumnFormat;
  if (status == LineWindow::Status::TooLong || !window.hadLineEnd()) {
    std::printf("Error to detect NEWLINE\n");
    RejectDataFile(name, 1, "no line end within the first %zu bytes", qvl::kReadWindow);
    return qvl::kCheckFormat;
  }
  long fields = 1;
  for (const char* p = window.begin(); p < window.end(); ++p)
    if (*p == '\t') ++fields;
  long loci = (fields - 3) / columnFormat;
  // Line 1 holds the repeat lengths when the header has three lines; its
  // fields are checked now, while the line is in the window.
  LineFault line1 = CheckRepeatLine(window.begin(), window.end(), loci, columnFormat, "repeat length");

  // Line 2: repeat rests (three header lines) or locus names (two).
  bool end = false;
  int result = NextLine(window, name, end);
  if (result != 0) return result;
  if (end) {
    RejectDataFile(name, 0, "the file ends after line 1, before its first data line");
    return qvl::kCheckNoData;
  }
  LineFault line2Repeat = CheckRepeatLine(window.begin(), window.end(), loci, columnFormat, "repeat rest");
  LineFault line2Names = CheckNameLine(window.begin(), window.end(), loci, columnFormat);
  const bool line2Individual = LooksLikeIndividual(window.begin(), window.end(), loci, columnFormat);

  // Line 3 decides the header: three lines exactly when it begins with a tab.
  result = NextLine(window, name, end);
  if (result != 0) return result;
  int headerLines = 2;
  LineFault line3Names;
  bool line3Individual = false;
  if (!end && window.length() > 0 && window.begin()[0] == '\t') {
    line3Names = CheckNameLine(window.begin(), window.end(), loci, columnFormat);
    line3Individual = LooksLikeIndividual(window.begin(), window.end(), loci, columnFormat);
    result = NextLine(window, name, end);
    if (result != 0) return result;
    if (!end && window.length() > 0 && window.begin()[0] == '\t') {
      RejectDataFile(name, 4, "lines 3 and 4 both begin with a tab (at most three header lines)");
      return qvl::kCheckHeader;
    }
    headerLines = 3;
  }
  HeaderLines = headerLines;
  LeadingColumns = 3;

  if (loci < 1) {
    RejectDataFile(name, 1, "%ld fields give no locus column (three leading fields, then %d per locus)", fields,
                   columnFormat);
    return qvl::kCheckNoLoci;
  }
  LociCount = static_cast<int>(loci);
  if (qvl::LociExceedWindow(loci, columnFormat)) {
    AUSGABE(60, nullptr);
    RejectDataFile(name, 1, "%ld loci are too many for one read window of %zu bytes", loci, qvl::kReadWindow);
    return qvl::kCheckWindow;
  }
  if (DataSet->init(LociCount) != LociCount) {
    RejectDataFile(name, 0, "the data set could not hold %d loci", LociCount);
    return qvl::kCheckLoci;
  }
  const std::pair<long, LineFault*> headerFaults[] = {{1, headerLines == 3 ? &line1 : nullptr},
                                                      {2, headerLines == 3 ? &line2Repeat : &line2Names},
                                                      {3, headerLines == 3 ? &line3Names : nullptr}};
  for (const auto& [line, fault] : headerFaults) {
    if (fault == nullptr || fault->field == 0) continue;
    RejectDataFile(name, line, "field %d: %s", fault->field, fault->reason.c_str());
    return fault == &line2Names || fault == &line3Names ? qvl::kCheckNameTooLong : qvl::kCheckNumberRange;
  }
  // A name line that reads like an individual, followed by an individual:
  // the name line is missing, or the first individual has no population
  // name (its leading tab made it a header line). Reading on would lose
  // that individual and name the loci after its allele sizes.
  if ((headerLines == 3 ? line3Individual : line2Individual) && !end && HasNameAndMark(window.begin(), window.end())) {
    RejectDataFile(name, headerLines,
                   "this line, read as the locus-name line, holds a population name, ploidy mark or group number and "
                   "numbers as locus names: it looks like an individual. The name line begins with three tabs; add "
                   "it if it is missing, and give the first individual its population name");
    return qvl::kCheckNameLine;
  }

  // Population scan: runs of data lines with the same population name,
  // from the first data line, which is already in the window.
  std::vector<PopulationRun> runs;
  std::map<std::string, AlleleText> alleleTexts;
  Warnings.clear();
  if (window.byteOrderMark()) Warnings.Add(1, "the file begins with a UTF-8 byte-order mark, which is skipped");
  const long maxRows = (INT_MAX - 2) / columnFormat;
  for (; !end; result = NextLine(window, name, end)) {
    if (result != 0) return result;  // the line after the previous one failed
    if (end) break;
    if (window.length() == 0) continue;  // an empty line is no individual
    const char* line = window.begin();
    const char* lineEnd = window.end();
    const void* tab = std::memchr(line, '\t', window.length());
    std::size_t nameLength = static_cast<std::size_t>((tab ? static_cast<const char*>(tab) : lineEnd) - line);
    // A zero byte is kept as \x00, which counts as four characters.
    const std::size_t zeros = static_cast<std::size_t>(std::count(line, line + nameLength, '\0'));
    if (nameLength + 3 * zeros > qvl::kMaxNameLength) {
      RejectDataFile(name, window.lineNumber(), "field 1: population name of %zu characters (at most %zu allowed)",
                     nameLength + 3 * zeros, qvl::kMaxNameLength);
      return qvl::kCheckNameTooLong;
    }
    LineFault fault = CheckDataLine(line, lineEnd, loci, columnFormat);
    if (fault.field != 0) {
      RejectDataFile(name, window.lineNumber(), "field %d: %s", fault.field, fault.reason.c_str());
      return qvl::kCheckNumberRange;
    }
    if (runs.empty() || runs.back().name.compare(0, std::string::npos, line, nameLength) != 0) {
      runs.push_back({std::string(line, nameLength), 0, window.lineNumber(), 0});
      if (zeros > 0)
        Warnings.Add(window.lineNumber(), "the population name holds a zero byte, kept as \\x00: " +
                                              Quoted(ConsoleText(qvl::PopulationNameText(line, nameLength))));
    }
    runs.back().lastLine = window.lineNumber();
    if (++runs.back().individuals > maxRows) {
      RejectDataFile(name, window.lineNumber(), "population \"%s\" has more than %ld individuals",
                     ConsoleText(runs.back().name).c_str(), maxRows);
      return qvl::kCheckTooManyRows;
    }
    // The converted text is tab-separated by construction: blanks in its
    // names are the file's own, and its alleles are numbers.
    if (!converted) InspectDataLine(line, lineEnd, window.lineNumber(), loci, columnFormat, Warnings, alleleTexts);
  }
  if (runs.empty()) {
    RejectDataFile(name, 0, "the file ends after its %d header lines, before its first data line", headerLines);
    return qvl::kCheckNoData;
  }

  long largest = 0;
  for (const PopulationRun& run : runs) {
    DataSet->AddPopulation(qvl::PopulationNameText(run.name.data(), run.name.size()).c_str(),
                           static_cast<int>(run.individuals * columnFormat + 2));
    if (run.individuals > largest) largest = run.individuals;
  }
  MaxChromosomes = static_cast<int>(columnFormat * largest);
  PopulationCount = static_cast<int>(runs.size());
  WarnSplitPopulations(runs, Warnings);
  WarnNamesAlike(runs, Warnings);
  WarnAlleleTexts(alleleTexts, Warnings);
  return qvl::kCheckAccepted;
}
