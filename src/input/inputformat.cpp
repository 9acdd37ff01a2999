// The input format of a data file: detection, the -informat words, and the
// conversion of Genepop and Structure files into the program's own layout,
// which the ordinary check and reader then read from memory.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "input/datafile.h"
#include "input/foreigninput.h"
#include "input/foreignlines.h"
#include "output/ausgabe.h"
#include "output/memorylimit.h"

namespace qvl {

// ---- lines, words, numbers ----

void ForEachLine(const std::string& text, bool skipBlank, const std::function<void(long, std::string&&)>& visit) {
  std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  long number = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    ++number;
    std::string line = text.substr(pos, stop - pos);
    if (!skipBlank || line.find_first_not_of(" \t") != std::string::npos) visit(number, std::move(line));
    pos = stop;
    if (pos < text.size()) {
      const bool carriageReturn = text[pos] == '\r';
      ++pos;
      if (carriageReturn && pos < text.size() && text[pos] == '\n') ++pos;
    }
  }
}

std::vector<TextLine> SplitLines(const std::string& text, bool skipBlank) {
  std::vector<TextLine> lines;
  ForEachLine(text, skipBlank, [&lines](long number, std::string&& line) {
    lines.push_back({number, std::move(line)});
  });
  return lines;
}

// A run of spaces and tabs is one separator, and blanks at either end give no empty word. A blank
// line therefore yields an empty list, which callers must test before using the first or last
// word.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  for (;;) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) break;
    const std::size_t end = line.find_first_of(" \t", pos);
    words.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end;
  }
  return words;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The whole word must be a number with at most one sign; "12a" fails. On failure value keeps what
// it held.
bool WordToInt(const std::string& word, int& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  // Rejects the empty word and a sign standing alone.
  if (i == word.size()) return false;
  long long v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    v = v * 10 + (word[i] - '0');
    // Stopping inside the loop keeps v from overflowing on a long run of digits. The bound is one
    // above INT_MAX because the magnitude of INT_MIN, 2147483648, must still get through; without
    // a minus sign that number is rejected after the loop.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  value = static_cast<int>(v);
  return true;
}

// Blanks at the ends go, inner runs become one space and control characters vanish without leaving
// a gap: " A\t\tB " becomes "A B". Bytes from 0x80 up are kept, so UTF-8 names survive.
std::string CleanName(const std::string& text) {
  std::string name;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t') {
      if (!name.empty() && name.back() != ' ') name.push_back(' ');
    } else if (u >= 0x20 && u != 0x7f) {
      name.push_back(c);
    }
  }
  if (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

bool RejectAt(InputError& error, long line, const std::string& reason) {
  error.line = line;
  error.reason = reason;
  return false;
}

// ---- detection ----

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A "1" or "2" followed by a tab or line end, and then either an empty
// second field (the format line's empty leading fields, which no Structure
// row has) or a second line that is missing or begins with a tab: the start
// of a file in the program's own format (after a UTF-8 byte-order mark). The empty field keeps a file whose
// name line is missing in the own format, so that its own check reports it.
bool OwnSignature(const std::string& text) {
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return OwnSignature(text.substr(3));
  if (text.empty() || (text[0] != '1' && text[0] != '2')) return false;
  if (text.size() > 1 && text[1] != '\t' && !IsLineEnd(text[1])) return false;
  if (text.size() > 2 && text[1] == '\t' && text[2] == '\t') return true;
  std::size_t end = text.find_first_of("\r\n");
  if (end == std::string::npos) return true;
  std::size_t next = end + 1;
  if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
  return next >= text.size() || text[next] == '\t';
}

bool LooksGenepop(const std::vector<TextLine>& lines) {
  // The first line is skipped because a Genepop file starts with a free title, which may itself
  // hold a comma or the word "pop".
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (IsGenepopPopLine(lines[i].text)) return true;
    const std::size_t comma = lines[i].text.find(',');
    if (comma == std::string::npos) continue;
    // One row is enough when each word after the comma is a genotype of 2, 3, 4 or 6 digits. "ind1
    // , 0101 0203" qualifies, while a list of locus names such as "Loc1, Loc2" does not.
    const std::vector<std::string> genotypes = SplitWords(lines[i].text.substr(comma + 1));
    bool all = !genotypes.empty();
    for (const std::string& g : genotypes)
      all = all && (g.size() == 2 || g.size() == 3 || g.size() == 4 || g.size() == 6) &&
            g.find_first_not_of("0123456789") == std::string::npos;
    if (all) return true;
  }
  return false;
}

