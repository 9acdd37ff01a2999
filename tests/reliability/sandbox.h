// Helpers of the reliability tests: runs of the qvl binary in a deep,
// private folder tree, so that any file written outside the run's own
// result folder is found afterwards.
#pragma once

#include <string>
#include <vector>

#include "testsupport.h"

namespace qvlrel {

// Every option of every analysis, with few bootstraps, permutations and
// replicas, and a fixed seed.
std::vector<std::string> AllAnalyses(const std::string& dataFile);

// Makes every run of the binary end abnormally on a sanitizer report (the
// sanitizers would otherwise exit with status 1, the status of a completed
// run) and on a runaway loop (a CPU-time limit per child process). Called
// by every test before its first run; only the child processes are affected.
void PrepareChildRuns();

// A run folder `levels` folders deep below a fresh temporary folder:
// root/d/d/.../run. Names of data files and result folders are relative to
// run().
class Sandbox {
 public:
  explicit Sandbox(int levels = 14);
  const std::string& root() const { return root_.path(); }
  const std::string& run() const { return run_; }
  std::string file(const std::string& name) const { return run_ + "/" + name; }
  // Copies the fixture tests/data/reliability/NAME into the run folder.
  void CopyFixture(const std::string& name) const;
  // Every path below root() (relative to root(), folders with a trailing
  // "/") that is neither an ancestor of run() nor one of `allowed` nor
  // inside one of the folders in `allowedTrees`.
  std::vector<std::string> StrayPaths(const std::vector<std::string>& allowed,
                                      const std::vector<std::string>& allowedTrees) const;

 private:
  qvltest::TempDir root_;
  std::string run_;
  std::string runRelative_;
};

// Names of the entries of a folder (not recursive), sorted.
std::vector<std::string> ListFolder(const std::string& folder);

}  // namespace qvlrel
