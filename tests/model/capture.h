// Runs a writer on a temporary file and returns what it wrote.
#pragma once

#include <cstdio>
#include <string>

namespace modeltest {

template <typename Writer>
std::string Capture(Writer write) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) return "<no temporary file>";
  write(f);
  std::fflush(f);
  std::rewind(f);
  std::string text;
  int c;
  while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

}  // namespace modeltest