bool LooksStructure(const std::vector<TextLine>& lines) {
  if (lines.empty()) return false;
  std::size_t first = 0;
  // The same test by which ReadStructure finds a marker-name row when the layout words leave it
  // open; the two should stay in step.
  if (lines.size() >= 2 && SplitWords(lines[0].text).size() < SplitWords(lines[1].text).size()) first = 1;
  if (first >= lines.size()) return false;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::vector<std::string> words = SplitWords(lines[i].text);
    int value = 0;
    // Each data row must end in an integer. This settles the format alone: ReadStructure may still
    // reject the file when its layout cannot be decided.
    if (words.size() < 2 || !WordToInt(words.back(), value)) return false;
  }
  return true;
}

}  // namespace

bool IsGenepopPopLine(const std::string& line) {
  // A comma marks an individual's row, so an individual called "Pop" is not taken for a population
  // separator.
  if (line.find(',') != std::string::npos) return false;
  const std::vector<std::string> words = SplitWords(line);
  if (words.empty() || words[0].size() != 3) return false;
  std::string first;
  for (char c : words[0]) first.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return first == "pop";
}

InputFormat DetectInputFormat(const std::string& text) {
  if (OwnSignature(text)) return InputFormat::Qvl;
  const std::vector<TextLine> lines = SplitLines(text, true);
  // Genepop is tried before Structure because a row such as "ind1 , 0101" also has two words and
  // ends in an integer. Text that fits neither falls back to the own format.
  if (LooksGenepop(lines)) return InputFormat::Genepop;
  if (LooksStructure(lines)) return InputFormat::Structure;
  return InputFormat::Qvl;
}

// ---- -informat words ----

namespace {

std::string Lower(const std::string& text) {
  std::string lower;
  for (char c : text) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return lower;
}

}  // namespace

bool ParseInputWords(const std::string& words, InputChoice& choice, std::string& error) {
  const std::vector<std::string> list = SplitWords(words);
  if (list.empty()) {
    error = "-informat needs one of qvl, genepop, structure";
    return false;
  }
  // Everything is collected here and copied to choice only at the end, so a bad word leaves the
  // caller's choice unchanged.
  InputChoice result;
  const std::string format = Lower(list[0]);
  if (format == "qvl")
    result.format = InputFormat::Qvl;
  else if (format == "genepop")
    result.format = InputFormat::Genepop;
  else if (format == "structure")
    result.format = InputFormat::Structure;
  else {
    error = "unknown input format \"" + list[0] + "\" (qvl, genepop or structure)";
    return false;
  }
  StructureLayout& layout = result.layout;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const std::string& word = list[i];
    if (result.format != InputFormat::Structure) {
      error = "\"" + word + "\": only structure takes further words";
      return false;
    }
    // A word without "=" gets an empty value, which no key accepts, so it ends in the error below.
    const std::size_t eq = word.find('=');
    const std::string key = eq == std::string::npos ? word : word.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    // The missing value may be any non-empty text, so it is handled before the table, whose
    // entries are all numbers.
    if (key == "missing" && !value.empty()) {
      layout.missing = value;
      continue;
    }
    struct Word {
      const char* key;
      int* target;
      int lowest;
      int highest;
    };
    const Word known[] = {{"rows", &layout.rows, 1, 2},       {"label", &layout.label, 0, INT_MAX},
                          {"pop", &layout.pop, 0, INT_MAX},   {"loci", &layout.loci, 1, INT_MAX},
                          {"markers", &layout.markers, 0, 1}, {"poplabel", &layout.popLabel, 1, INT_MAX}};
    bool applied = false;
    for (const Word& w : known) {
      int number = 0;
      if (key != w.key) continue;
      // A known key with a bad number leaves applied false and is reported like an unknown word:
      // rows=3 lies outside 1 to 2. If a key is given twice, the later value wins.
      if (!WordToInt(value, number) || number < w.lowest || number > w.highest) break;
      *w.target = number;
      applied = true;
    }
    if (!applied) {
      error =
          "\"" + word + "\" is not a structure word (rows=1|2 label=N pop=N loci=N markers=0|1 missing=X poplabel=N)";
      return false;
    }
  }
  choice = result;
  return true;
}

