// The console message catalogue: every progress, status and error message
// of the analyses is printed by its code.
#pragma once

// Prints the fixed output of `code`; `text` is used where the message has a
// place for it (pass nullptr otherwise). Codes without a fixed output print
// the text (or a line end when there is none).
void AUSGABE(int code, const char* text);
// Prints a short labelled number (codes 45, 57, 76, 66, 67; others the bare number).
void AUSGABE(int code, int number);
