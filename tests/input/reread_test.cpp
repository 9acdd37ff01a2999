// A file that changes between the check and the read: the reader confirms
// what the check counted and rejects the file on any difference.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "input/datafile.h"
#include "testsupport.h"

namespace {

const std::string kHeader = "2\t\t\t\t\t\t\n\t\t\tA\ta\tB\tb\n";
const std::string kP1 = "P1\td\t1\t120\t124\t88\t90\n";
const std::string kP2 = "P2\th\t2\t122\t\t90\t90\n";
const std::string kP3 = "P3\td\t3\t120\t120\t88\t92\n";
// Three populations of 2, 1 and 2 individuals.
const std::string kChecked = kHeader + kP1 + kP1 + kP2 + kP3 + kP3;

struct Change {
  const char* what;
  std::string now;      // the file's content when it is read
  std::string message;  // what the reader says after "the file changed after it was checked: "
};

// Checks `checked`, then rewrites the same file with `now` and reads it.
int CheckThenRead(const std::string& checked, const std::string& now, std::string& output) {
  qvltest::TempDir dir;
  const std::string path = dir.file("data.dat");
  qvltest::WriteFile(path, checked);
  AnalyseDataObj obj;
  obj.DataFileName = "data.dat";
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return 99;
  }
  testing::internal::CaptureStdout();
  const int check = obj.CheckDataFile(file);
  int read = 99;
  if (check == 0) {
    qvltest::WriteFile(path, now);  // the same file, truncated and written anew
    read = obj.GetDataFile(file);
  }
  output = testing::internal::GetCapturedStdout();
  std::fclose(file);
  EXPECT_EQ(check, 0) << output;
  return read;
}

TEST(ChangedFile, TheReadRejectsWhatTheCheckDidNotCount) {
  const Change changes[] = {
      {"truncated: the last population lost", kHeader + kP1 + kP1 + kP2,
       "line 5: the file changed after it was checked: it now ends after 2 of the 3 populations counted"},
      {"truncated inside a population", kHeader + kP1 + kP1 + kP2 + kP3,
       "line 6: the file changed after it was checked: population \"P3\" now has 1 individuals, 2 were counted"},
      {"truncated to its header", kHeader, "it now ends after 0 of the 3 populations counted"},
      {"emptied", "", "the file changed after it was checked: nothing can be read any more"},
      {"grown: an individual more", kChecked + kP3,
       "line 8: the file changed after it was checked: population \"P3\" now has more than the 2 individuals counted"},
      {"grown: a population more", kChecked + "P4\td\t4\t1\t2\t3\t4\n",
       "line 8: the file changed after it was checked: it now holds more than the 3 populations counted"},
      {"an individual less in the middle", kHeader + kP1 + kP2 + kP3 + kP3,
       "line 4: the file changed after it was checked: population \"P1\" now has 1 individuals, 2 were counted"},
      {"a population renamed", kHeader + kP1 + kP1 + "Q2\th\t2\t122\t\t90\t90\n" + kP3 + kP3,
       "line 5: the file changed after it was checked: population 2 is now \"Q2\", it was \"P2\""},
      {"a locus more", "2\t\t\t\t\t\t\t\t\n\t\t\tA\ta\tB\tb\n" + kP1 + kP1 + kP2 + kP3 + kP3,
       "line 1: the file changed after it was checked: line 1 no longer gives 2 loci of 2 columns"},
      {"one column instead of two", "1" + kChecked.substr(1), "line 1 no longer gives 2 loci of 2 columns"},
  };
  for (const Change& c : changes) {
    std::string output;
    EXPECT_EQ(CheckThenRead(kChecked, c.now, output), -1) << c.what << "\n" << output;
    EXPECT_NE(output.find("\nError in data file \"data.dat\": "), std::string::npos) << c.what;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.what << "\n" << output;
  }
}

TEST(ChangedFile, ChangesTheCountsDoNotSeeAreRead) {
  // Other allele sizes and blank lines change no count: the file is read.
  std::string output;
  const std::string now = kHeader + "\n" + kP1 + "P1\td\t1\t130\t134\t98\t99\n\n" + kP2 + kP3 + kP3 + "\n\n";
  EXPECT_EQ(CheckThenRead(kChecked, now, output), 0) << output;
  EXPECT_EQ(output.find("changed"), std::string::npos) << output;
  EXPECT_EQ(CheckThenRead(kChecked, kChecked, output), 0) << output;
}

}  // namespace