// ---- the program's own layout ----

namespace {

// The individuals of each population, in the order of the table.
std::vector<std::vector<std::size_t>> Members(const GenotypeTable& table) {
  std::vector<std::vector<std::size_t>> members(table.populations.size());
  for (std::size_t i = 0; i < table.individuals.size(); ++i)
    members[static_cast<std::size_t>(table.individuals[i].population)].push_back(i);
  return members;
}

}  // namespace

std::vector<std::vector<std::string>> IndividualNames(const GenotypeTable& table) {
  std::vector<std::vector<std::string>> names;
  for (const std::vector<std::size_t>& population : Members(table)) {
    names.emplace_back();
    for (std::size_t i : population) names.back().push_back(table.individuals[i].name);
  }
  return names;
}

std::string OwnLayoutText(const GenotypeTable& table, std::vector<long>* lines) {
  if (lines != nullptr) lines->assign(2, 1);
  std::string text = "2\t\t";
  for (std::size_t l = 0; l < table.loci.size(); ++l) text += "\t\t";
  text += "\n\t\t";
  for (const std::string& name : table.loci) text += "\t" + name + "\t" + name;
  text += "\n";
  const std::vector<std::vector<std::size_t>> members = Members(table);
  char number[16];
  for (std::size_t p = 0; p < members.size(); ++p) {
    for (std::size_t i : members[p]) {
      const GenotypeTable::Individual& ind = table.individuals[i];
      if (lines != nullptr) lines->push_back(ind.line);
      text += table.populations[p];
      text += ind.haploid ? "\th\t1" : "\td\t1";
      for (int allele : ind.alleles) {
        std::snprintf(number, sizeof number, "\t%d", allele);
        text += number;
      }
      text += "\n";
    }
  }
  return text;
}

// ---- the load ----

namespace {

// Bytes read before deciding whether a file is in the program's own format:
// enough for its longest first line and the start of the second.
constexpr std::size_t kPeekBytes = 2 * kReadWindow + 2;

// Reads up to `limit` more bytes of the file into `text` (all of it when limit is 0).
void ReadMore(std::FILE* file, std::string& text, std::size_t limit) {
  char chunk[65536];
  // The limit applies to the total length of text, including what it held before the call.
  while (limit == 0 || text.size() < limit) {
    std::size_t want = sizeof chunk;
    if (limit != 0 && limit - text.size() < want) want = limit - text.size();
    const std::size_t got = std::fread(chunk, 1, want, file);
    text.append(chunk, got);
    // A short read means end of file or an error; Prepare tells them apart with ferror.
    if (got < want) break;
  }
}

// The file name and the reason, which may quote the file, reach the console
// with their control characters made visible.
void Report(const std::string& fileName, const InputError& error) {
  const std::string name = ConsoleText(fileName);
  const std::string reason = ConsoleText(error.reason);
  if (error.line > 0)
    std::printf("\nError in data file \"%s\": line %ld: %s\n", name.c_str(), error.line, reason.c_str());
  else
    std::printf("\nError in data file \"%s\": %s\n", name.c_str(), reason.c_str());
  std::printf("\nThe data file %s can't be used, nothing is analysed!\n", name.c_str());
  std::fflush(stdout);
}

// Bytes of memory per byte of the file while it is converted, measured
// with short genotype words (the most costly): its text, its lines and
// words, the genotype table and the converted text.
double ConversionBytesPerByte(InputFormat format) { return format == InputFormat::Structure ? 24.0 : 12.0; }

// True when converting a file of `bytes` bytes fits QVL_MEMORY_LIMIT_MB (or
// the default limit); otherwise says so and returns false.
bool FitsConversion(double bytes, InputFormat format, const std::string& name) {
  const double need = ConversionBytesPerByte(format) * bytes;
  const double limit = static_cast<double>(MemoryLimitBytes());
  if (need <= limit) return true;
  char reason[200];
  std::snprintf(reason, sizeof reason,
                "converting its %.0f MB would need about %.0f MB of memory, more than the limit of %.0f MB "
                "(QVL_MEMORY_LIMIT_MB)",
                bytes / 1048576.0, need / 1048576.0, limit / 1048576.0);
  Report(name, InputError{0, reason});
  return false;
}

}  // namespace

