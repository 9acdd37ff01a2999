/*
 * Runs qvl on copies of data files in temporary folders and reads back the table it writes. Each
 * result function holds its folder path in a function-local static, so the first call pays for the
 * run and later calls get the same string. A failed run is remembered as an empty string, so
 * callers check for that before building paths.
 */
#include "reportrun.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "peers.h"
#include "testsupport.h"

namespace reporttest {

namespace {

std::string RunOnce(const qvltest::TempDir& dir, const std::string& data, const std::vector<std::string>& options) {
  qvltest::WriteFile(dir.file("data.dat"), qvltest::ReadFile(data));
  std::vector<std::string> args = {"-i", "data.dat"};
  args.insert(args.end(), options.begin(), options.end());
  const qvltest::RunResult run = qvltest::RunQvl(args, dir.path());
  // Exit status 1 is the success value here; 0 counts as a failure too.
  if (run.status != 1) return "";
  return dir.file("data.dat_QVLresult00");
}

}  // namespace

const std::string& NancycatsResult() {
  // Must stay ahead of folder: statics are destroyed in reverse order, so the directory object
  // outlives the path into it.
  static const qvltest::TempDir dir;
  static const std::string folder = RunOnce(dir, qvltest::ExamplePath("nancycats.dat"),
                                            {"-dist", "population", "POSA", "DSG", "-fst", "pairwise", "global", "beta",
                                             "locus", "n=50", "-hetrange", "n=10", "-seed", "5"});
  return folder;
}

const std::string& IndividualResult() {
  static const qvltest::TempDir dir;
  static const std::string folder =
      RunOnce(dir, qvltest::ExamplePath("nancycats.dat"), {"-dist", "individual", "POSA", "DSG", "-seed", "5"});
  return folder;
}

const std::string& BootstrapResult() {
  static const qvltest::TempDir dir;
  static const std::string folder =
      RunOnce(dir, qvltest::ExamplePath("nancycats.dat"),
              {"-dist", "population", "individual", "POSA", "DSG", "n=100", "-seed", "5"});
  return folder;
}

const std::string& SmallResult() {
  static const qvltest::TempDir dir;
  static const std::string folder = RunOnce(dir, qvltest::DataPath("app/small.dat"), {});
  return folder;
}

std::string Shell(const std::string& command, int* status) { return qvltest::ShellOutput(command, status); }

bool Have(const std::string& program) {
  int status = 0;
  Shell("command -v '" + program + "' >/dev/null 2>&1", &status);
  return status == 0;
}

const std::vector<std::string>* Tidy::Find(const std::string& key) const {
  const auto it = index.find(key);
  // Points into rows, so it is valid only while rows is left unchanged.
  return it == index.end() ? nullptr : &rows[it->second];
}

Tidy ReadTidy(const std::string& path) {
  Tidy t;
  std::istringstream in(qvltest::ReadFile(path));
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Splitting by hand keeps empty cells, even a last one: "a\t\tb\t" gives "a", "", "b", "".
    for (;;) {
      const std::size_t tab = line.find('\t', start);
      cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (first) {
      t.header = cells;
      first = false;
      continue;
    }
    // Shorter rows are stored but cannot be found by key. A repeated key keeps its last row,
    // leaving index smaller than rows.
    if (cells.size() >= 5)
      t.index[cells[0] + "|" + cells[1] + "|" + cells[2] + "|" + cells[3] + "|" + cells[4]] = t.rows.size();
    t.rows.push_back(cells);
  }
  return t;
}

}  // namespace reporttest
