/*
 * Gives the tests temporary folders, file access, runs of the qvl binary and a way to cut the run
 * record out of a log. RunQvl joins three processes by two pipes: one child becomes qvl, another
 * feeds its input, and the parent collects the output until end of file. Each process has to close
 * the pipe ends it does not need, since an open write end keeps a reader waiting.
 */
#include "testsupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qvltest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/qvltest.XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::string command = "rm -rf '" + path_ + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", path_.c_str());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

std::string DataPath(const std::string& name) { return std::string(QVL_TEST_DATA) + "/" + name; }
std::string ExamplePath(const std::string& name) { return std::string(QVL_EXAMPLE_DATA) + "/" + name; }

void ExecQvl(const std::vector<std::string>& args, const std::string& cwd) {
  if (chdir(cwd.c_str()) != 0) _exit(127);
  // execv takes pointers to mutable characters; the copies must stay unchanged once argv points
  // into them.
  std::vector<std::string> copies(args);
  std::string program = QVL_BINARY;
  std::vector<char*> argv{program.data()};
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  // Reached only when execv fails. _exit leaves the stdio buffers inherited from the test process
  // unflushed, so their text is not printed twice.
  _exit(127);
}

RunResult RunQvl(const std::vector<std::string>& args, const std::string& cwd, const std::string& input) {
  RunResult result;
  int inPipe[2];
  int outPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    close(inPipe[1]);
    close(outPipe[0]);
    ExecQvl(args, cwd);
  }
  close(inPipe[0]);
  // Without this close the read loop below would never see end of file, as the parent itself would
  // still hold a write end.
  close(outPipe[1]);
  // Write the input from a child so that a large output cannot block us.
  pid_t writer = fork();
  if (writer == 0) {
    close(outPipe[0]);
    std::size_t done = 0;
    while (done < input.size()) {
      // write may accept only part of the data, so done advances by the amount really taken.
      ssize_t n = write(inPipe[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(inPipe[1]);
    _exit(0);
  }
  // qvl sees the end of its input only once the parent's copy is closed as well as the writer's.
  close(inPipe[1]);
  char buffer[65536];
  ssize_t n;
  while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  close(outPipe[0]);
  int status = 0;
  waitpid(writer, &status, 0);
  // The second wait overwrites the writer's status, so the result reflects qvl alone.
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

KeepCwd::KeepCwd() {
  // If getcwd fails, cwd_ stays empty and the destructor changes nothing.
  char buffer[4097];
  if (getcwd(buffer, sizeof buffer) != nullptr) cwd_ = buffer;
}

KeepCwd::~KeepCwd() {
  if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) std::fprintf(stderr, "could not return to %s\n", cwd_.c_str());
}

std::string RunRecordOf(const std::string& log) {
  const std::size_t start = log.rfind("\nProgram: Quorvel ");
  const std::size_t end = log.rfind("\nRun ");
  if (start == std::string::npos || end == std::string::npos || end < start) return "";
  static const char* const kRecordLines[] = {
      "Program: ", "Command line: ", "Seed: ", "Conversions: ", "Heterozygosity range: ", "Data file warnings: ",
      "Threads: "};
  // The length includes the line feed at end: with start 10 and end 50 the record is characters 11
  // to 50. Every line therefore ends in a line feed, and the find below always succeeds.
  const std::string record = log.substr(start + 1, end - start);
  for (std::size_t pos = 0; pos < record.size();) {
    const std::size_t stop = record.find('\n', pos);
    const std::string line = record.substr(pos, stop - pos);
    bool known = false;
    for (const char* prefix : kRecordLines) known = known || line.rfind(prefix, 0) == 0;
    if (!known) return "";
    pos = stop + 1;
  }
  return record;
}

std::string WithoutRunRecord(const std::string& log) {
  const std::string record = RunRecordOf(log);
  if (record.empty()) return log;
  // The record follows an empty line of its own.
  std::size_t at = log.rfind(record);
  // Dropping one of the two line feeds removes the empty line: "a\n\n" before the record becomes
  // "a\n".
  if (at >= 2 && log[at - 1] == '\n' && log[at - 2] == '\n') --at;
  // Searched afresh because at may have moved back by one.
  const std::size_t after = log.rfind(record) + record.size();
  return log.substr(0, at) + log.substr(after);
}

}  // namespace qvltest
