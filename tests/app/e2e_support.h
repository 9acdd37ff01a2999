// Helpers of the end-to-end tests: fixtures copied into a temporary
// folder, folder listings, and the parts of a run log.
#pragma once

#include <string>
#include <vector>

namespace apptest {

// Copies the fixture tests/data/app/<name> to <folder>/<as>.
void CopyFixture(const std::string& name, const std::string& folder, const std::string& as);
// The names in a folder that contain "_QVLresult", sorted.
std::vector<std::string> ResultFolders(const std::string& folder);
// Checks that `rest` consists only of empty lines and the run-log step
// lines of the known analyses, in pipeline order, followed by the end line
// "Run completed"; returns "" or what is wrong.
std::string CheckStepLines(const std::string& rest);
// The head of the settings block that every run log of small.dat starts with.
std::string SmallLogHead(const std::string& fileName);

}  // namespace apptest
