// Fuzzes the interactive menu with an arbitrary key stream on standard
// input, in an empty temporary working folder (so "!" finds no test data).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cmenu.h"

namespace {
std::string g_folder;  // the working folder of the menu
std::string g_keys;    // the key stream, kept outside the working folder
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/qvlfuzzmenu.XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_folder = pattern;
  char keysPattern[] = "/tmp/qvlfuzzkeys.XXXXXX";
  if (mkdtemp(keysPattern) == nullptr) std::abort();
  g_keys = std::string(keysPattern) + "/k";
  if (chdir(g_folder.c_str()) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(g_keys.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  if (std::freopen(g_keys.c_str(), "rb", stdin) == nullptr) return 0;
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  if (chdir(g_folder.c_str()) != 0) return 0;
  {
    CMenuAllg menu;
    menu.Run(0);
  }
  return 0;
}