bool LoadSource::Prepare(std::FILE* file, const std::string& name, const InputChoice& choice) {
  converted_.Close();
  text_.clear();
  names_.clear();
  sourceLines_.clear();
  if (file == nullptr || choice.format == InputFormat::Qvl) return true;
  std::string content;
  std::clearerr(file);
  ReadMore(file, content, kPeekBytes);
  InputFormat format = choice.format;
  if (format == InputFormat::Detect && OwnSignature(content)) format = InputFormat::Qvl;
  // The format is told from the lines that begin within the bytes peeked
  // at; a file that is neither Genepop nor Structure there goes to the own
  // check, which names what is wrong without reading the rest.
  if (format == InputFormat::Detect) {
    std::size_t whole = content.size();
    if (content.size() == kPeekBytes) {
      const std::size_t lineEnd = content.find_last_of("\r\n");
      if (lineEnd != std::string::npos) whole = lineEnd;
    }
    format = DetectInputFormat(content.substr(0, whole));
  }
  if (format != InputFormat::Qvl) {
    // The whole file is held while it is converted.
    struct stat st;
    const double fileBytes = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<double>(st.st_size)
                                                                                  : static_cast<double>(content.size());
    if (!FitsConversion(fileBytes, format, name)) return false;
    // A stream of unknown size (a pipe) is read no further than the limit allows.
    const std::size_t most =
        static_cast<std::size_t>(static_cast<double>(MemoryLimitBytes()) / ConversionBytesPerByte(format));
    ReadMore(file, content, std::max(most, content.size()) + 1);
    if (!FitsConversion(static_cast<double>(content.size()), format, name)) return false;
  }
  if (format == InputFormat::Qvl || std::ferror(file)) {
    // The own check reads the file from its start and reports a read error.
    // A stream that cannot go back (a pipe) is handed on as the bytes read.
    const bool failed = std::ferror(file) != 0;
    std::clearerr(file);
    if (failed || std::fseek(file, 0, SEEK_SET) == 0) return true;
    ReadMore(file, content, 0);
    return HoldInMemory(content, name);
  }

  GenotypeTable table;
  InputError error;
  ReadNote note;
  const bool read = format == InputFormat::Genepop ? ReadGenepop(content, table, error, note)
                                                   : ReadStructure(content, choice.layout, table, error, note);
  if (!read) {
    Report(name, error);
    return false;
  }
  content = std::string();  // the table holds the data now
  std::vector<long> sourceLines;
  std::string converted = OwnLayoutText(table, &sourceLines);
  // The check reads lines shorter than one window; too many loci would make
  // it reject a line of the converted text, which the user never saw.
  std::size_t longest = 0;
  for (std::size_t pos = 0; pos < converted.size();) {
    const std::size_t end = converted.find('\n', pos);
    longest = std::max(longest, end - pos);
    pos = end + 1;
  }
  if (LociExceedWindow(static_cast<long>(table.loci.size()), 2) || longest >= kReadWindow) {
    Report(name, InputError{0, std::to_string(table.loci.size()) +
                                   " loci are too many: their names or an individual's alleles need a line of " +
                                   std::to_string(kReadWindow) + " bytes or more"});
    return false;
  }
  if (!HoldInMemory(std::move(converted), name)) return false;
  names_ = IndividualNames(table);
  sourceLines_ = std::move(sourceLines);
  std::printf("\n%s\n", ConsoleText(note.text).c_str());
  std::fflush(stdout);
  return true;
}

bool LoadSource::HoldInMemory(std::string text, const std::string& name) {
  text_ = std::move(text);
  // fmemopen reads from the given buffer without copying it, so text_ must stay unchanged for as
  // long as converted_ is open. Empty text is not opened and is reported as an error.
  std::FILE* memory = text_.empty() ? nullptr : fmemopen(&text_[0], text_.size(), "rb");
  if (memory == nullptr) {
    Report(name, InputError{0, "the data cannot be held in memory"});
    return false;
  }
  converted_ = FileHandle(memory, name);
  return true;
}

}  // namespace qvl
