// The report's warnings section: the findings of the error report are
// counted (not the lines of its file), and the data-file warnings are
// listed while they are few, else counted with a pointer to Warnings.txt.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testsupport.h"

namespace {

struct WarningsCase {
  const char* name;
  std::string data;
  std::vector<std::string> items;  // the list items of the section; empty: "None."
};

// Split populations P0 ... P(n-1), each coming back once: n data-file warnings.
std::string SplitPopulations(int n) {
  std::string text = "1\t\t\t.\n\t\t\tL1\n";
  for (int round = 0; round < 2; ++round)
    for (int p = 0; p < n; ++p) text += "P" + std::to_string(p) + "\td\t1\t" + std::to_string(100 + p % 3) + "\n";
  return text;
}

const WarningsCase kCases[] = {
    // Step sizes found where no repeat length is given are no finding.
    {"NoFinding", "2\t\t\t.\t.\n\t\t\tL1\tL1b\nA\td\t1\t120\t122\nB\td\t1\t124\t126\n", {}},
    {"FindingsCounted",
     "1\t\t\t2\t2\n\t\t\t0\t0\n\t\t\tL1\tL2\nA\td\t1\t120\t100\nA\td\t1\t123\t102\nB\td\t1\t400\t104\n",
     {"Errorreport.txt lists 3 suspicious allele sizes or steps at 1 locus."}},
    {"DataFileWarningListed",
     "1\t\t\t.\n\t\t\tL1\nA\td\t1\t120\nB\td\t1\t122\nA\td\t1\t124\n",
     {"Data file, line 5: population &quot;A&quot; is split into 2 runs of lines (lines 3 and 5); each run is read "
      "as a population of its own."}},
    {"ManyDataFileWarningsCounted",
     SplitPopulations(21),
     {"The data file has 21 possible mistakes (read as it stands); Warnings.txt lists them."}},
};

void PrintTo(const WarningsCase& c, std::ostream* os) { *os << c.name; }

class ReportWarnings : public ::testing::TestWithParam<WarningsCase> {};

TEST_P(ReportWarnings, CountsFindingsAndShowsTheDataFileWarnings) {
  const WarningsCase& c = GetParam();
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("w.dat"), c.data);
  const qvltest::RunResult run = qvltest::RunQvl({"-i", "w.dat"}, dir.path());
  ASSERT_EQ(run.status, 1) << run.output;
  const std::string html = qvltest::ReadFile(dir.file("w.dat_QVLresult00/report.html"));
  const std::size_t heading = html.find("<h3>Warnings</h3>");
  ASSERT_NE(heading, std::string::npos);
  const std::size_t end = html.find("</section>", heading);
  const std::string section = html.substr(heading, end - heading);
  std::vector<std::string> items;
  for (std::size_t at = section.find("<li>"); at != std::string::npos; at = section.find("<li>", at + 4))
    items.push_back(section.substr(at + 4, section.find("</li>", at) - at - 4));
  EXPECT_EQ(items, c.items) << section;
  if (c.items.empty()) {
    EXPECT_NE(section.find("<p>None.</p>"), std::string::npos) << section;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportWarnings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WarningsCase>& info) { return info.param.name; });

}  // namespace
