/*
 * Runs shell commands through popen and judges them by exit status. HaveR probes for Rscript first
 * and then loads the packages in one R process, while RunR runs a script from a temporary folder;
 * both go through ShellOutput.
 */
#include "peers.h"

#include <sys/wait.h>

#include <cstdio>

#include "testsupport.h"

namespace qvltest {

std::string ShellOutput(const std::string& command, int* status) {
  std::string out;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  // pclose gives a wait status, not the exit code: on Linux an exit with 3 arrives as 768. A shell
  // ended by a signal gives -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HaveR(const std::vector<std::string>& packages) {
  int status = 0;
  ShellOutput("command -v Rscript >/dev/null 2>&1", &status);
  if (status != 0) return false;
  std::string load;
  for (const std::string& p : packages) load += "suppressMessages(library(" + p + "));";
  ShellOutput("Rscript -e '" + load + "' >/dev/null 2>&1", &status);
  return status == 0;
}

std::string RunR(const std::string& script, const std::vector<std::string>& args, bool* ok) {
  TempDir dir;
  WriteFile(dir.file("peer.R"), script);
  std::string command = "Rscript " + dir.file("peer.R");
  for (const std::string& a : args) command += " '" + a + "'";
  int status = 0;
  std::string out = ShellOutput(command + " 2>/dev/null", &status);
  if (ok) *ok = status == 0;
  // Partial output of a failed script is dropped.
  return status == 0 ? out : std::string();
}

}  // namespace qvltest
