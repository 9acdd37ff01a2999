/*
 * Turns message codes into console output: a code is looked up in a constant table, and the text
 * found is written to stdout with the caller's text put in at the marker byte. Each print and each
 * quiet progress mark first passes through CheckInterrupt, which throws once a signal is recorded,
 * so callers must expect these calls to leave by exception. Caller text goes through ConsoleText
 * before it is written, while numbers are formatted directly and do not consult the table.
 */
#include "output/ausgabe.h"

#include <cstdio>
#include <string>

#include "output/interrupt.h"

namespace {

// One catalogue row: the output of a code. "\n" writes a line end and
// flushes; "\x01" stands for the caller's text.
struct Message {
  // Must be unique, as the search stops at the first match; the rows need no order (112 stands
  // after 123).
  int code;
  // Must not be null, because a null result of Lookup means that the code has no row.
  const char* output;
};

// Every code with a fixed output; any other code prints the caller's text
// (or a line end without one).
const Message kCatalogue[] = {
    {-1, "\n"},
    {1, "\nCreate Errorreport of Loci dataset\n"},
    {7, "\nCount Allels\n"},
    {8, "\n!! ERROR Can't change into Subfolder Allelcount! ERROR !!\n"},
    {9, "\n!! ERROR Can't create Subfolder Allelcount! ERROR !!\n"},
    {10, "."},
    {11, "\nRead Loci/Pop Information!\n"},
    {12, "\n"},
    {13, "\n"},
    {14, "\n!! ERROR Can't change into result folder ERROR !!\n"},
    {17,
     "\n!! This Class has already Checked a Datafile !!\n\t Please try this to load with a new Class\nErrorcode: "
     "1-1\n"},
    {18,
     "\n!! ERROR Can't allocate memory! ERROR !!\n\t Please close other programs or increase memory for Quorvel "
     "\nErrorcode: 1-2\n"},
    {19, "\n!! ERROR Can't change into Subfolder Single_data! ERROR !!\nErrorcode: 2-2\n"},
    {20, "\n"},
    {21, "\nCalculate Stat's and create single data files\n"},
    {22, "\n!! ERROR Can't create Subfolder Single_data! ERROR !!\nErrorcode: 2-1\n"},
    {23, "\nCalculate Het's:\n"},
    {25, "\nCalculate Var's and Mean's:\n"},
    {26, "\n"},
    {28, "\nWrite Min- and Max- Allels:\n"},
    {29, "\n"},
    {31, "\nFind Num.Chromosomes and Num.of Allels\n"},
    {32, "\n"},
    {34, "\nStart creating overview sheet!\n"},
    {35, "\n"},
    {36, "\nLOCI: "},
    {37, "\x01 "},
    {40, "\n"},
    {41, "\n!! ERROR Can't create Subfolder Group_data! ERROR !!\nErrorcode: 3-2\n"},
    {42, "\n!! ERROR Can't change into Subfolder Group_data! ERROR !!\nErrorcode: 3-1\n"},
    {43, "\nMaking now group overview!\n"},
    {44, "\n"},
    {46, "\n!! ERROR Can't create Subfolder Distance_data! ERROR !!\nErrorcode: 4-2\n"},
    {47, "\n!! ERROR Can't change into Subfolder Distance_data! ERROR !!\nErrorcode: 4-1\n"},
    {48, "\nCalculate Population Distance: \x01\n! Please wait...\n"},
    {49, "\n... Finished Population Distance!\n"},
    {51, "\n!! ERROR Can't create Resultfile for Distance! ERROR !!\nErrorcode: 4-3\n"},
    {52, "\nCalculate FST Distance: \x01\n! Please wait...\n"},
    {53, "\n... Finished FST Distance!\n"},
    {55, "\n!! ERROR Can't create Resultfile for Distance! ERROR !!\nLost of Fst-Result (\x01)!\nErrorcode: 4-4\n"},
    {58, "\n!! ERROR Can't create Subfolder F-Statistic! ERROR !!\nErrorcode: 4-2\n"},
    {59, "\n!! ERROR Can't change into Subfolder F-Statistic! ERROR !!\nErrorcode: 4-1\n"},
    {60,
     "\n!! FATAL-ERROR Can't read one line into memory !!\nPlease reduce number of loci and/or contact the "
     "programmer!\nErrorcode: 1-3\n"},
    {61, "\n\nMake Genepop formated files\nand Randomdiscarded datafiles!"},
    {62, "\nAll Lines generated!\n"},
    // The format folders: "Formats&Data", or "Formats&Data/IM_Format" inside it.
    {63, "\n!! ERROR Can't create Subfolder \x01! ERROR !!\nErrorcode: 6-2\n"},
    {64, "\n!! ERROR Can't change into Subfolder \x01! ERROR !!\nErrorcode: 6-1\n"},
    {68, "\n\nMake Beaumont, Arlequin and Migrate/Lamarc"},
    {70, "\nAll Lines generated!\n"},
    {71, "\nCalculate global FST: \x01\n! Please wait...\n"},
    {72, "\n... Finished global FST calculation!\n"},
    {78, "\nCalculate random heterozygosity range\n! This may take a long time...\n"},
    {80, "\n... Finished random heterozygosity range calculation!\n"},
    {81, "\n!! ERROR Can't create Subfolder Resampling_data! ERROR !!\nErrorcode: 7-2\n"},
    {82, "\n!! ERROR Can't change into Subfolder Resampling_data! ERROR !!\nErrorcode: 7-1\n"},
    {90, "\nStart with F-beta-value calculation!\n"},
    {100, "\n\nMake IM formated files"},
    {102, "\nAll IM-Pairs generated!\n"},
    {103, "\n!! ERROR Can't create Files for IM Format!!\nErrorcode: 8-1\n"},
    {104, "\nCan't create \x01\nbecause the populations has no common locus!"},
    {110, "\nStart with G ST calculation!\n"},
    {122, "\nStart with the Hardy-Weinberg tests!\n"},
    {123, "\n... Finished the Hardy-Weinberg tests!\n"},
    {112, "\n... Finished GST calculation!\n"},
    {130, "\nTest linkage disequilibrium between pairs of loci\n! Please wait...\n"},
    {131, "\n... Finished linkage disequilibrium!\n"},
    {132, "\nCount private alleles\n"},
    {133, "\n!! ERROR Can't create Subfolder \x01! ERROR !!\nErrorcode: 9-2\n"},
    {134, "\n!! ERROR Can't change into Subfolder \x01! ERROR !!\nErrorcode: 9-1\n"},
    {2793, "\nStart with isolation by distance!\n"},
    {2794, "\n... Finished isolation by distance!\n"},
    {2901, "\n!! ERROR Can't create Subfolder Differentiation! ERROR !!\n"},
    {2902, "\n!! ERROR Can't change into Subfolder Differentiation! ERROR !!\n"},
    {2903, "\nStart with differentiation (Jost's D, Gst, G''st)!\n"},
    {2904, "\n... Finished differentiation!\n"},
};

const char* Lookup(int code) {
  for (const Message& m : kCatalogue)
    if (m.code == code) return m.output;
  return nullptr;
}

}  // namespace

