// Peer programs of the statistical tests (R with its packages): whether they
// are installed, and their output.
#pragma once

#include <string>
#include <vector>

namespace qvltest {

// Standard output of a shell command; its exit status to *status.
std::string ShellOutput(const std::string& command, int* status = nullptr);
// Rscript is installed and loads every package named.
bool HaveR(const std::vector<std::string>& packages);
// Runs an R script (written to a temporary file) with the arguments; its
// standard output, or "" with *ok false when it fails.
std::string RunR(const std::string& script, const std::vector<std::string>& args, bool* ok);

}  // namespace qvltest
