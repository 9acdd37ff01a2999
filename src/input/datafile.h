// Reading the genotype data file and the IM locus information file.
//
// Both files are tab-separated text. A line ends with a line feed, a
// carriage return, or the pair carriage return + line feed; the last line
// may lack its line end. Completely empty lines (nothing between two line
// ends) are not data lines: they are skipped below the header, so a blank
// line at the end of a file adds no individual.
//
// Files are read in windows of at most kReadWindow bytes through one bounded
// buffer, each line examined whole; a line must be shorter than the window.
//
// Results of LoadedData::CheckDataFile (0 = accepted; every other
// result rejects the file and the load must end; every rejection except
// kCheckNoFile prints "Error in data file "NAME": [line N: ]reason"):
//   kCheckNoFile        -1  no file given
//   kCheckEmpty          3  nothing could be read (empty file)
//   kCheckFormat         4  first character neither "1" nor "2", or no line
//                           end in the first line within the read window
//                           (then also "Error to detect NEWLINE")
//   kCheckHeader         5  the third and the fourth line both begin with a tab
//   kCheckLoci           6  the data set did not create LociCount loci
//   kCheckLineTooLong    7  a line of kReadWindow bytes or more
//   kCheckNameTooLong    8  a population or locus name longer than kMaxNameLength
//   kCheckNoData         9  the file ends before its first data line
//   kCheckWindow        10  more loci than one read window can hold (message 60)
//   kCheckNumberRange   11  an allele size, group number, repeat length or
//                           repeat rest outside its 32-bit field
//   kCheckNoLoci        12  the first line has no locus columns
//   kCheckReadError     13  the file could not be read
//   kCheckTooManyRows   14  a population with more individuals than its
//                           chromosome arrays can count
//   kCheckNameLine      15  the locus-name line holds a population name,
//                           ploidy mark or group number and only numbers as
//                           locus names, and an individual follows: it is an
//                           individual (no name line, or a first individual
//                           without population name), not the name line
//   kCheckEncoding      16  the file is UTF-16 or UTF-32 text, not 8-bit text
// An accepted file is read as it stands; likely mistakes in it (a split
// population, a blank in a field, allele text that is no number, a short
// line, population names alike but for case or blanks) are collected in
// LoadedData::Warnings with their line numbers.
// GetDataFile and ReadIMInfo return 0 after reading; -1 when no file is
// given, nothing can be read, a line is too long or the stream fails, or the
// number of loci is too large for the read window (message 60); -4 when no
// data set has been checked (no data set, or its counts are unset).
// GetDataFile also returns -1, with a message naming the file and line, when
// the file no longer holds what the check counted (its format digit, loci,
// populations in order with their names, individuals of each population):
// the file changed between the check and the read.
// ReadIMInfo also returns -1, with a message, for a UTF-16 or UTF-32 file
// and for a locus value that is neither empty, "?", nor one finite decimal
// number; the loci then keep the values they had before the read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "input/datawarnings.h"
#include "model/lociclass.h"

// The data set of a load and the shape its file was found to have.
class LoadedData {
 public:
  std::string DataFileName = "testdata.dat";  // the data file name as entered
  std::unique_ptr<Datensatz> DataSet;
  int LociCount = 0;
  int PopulationCount = 0;
  int IndividualCount = 0;
  int LeadingColumns = 0;
  int HeaderLines = 0;
  int MaxChromosomes = 0;
  std::int8_t ColumnFormat = 0;

  // Checks the data file and builds the empty data set; 0 accepted (input/datafilecheck.cpp).
  int CheckDataFile(std::FILE* file);
  // Fills the data set from the checked file (input/datafilereader.cpp).
  int GetDataFile(std::FILE* file);
  // Reads the IM locus information file into the loci (input/iminfo.cpp).
  int ReadIMInfo(std::FILE* file);
  // True for data with two columns per locus.
  bool TwoColumnData() const { return ColumnFormat == 2; }
  // Likely mistakes the check found in the data file (shown and written
  // to "Warnings.txt" by the load).
  qvl::DataWarnings Warnings;
  // The read prints no progress marks (a quiet run).
  bool QuietMarks = false;
  // For a Genepop or Structure file, checked as its converted text: the
  // file's line for each line of that text, so that warnings name the
  // file's lines; empty for a file in the program's own format.
  std::vector<long> SourceLines;
};

