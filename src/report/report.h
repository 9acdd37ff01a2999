// The report of one result folder: "report.html" (self-contained XHTML with
// inline CSS and SVG, no scripts), its figures as separate SVG files, one
// Newick tree per population matrix; the page lists the tidy table
// "results.tsv" (Results::TidyTable) that is written beside it.
#pragma once

#include <string>
#include <vector>

#include "report/results.h"

namespace qvl {
namespace report {

struct OutputFile {
  std::string name;  // relative to the result folder
  std::string content;
};

// What a result file holds and which program reads it, from its name
// (relative to the result folder).
struct FileDescription {
  std::string holds;
  std::string program;
};
FileDescription DescribeFile(const std::string& path);

// Every file of the report but the tidy table. `written` lists the files of
// the result folder (relative paths, sorted) before the report's own files
// are added.
std::vector<OutputFile> BuildReport(const Results& results, const std::vector<std::string>& written);

// File name part made of a statistic name: letters, digits, '-' and '_' kept, others '_'.
std::string FilePart(const std::string& text);

}  // namespace report
}  // namespace qvl
