// The command line as a library call, for a host program (the R package):
// one run with the given arguments, without the behaviours that belong to
// a process of its own. SIGINT and SIGTERM are only recorded (the run
// unwinds at its next checkpoint and the signal is handed back), the
// working folder is the caller's again afterwards, and what the run writes
// to standard output and standard error is captured and handed back
// instead of reaching the host's console.
#pragma once

#include <string>
#include <vector>

namespace qvl {

// The data set of an embedded run as it was read.
struct EmbeddedData {
  bool loaded = false;
  std::vector<std::string> populations;      // in data-set order
  std::vector<int> individuals;              // per population
  std::vector<std::string> loci;             // locus names
  std::vector<std::string> individualNames;  // display names, population by population
  long genotypes = 0;                        // individuals times loci
  long missing = 0;                          // genotypes with a missing allele
};

struct EmbeddedRun {
  // The command line's result: 1 after a run, -1 after an error, 0 after
  // -h or --version.
  int status = 0;
  // The signal that interrupted the run, or 0.
  int signal = 0;
  // Standard output and standard error of the run, in the order written.
  std::string console;
  // The result folder of the run; empty when none was made.
  std::string resultFolder;
  EmbeddedData data;
};

// Runs the command line with `arguments` (the words after the program
// name). Throws nothing: a failure inside the run ends it with status -1
// and its message in `console`.
EmbeddedRun RunEmbedded(const std::vector<std::string>& arguments);

}  // namespace qvl