namespace qvl {

constexpr int kCheckAccepted = 0;
constexpr int kCheckNoFile = -1;
constexpr int kCheckEmpty = 3;
constexpr int kCheckFormat = 4;
constexpr int kCheckHeader = 5;
constexpr int kCheckLoci = 6;
constexpr int kCheckLineTooLong = 7;
constexpr int kCheckNameTooLong = 8;
constexpr int kCheckNoData = 9;
constexpr int kCheckWindow = 10;
constexpr int kCheckNumberRange = 11;
constexpr int kCheckNoLoci = 12;
constexpr int kCheckReadError = 13;
constexpr int kCheckTooManyRows = 14;
constexpr int kCheckNameLine = 15;
constexpr int kCheckEncoding = 16;

// Size of the read window: every line must be shorter.
constexpr std::size_t kReadWindow = 200000;
// Longest population or locus name, in bytes.
constexpr std::size_t kMaxNameLength = 99;
// Group numbers whose information word group * 2 + flag fits 32 bits.
constexpr long kMinGroup = -(1L << 30);
constexpr long kMaxGroup = (1L << 30) - 1;

// True when a data line of `loci` loci with `columnFormat` allele columns
// each, allowing four characters per allele field, might not fit one read
// window; the readers then print message 60 and the check rejects the file.
bool LociExceedWindow(long loci, int columnFormat);
// Whether a checked data set is there to be filled from its file or its IM
// file: 0 yes; -4 when no data set has been checked (no data set, or its
// counts unset); -1 after message 60 when its loci do not fit a read window.
int ReadyToRead(const LoadedData& data);

// Prints `Error in data file "NAME": line N: reason` (without the line part
// when line is 0) on its own line of standard output; the name is shown
// with ConsoleText.
void RejectDataFile(const std::string& fileName, long line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The wide text encoding of a file that starts with `head` (its first bytes):
// "UTF-16 (little-endian)", "UTF-16 (big-endian)", "UTF-32 (little-endian)"
// or "UTF-32 (big-endian)", told by a byte-order mark or, without one, by
// the zero bytes that ASCII characters leave in every code unit; nullptr
// for 8-bit text.
const char* WideTextEncoding(const char* head, std::size_t length);

// Reads a file line by line through one buffer of kReadWindow bytes (plus a
// terminating zero). The file is read once from its start; no byte is read
// twice except the unfinished tail of a window, moved to the buffer start.
class LineWindow {
 public:
  enum class Status {
    Line,      // a line is available in begin()..end()
    End,       // no more lines
    TooLong,   // the next line is kReadWindow bytes or longer; begin()..end()
               // then hold its first kReadWindow bytes
    ReadError  // the stream reported an error
  };

  explicit LineWindow(std::FILE* file);

  // Clears the stream's error state and goes to the start of the file.
  // Returns false when nothing at all can be read (empty file or read error;
  // readError() tells which).
  bool Start();
  // Moves to the next line.
  Status Next();
  // The current line without its line end. *end() is a zero byte, so the
  // line can also be handed on as a zero-terminated text (it may contain
  // zero bytes of its own).
  char* begin() { return buffer_.data() + lineBegin_; }
  char* end() { return buffer_.data() + lineEnd_; }
  std::size_t length() const { return lineEnd_ - lineBegin_; }
  // 1-based number of the current line in the file (as numbered by
  // NumberLinesAs).
  long lineNumber() const {
    if (lines_ == nullptr || lineNumber_ < 1 || static_cast<std::size_t>(lineNumber_) > lines_->size())
      return lineNumber_;
    return (*lines_)[static_cast<std::size_t>(lineNumber_ - 1)];
  }
  // Lines are numbered as in `lines` (line N is lines[N - 1]) where it has
  // them: the lines of a file that a converted text stands for. The vector
  // must outlive the window; nullptr numbers them as they come.
  void NumberLinesAs(const std::vector<long>* lines) { lines_ = lines; }
  // The current line ended with a line end (false only for a last line without one).
  bool hadLineEnd() const { return hadLineEnd_; }
  bool readError() const { return readError_; }
  // The file begins with a UTF-8 byte-order mark, which the first line
  // does not hold.
  bool byteOrderMark() const { return byteOrderMark_; }
  // The bytes read from the start of the file; right after Start() these
  // are the first bytes of the file (at most kReadWindow).
  const char* head() const { return buffer_.data(); }
  std::size_t headLength() const { return filled_; }

 private:
  // Reads more of the file behind the bytes still in use; false at end of file.
  bool Refill();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t filled_ = 0;  // bytes of the buffer holding file data
  std::size_t pos_ = 0;     // start of the next line
  std::size_t lineBegin_ = 0;
  std::size_t lineEnd_ = 0;
  std::size_t scan_ = 0;  // bytes before this offset hold no line end of the current line
  static constexpr std::size_t kNoLineFeed = static_cast<std::size_t>(-1);
  std::size_t nextLineFeed_ = kNoLineFeed;  // first line feed at or after scan_, filled_ when none
  bool atEof_ = false;
  bool readError_ = false;
  bool skipLineFeed_ = false;  // the previous line ended with a carriage return
  bool hadLineEnd_ = false;
  bool byteOrderMark_ = false;
  long lineNumber_ = 0;
  const std::vector<long>* lines_ = nullptr;
};

// A population name as the data set keeps it: the field's bytes, with a
// zero byte written as the four characters \x00 (a zero byte would end the
// stored name).
std::string PopulationNameText(const char* field, std::size_t length);

// One numeric field of a line. The field starts at `pos` and ends at the
// next tab or at `lineEnd`. Returns the field's value: -1 for a field at or
// beyond the line end, for an empty field, and for a text that reads as 0
// without beginning with "0" (such as "?"); otherwise the decimal integer at
// its start (leading blanks and a sign allowed, reading stops at the first
// non-digit). `pos` moves past the field and its tab. When the number does
// not fit a 32-bit field, `overflow` is set and -1 returned.
long ParseIntField(const char*& pos, const char* lineEnd, bool& overflow);
// The group field: the decimal integer at the field's start, 0 when there
// is none. `overflow` is set when it lies outside kMinGroup..kMaxGroup.
long ParseGroupField(const char*& pos, const char* lineEnd, bool& overflow);
// One real-valued field of the IM file: a comma counts as decimal point;
// -1.0 where ParseIntField gives -1 (and for a value beyond the double range).
double ParseRealField(const char*& pos, const char* lineEnd);
// Moves `pos` past the field starting there and its tab.
void SkipField(const char*& pos, const char* lineEnd);

}  // namespace qvl

// Allele fields of one data line, from its first allele field (`fields`)
// to `lineEnd`: one field per locus (GetOneCData) or two (GetTwoCData),
// stored with Datensatz::AddTier for loci 1 .. loci. Alleles whose field
// starts at or beyond the line end are -1. Return 0.
int GetOneCData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int info, int population);
int GetTwoCData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int info, int population);
// The same on a zero-terminated text; the line ends at its first carriage
// return, line feed or zero byte.
int GetOneCData(Datensatz* data, long loci, char* fields, int info, int population);
int GetTwoCData(Datensatz* data, long loci, char* fields, int info, int population);

// Locus fields of one IM data line: per locus the first of its columnFormat
// fields is read with ParseRealField and stored into the inheritance scalar
// (kind != 0) or the mutation rate (kind == 0) of loci 1 .. loci. Returns 0.
int GetIMData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int kind, int columnFormat);
// The same on a zero-terminated text (ends at CR, LF or a zero byte).
int GetIMData(Datensatz* data, long loci, char* fields, int kind, int columnFormat);
