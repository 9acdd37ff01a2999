// Names echoed to the console: control characters are shown in the escaped
// form \xHH, everything else as it is.
#include <gtest/gtest.h>

#include <string>

#include "output/ausgabe.h"

namespace {

TEST(ConsoleText, EscapesControlCharactersOnly) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Pop A %s \"q\" \\n", "Pop A %s \"q\" \\n"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\t\r\n\x7f\x01", "\\x09\\x0d\\x0a\\x7f\\x01"},
      // UTF-8 letters stay; the C1 controls U+0080..U+009F do not.
      {"Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x90\x88", "Z\xc3\xbcrich \xe2\x82\xac \xf0\x9f\x90\x88"},
      {"\xc2\x9b"
       "2J \xc2\xa0",
       "\\xc2\\x9b2J \xc2\xa0"},
      // Bytes outside a UTF-8 sequence: Latin-1 letters stay, C1 bytes do not.
      {"Z\xfcrich\xe9 \x9b"
       "2J \x85",
       "Z\xfcrich\xe9 \\x9b2J \\x85"},
      {"\xe2\x82", "\xe2\\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleText(c.text), c.shown);
}

// The catalogue's texts are shown through it: a name with an escape
// sequence reaches the console escaped.
TEST(ConsoleText, MessagesWithANameShowItEscaped) {
  testing::internal::CaptureStdout();
  AUSGABE(37, "\x1b]0;title\x07L1");
  AUSGABE(5, "\x1b[2JPop ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\\x1b]0;title\\x07L1 \\x1b[2JPop ");
}

}  // namespace
