// Helpers of the distance tests: the shared test data sets, and readers of
// the distance files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datasets.h"

namespace disttest {

using qvltest::BuildData;
using qvltest::Counter;
using qvltest::Ind;
using qvltest::Pop;
using DistRun = qvltest::AnalysisRun;

// Splits text into lines (without their line feeds).
std::vector<std::string> Lines(const std::string& text);
// Number of non-overlapping occurrences of needle in text.
int Occurrences(const std::string& text, const std::string& needle);

// One square matrix block of a distance file.
struct MatrixBlock {
  std::vector<std::string> labels;
  std::vector<std::vector<double>> values;
};
// Parses the plain (count-line) blocks of a matrix file.
std::vector<MatrixBlock> ParseMatrices(const std::string& text, int labelWidth);

}  // namespace disttest
