// Shared test helpers: temporary folders, whole-file reads and runs of the
// qvl binary.
#pragma once

#include <string>
#include <vector>

namespace qvltest {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole content of a file ("" when it cannot be read; see FileExists).
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// Path of a fixture in tests/data.
std::string DataPath(const std::string& name);
// Path of a bundled example data set in data/.
std::string ExamplePath(const std::string& name);

// Result of one run of the qvl binary.
struct RunResult {
  int status = -1;     // exit status (0..255), -1 when it did not exit normally
  std::string output;  // everything written to standard output
};

// In a forked child: runs qvl with the arguments in folder `cwd` in place of
// the child (exit status 127 when it cannot).
[[noreturn]] void ExecQvl(const std::vector<std::string>& args, const std::string& cwd);
// Runs qvl with the arguments in folder `cwd`, feeding `input` on standard input.
RunResult RunQvl(const std::vector<std::string>& args, const std::string& cwd, const std::string& input = "");

// Current working folder; restores it on destruction (tests that call
// functions which change the working folder use it).
class KeepCwd {
 public:
  KeepCwd();
  ~KeepCwd();

 private:
  std::string cwd_;
};

// The record of the run in a run log: its lines from "Program: Quorvel"
// up to the end line (each ending in a line feed), or "" when there is
// none or it holds a line of another kind.
std::string RunRecordOf(const std::string& log);
// The run log without that record and the empty line before it.
std::string WithoutRunRecord(const std::string& log);

}  // namespace qvltest