// Every message is a checkpoint of an interrupted run (before anything is printed).
void AUSGABE(int code, const char* text) {
  qvl::CheckInterrupt();
  const char* output = Lookup(code);
  // Without a row the text is printed bare, with no line end added: code 5 with "abc" prints just
  // "abc".
  if (output == nullptr) {
    if (text != nullptr)
      std::fputs(ConsoleText(text).c_str(), stdout);
    else
      std::fputc('\n', stdout);
    std::fflush(stdout);
    return;
  }
  // Written byte by byte and not as a printf format, so a percent sign in a message or a name
  // stays literal.
  for (const char* c = output; *c != '\0'; ++c) {
    if (*c == '\x01') {
      // A null text leaves the place empty: code 37 prints "L1 " for "L1", but a single space for
      // nullptr.
      if (text != nullptr) std::fputs(ConsoleText(text).c_str(), stdout);
    } else {
      std::fputc(*c, stdout);
    }
  }
  // Flushed because marks such as the "." of code 10 have no line end and could otherwise stay in
  // the buffer.
  std::fflush(stdout);
}

// Has its own labels: code 10 with 5 prints "5", not ".". A literal 0 as second argument selects
// this overload, so a call without text must pass nullptr.
void AUSGABE(int code, int number) {
  qvl::CheckInterrupt();
  switch (code) {
    case 45: std::printf("\nTest Group: %d", number); break;
    case 57:
    case 76: std::printf("\nCalc Replica: %d", number); break;
    // Ends without a line end, so a following code 67 continues the line: 3 and then 12 give "Pop
    // 3:12 animal(s)".
    case 66: std::printf("\nPop %d:", number); break;
    case 67: std::printf("%d animal(s)", number); break;
    default: std::printf("%d", number); break;
  }
  std::fflush(stdout);
}

