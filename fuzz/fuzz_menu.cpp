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
#include <vector>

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

// The argument with a relative path made absolute against the working
// folder of the start: corpus folders, and the paths of the options that
// name files, would otherwise be taken in each input's scratch folder.
std::string Absolute(const std::string& argument, const std::string& start) {
  const char* const pathOptions[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-seed_inputs="};
  std::size_t from = 0;
  if (!argument.empty() && argument[0] == '-') {
    for (const char* option : pathOptions)
      if (argument.rfind(option, 0) == 0) from = std::char_traits<char>::length(option);
    if (from == 0) return argument;
  }
  if (from >= argument.size() || argument[from] == '/') return argument;
  return argument.substr(0, from) + start + "/" + argument.substr(from);
}

}  // namespace

// libFuzzer reads its arguments after this call, so the absolute forms are
// the ones it uses.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  const std::string start = std::filesystem::current_path().string();
  for (int i = 0; i < *argc; ++i) arguments.push_back(i == 0 ? (*argv)[i] : Absolute((*argv)[i], start));
  for (std::string& a : arguments) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
  return 0;
}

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
