// Fuzzes the option parser: the input is split at NUL bytes into options,
// each applied in turn as the command line applies its collected options.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/cczqvl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  CCommandZeileQVL line;
  std::string option;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == 0) {
      if (line.AnalyseCommando(option.c_str()) < 0) break;
      option.clear();
    } else {
      option.push_back(static_cast<char>(data[i]));
    }
  }
  return 0;
}
