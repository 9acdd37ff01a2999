// Helpers of the data-input tests: load a data file given as text through
// the check and the reader, and print the loaded data set as text.
#pragma once

#include <memory>
#include <string>

#include "core/analysedataobj.h"

namespace inputtest {

struct Loaded {
  int check = 99;      // result of CheckDataFile
  int read = 99;       // result of GetDataFile (99 when the check rejected the file)
  std::string output;  // everything printed on standard output
  std::unique_ptr<AnalyseDataObj> obj;
};

// Writes `content` to a temporary file, opens it and runs the check and,
// when the check accepts it, the reader. DataFileName is `shownName`.
Loaded LoadText(const std::string& content, const std::string& shownName = "test.dat");
// The same on an existing file.
Loaded LoadFile(const std::string& path, const std::string& shownName);

// Counts, header values, names and every chromosome (allele/info word) of
// the loaded data set, one line per locus and population.
std::string Dump(const AnalyseDataObj& obj);

// Runs ReadIMInfo on `content` (written to a temporary file).
int ReadIM(AnalyseDataObj& obj, const std::string& content, std::string* output = nullptr);

// Replaces every "\n" of text by `lineEnd`.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd);

}  // namespace inputtest
