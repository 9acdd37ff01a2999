// Lines, words and numbers of Genepop and Structure files, shared by their
// readers and the format detection.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "input/foreigninput.h"

namespace qvl {

// One line of a file without its line end, with its 1-based number.
struct TextLine {
  long number = 0;
  std::string text;
};

// The lines of a text: a line ends with a line feed, a carriage return or
// both; a UTF-8 byte-order mark at the start is dropped. With skipBlank,
// lines of nothing but blanks and tabs are left out.
std::vector<TextLine> SplitLines(const std::string& text, bool skipBlank);
// The same lines handed to `visit` one by one (number, text), so that a
// reader need not hold them all.
void ForEachLine(const std::string& text, bool skipBlank, const std::function<void(long, std::string&&)>& visit);
// The words of a line, separated by runs of blanks and tabs.
std::vector<std::string> SplitWords(const std::string& line);
// The text without leading and trailing blanks and tabs.
std::string Trimmed(const std::string& text);
// True when the word is a decimal integer (an optional sign, then digits)
// that fits 32 bits; its value in `value`.
bool WordToInt(const std::string& word, int& value);
// A name for the data model: blanks and tabs inside are single blanks,
// none at the ends, other control characters dropped.
std::string CleanName(const std::string& text);
// A Genepop "Pop" line: its first word is "pop" in any case, and it has no comma.
bool IsGenepopPopLine(const std::string& line);
// Sets the error to the line and reason; returns false for the reader to return.
bool RejectAt(InputError& error, long line, const std::string& reason);

}  // namespace qvl