void ProgressMark(bool quiet, int code, const char* text) {
  // Silence must not drop the checkpoint, or a quiet loop would have no chance here to notice a
  // signal and unwind.
  if (quiet)
    qvl::CheckInterrupt();
  else
    AUSGABE(code, text);
}

void ProgressMark(bool quiet, int code, int number) {
  if (quiet)
    qvl::CheckInterrupt();
  else
    AUSGABE(code, number);
}

// ---- names echoed to the console ----

namespace {

// Length of the well-formed UTF-8 sequence at p (at most `left` bytes), 0 when there is none.
std::size_t Utf8Length(const unsigned char* p, std::size_t left) {
  // Stays 0 for a lead byte of 0x80..0xc1 or above 0xf4, none of which can start a sequence.
  std::size_t n = 0;
  if (p[0] >= 0xc2 && p[0] <= 0xdf)
    n = 2;
  else if (p[0] >= 0xe0 && p[0] <= 0xef)
    n = 3;
  else if (p[0] >= 0xf0 && p[0] <= 0xf4)
    n = 4;
  // Has to precede the loop, which would otherwise read past the end when the text stops inside a
  // sequence.
  if (n == 0 || n > left) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xc0) != 0x80) return 0;
  return n;
}

}  // namespace

std::string ConsoleText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  // Viewed as unsigned, since a signed char above 0x7f would be negative and pass the test for
  // control characters.
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  auto escape = [&shown](unsigned char c) {
    // Four visible characters and the terminator need 5 of the 8 bytes.
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    shown += hex;
  };
  // The header does not advance i; each branch must step over exactly the bytes it consumed.
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = bytes[i];
    // Tab and line end count too, so a tab shows as \x09. A backslash is not escaped, so the
    // result cannot be turned back unambiguously.
    if (c < 0x20 || c == 0x7f) {
      escape(c);
      ++i;
    } else if (c < 0x80) {
      shown += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = Utf8Length(bytes + i, text.size() - i); n > 0) {
      // Both bytes are shown: c2 9b becomes \xc2\x9b, while c2 a9 is kept. The second byte is
      // already known to be at least 0x80.
      if (n == 2 && c == 0xc2 && bytes[i + 1] <= 0x9f) {  // U+0080..U+009F
        escape(c);
        escape(bytes[i + 1]);
      } else {
        shown.append(text, i, n);
      }
      i += n;
    } else {
      // A stray byte is taken alone and the next one judged afresh: in e2 82 41 the e2 is kept, 82
      // becomes \x82 and 41 is an ordinary "A".
      if (c <= 0x9f)
        escape(c);
      else
        shown += static_cast<char>(c);
      ++i;
    }
  }
  return shown;
}
