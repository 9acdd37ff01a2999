#include "e2e_support.h"

#include <dirent.h>

#include <algorithm>

#include "testsupport.h"

namespace apptest {

void CopyFixture(const std::string& name, const std::string& folder, const std::string& as) {
  qvltest::WriteFile(folder + "/" + as, qvltest::ReadFile(qvltest::DataPath("app/" + name)));
}

std::vector<std::string> ResultFolders(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.find("_QVLresult") != std::string::npos) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string CheckStepLines(const std::string& rest) {
  // Step texts by pipeline position; texts of one analysis share a rank.
  struct Step {
    const char* text;
    int rank;
  };
  static const Step kSteps[] = {
      {"Count Allels...", 0},
      {"Count Allels per Individual ...", 0},
      {"     Calculated Gst", 1},  // Gst runs inside the overview sheet
      {"Make Overview...", 1},
      {"Generate Errorreport...", 2},
      {"Create tabular result files...", 3},
      {"Make Group results...", 4},
      {"Make Genepop files...", 5},
      {"     and datasheet convertion...", 5},
      {"Create msvar/beaumont ...", 6},
      {"Create Arlequin ...", 6},
      {"Create Migrate/LAMARC ...", 6},
      {"Create IM-formated population pair files", 7},
      {"Calculate Distances...", 8},
      {"Calculate Individual Distances...", 9},
      {"Do some F-statistics...", 10},
      {"Calculate heterosygosity range as a sampling artefact", 11},
  };
  // The lines after the settings block: empty lines and the step texts of
  // the analyses, in pipeline order, every line ended by a line feed, then
  // the record of the run (its last line the thread count) and last the end
  // line of a completed run.
  if (!rest.empty() && rest.back() != '\n') return "the log does not end with a line feed";
  const std::string endLine = "\nRun completed\n";
  if (rest.size() < endLine.size() || rest.compare(rest.size() - endLine.size(), endLine.size(), endLine) != 0)
    return "the log does not end with the line 'Run completed'";
  const std::string record = qvltest::RunRecordOf(rest);
  if (record.empty()) return "the log has no run record before its end line";
  const std::size_t threads = record.rfind("\nThreads: ");
  if (threads == std::string::npos || record.find('\n', threads + 1) != record.size() - 1 ||
      record.find_first_not_of("0123456789\n", threads + 10) != std::string::npos || record[threads + 10] == '0')
    return "the run record does not end with a thread count line";
  const std::size_t stepsEnd = rest.size() - endLine.size() + 1 - record.size();
  int lastRank = -1;
  std::size_t pos = 0;
  while (pos < stepsEnd) {
    const std::size_t end = rest.find('\n', pos);
    const std::string text = rest.substr(pos, end - pos);
    pos = end + 1;
    if (text.empty()) continue;
    const Step* found = nullptr;
    for (const Step& s : kSteps)
      if (text == s.text) found = &s;
    if (found == nullptr) return "unknown step line '" + text + "'";
    if (found->rank < lastRank) return "step '" + text + "' out of order";
    lastRank = found->rank;
  }
  return "";
}

std::string SmallLogHead(const std::string& fileName) {
  return "Quorvel-Log\n"
         "\tVersion: 4.05\n"
         "\n"
         "Filename: " +
         fileName +
         "\n"
         "Number of Loci\t\t: 2\n"
         "Number of Populations\t: 2\n"
         "Format : 2\n"
         "\n";
}

}  // namespace apptest
