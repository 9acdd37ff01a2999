/*
 * Turns written program output back into lines, match counts and numeric matrices for the tests to
 * compare. ParseMatrices works on the result of Lines and relies on the empty line that ends each
 * block.
 */
#include "distfixture.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace disttest {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int Occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

std::vector<MatrixBlock> ParseMatrices(const std::string& text, int labelWidth) {
  std::vector<MatrixBlock> blocks;
  const std::vector<std::string> lines = Lines(text);
  std::size_t i = 0;
  while (i < lines.size()) {
    // A line that is no number counts as 0 rows, so a NEXUS head ends in the exception below.
    const int n = std::atoi(lines[i].c_str());
    ++i;
    MatrixBlock block;
    for (int r = 0; r < n; ++r, ++i) {
      const std::string& line = lines.at(i);
      block.labels.push_back(line.substr(0, static_cast<std::size_t>(labelWidth)));
      std::istringstream values(line.substr(static_cast<std::size_t>(labelWidth)));
      std::vector<double> row;
      double v;
      while (values >> v) row.push_back(v);
      block.values.push_back(row);
    }
    if (i >= lines.size() || !lines[i].empty()) throw std::runtime_error("matrix block not followed by an empty line");
    ++i;
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace disttest
