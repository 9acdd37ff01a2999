#include "sandbox.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qvlrel {

namespace fs = std::filesystem;

std::vector<std::string> AllAnalyses(const std::string& dataFile) {
  return {"-i",    dataFile,   "-dist",   "population", "individual", "POSA",   "FSS",      "ADA",  "KSC",  "DMS",
          "ASD",   "CAS",      "DSG",     "n=2",        "-fst",       "global", "pairwise", "beta", "n=20", "-format",
          "msvar", "arlequin", "migrate", "im",         "-hetrange",  "n=10",   "-seed",    "7"};
}

namespace {

// Adds `extra` to the options in the environment variable `name`.
void AppendOptions(const char* name, const std::string& extra) {
  const char* old = std::getenv(name);
  std::string value = old && *old ? std::string(old) + ":" + extra : extra;
  setenv(name, value.c_str(), 1);
}

}  // namespace

void PrepareChildRuns() {
  static bool done = false;
  if (done) return;
  done = true;
  // A report must never end in a normal exit: abort, so that the run's
  // status is -1 whatever the report.
  AppendOptions("ASAN_OPTIONS", "abort_on_error=1");
  AppendOptions("UBSAN_OPTIONS", "halt_on_error=1:abort_on_error=1:print_stacktrace=1");
  AppendOptions("LSAN_OPTIONS", "abort_on_error=1");
  // A child that loops is killed by SIGXCPU (status -1). The limit is
  // inherited by every child; this process itself uses far less.
  rlimit limit{};
  if (getrlimit(RLIMIT_CPU, &limit) == 0) {
    const rlim_t wanted = 240;
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted) {
      limit.rlim_cur = wanted;
      setrlimit(RLIMIT_CPU, &limit);
    }
  }
}

Sandbox::Sandbox(int levels) {
  run_ = root_.path();
  for (int i = 0; i < levels; ++i) {
    runRelative_ += "d/";
  }
  runRelative_ += "run";
  run_ = root_.path() + "/" + runRelative_;
  fs::create_directories(run_);
}

void Sandbox::CopyFixture(const std::string& name) const {
  fs::copy_file(qvltest::DataPath("reliability/" + name), file(name), fs::copy_options::overwrite_existing);
}

std::vector<std::string> Sandbox::StrayPaths(const std::vector<std::string>& allowed,
                                             const std::vector<std::string>& allowedTrees) const {
  std::vector<std::string> stray;
  const fs::path base(root_.path());
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(base, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    std::string rel = fs::relative(it->path(), base).generic_string();
    const bool folder = it->is_directory() && !it->is_symlink();
    // Ancestors of the run folder, and the run folder itself.
    if (folder && (runRelative_ == rel || runRelative_.compare(0, rel.size() + 1, rel + "/") == 0)) continue;
    bool ok = false;
    for (const std::string& a : allowed)
      if (rel == runRelative_ + "/" + a) ok = true;
    for (const std::string& t : allowedTrees) {
      const std::string tree = runRelative_ + "/" + t;
      if (rel == tree || rel.compare(0, tree.size() + 1, tree + "/") == 0) ok = true;
    }
    if (!ok) stray.push_back(folder ? rel + "/" : rel);
  }
  return stray;
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qvlrel
