// Fuzzes the interactive menu with an arbitrary key stream on standard
// input, in an empty temporary working folder (so "!" finds no test data).
// Every input gets a fresh temporary folder, holding the key stream and the
// menu's working folder, which is removed again after the input: nothing is
// left in the temporary directory, however the process ends later.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/cmenu.h"

namespace {

// A fresh folder below the temporary directory, removed with all it holds
// when the object goes out of scope; the working folder is left first.
class ScratchFolder {
 public:
  ScratchFolder() {
    const std::string temp = std::filesystem::temp_directory_path().string();
    std::string pattern = temp + "/qvlfuzzmenu.XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    if (chdir("/") != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScratchFolder scratch;
  if (!scratch.ok()) return 0;
  const std::string keys = scratch.path() + "/keys";
  const std::string work = scratch.path() + "/work";
  if (mkdir(work.c_str(), 0700) != 0) return 0;
  std::FILE* file = std::fopen(keys.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  if (std::freopen(keys.c_str(), "rb", stdin) == nullptr) return 0;
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  if (chdir(work.c_str()) != 0) return 0;
  {
    CMenuAllg menu;
    menu.Run(0);
  }
  // The key file stays open as standard input until the next input; its
  // name is gone with the folder.
  return 0;
}
