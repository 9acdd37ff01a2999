// The console message catalogue: every progress, status and error message
// of the analyses is printed by its code.
#pragma once

#include <string>

// Prints the fixed output of `code`; `text` is used where the message has a
// place for it (pass nullptr otherwise). Codes without a fixed output print
// the text (or a line end when there is none).
void AUSGABE(int code, const char* text);
// Prints a short labelled number (codes 45, 57, 76, 66, 67; others the bare number).
void AUSGABE(int code, int number);

// A progress mark or per-replicate line: printed as AUSGABE prints it, or
// in a quiet run only the interrupt checkpoint that every message is.
void ProgressMark(bool quiet, int code, const char* text);
void ProgressMark(bool quiet, int code, int number);

// ---- names echoed to the console ----
// `text` as it is written to the console: every control character (bytes
// below 0x20, 0x7f, C1 controls U+0080..U+009F in UTF-8, and bytes
// 0x80..0x9f outside a UTF-8 sequence) becomes the visible form \xHH, so
// that names from a data file cannot steer the terminal. Everything else is
// kept as it is. Result files keep names unchanged.
std::string ConsoleText(const std::string& text);
