// Population names that differ only in leading or trailing blanks or in
// case print alike in the result tables: the check warns on standard error.
#include <gtest/gtest.h>

#include <string>

#include "inputtest.h"

namespace {

const std::string kHeader = "1\t\t\t\n\t\t\tL\n";

// The warnings of checking a file with these population names, one individual each.
std::string WarningsFor(const std::vector<std::string>& names) {
  std::string text = kHeader;
  for (const std::string& name : names) text += name + "\td\t1\t120\n";
  testing::internal::CaptureStderr();
  auto loaded = inputtest::LoadText(text);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.output.find("Warning"), std::string::npos) << "warnings belong on standard error";
  return warnings;
}

TEST(AlikeNames, WarnsNamingEveryNameOfASet) {
  const struct {
    std::vector<std::string> names;
    std::string warnings;  // the whole standard error
  } cases[] = {
      {{"A", "A ", " A"},
       "\nWarning: the population names \"A\", \"A \" and \" A\" differ only in leading or trailing blanks or in "
       "case; they are different populations, but their rows look alike in the result tables\n"},
      {{"Pop1", "pop1", "B", "b", "c"},
       "\nWarning: the population names \"B\" and \"b\" differ only in leading or trailing blanks or in case; they are "
       "different populations, but their rows look alike in the result tables\n"
       "\nWarning: the population names \"Pop1\" and \"pop1\" differ only in leading or trailing blanks or in case; "
       "they are different populations, but their rows look alike in the result tables\n"},
      // Control characters in a name are shown escaped.
      {{"\x1b[1mX", "\x1b[1mx"},
       "\nWarning: the population names \"\\x1b[1mX\" and \"\\x1b[1mx\" differ only in leading or trailing blanks or "
       "in case; they are different populations, but their rows look alike in the result tables\n"},
      // The same name coming back, and names that differ otherwise, give no warning.
      {{"A", "B", "A", "AA", "A-"}, ""},
      // (An empty name first would begin the file's third line with a tab.)
      {{" ", "", "  "},
       "\nWarning: the population names \" \", \"\" and \"  \" differ only in leading or trailing blanks or in "
       "case; they are different populations, but their rows look alike in the result tables\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(WarningsFor(c.names), c.warnings);
}

}  // namespace
