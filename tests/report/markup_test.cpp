// Names from the data reach the report and its figures only through Escape:
// markup characters become references, and bytes that XML 1.0 does not allow
// (control characters, broken UTF-8) become U+FFFD, so the files stay well-formed.
#include <gtest/gtest.h>

#include <string>

#include "report/markup.h"

namespace {

using qvl::report::Escape;
using qvl::report::Markup;

struct EscapeCase {
  const char* name;
  std::string text;
  std::string escaped;
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeText : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeText, GivesWellFormedXml) { EXPECT_EQ(Escape(GetParam().text), GetParam().escaped); }

const std::string kReplacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeText,
    ::testing::Values(EscapeCase{"Markup", "a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
                      EscapeCase{"TabAndLineFeedKept", "a\tb\nc", "a\tb\nc"},
                      EscapeCase{"ControlCharacters", std::string("a\rb\x01") + '\0' + "\x7F",
                                 "a" + kReplacement + "b" + kReplacement + kReplacement + kReplacement},
                      EscapeCase{"ValidUtf8Kept", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x90\x88",
                                 "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x90\x88"},
                      EscapeCase{"LoneLatin1Byte", "Z\xFCrich", "Z" + kReplacement + "rich"},
                      EscapeCase{"TruncatedSequence", "a\xE2\x82", "a" + kReplacement + kReplacement},
                      EscapeCase{"OverlongLead", "\xC0\xAF", kReplacement + kReplacement}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// `n` times U+FFFD.
std::string Replaced(int n) {
  std::string text;
  for (int k = 0; k < n; ++k) text += kReplacement;
  return text;
}

// What is no character XML may hold becomes one U+FFFD per byte; the
// characters next to those ranges are kept.
INSTANTIATE_TEST_SUITE_P(
    NoXmlCharacter, EscapeText,
    ::testing::Values(EscapeCase{"Surrogate", "a\xED\xA0\x80", "a" + Replaced(3)},
                      EscapeCase{"OverlongLessThan", "\xE0\x80\xBC", Replaced(3)},
                      EscapeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBD", Replaced(4)},
                      EscapeCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", Replaced(4)},
                      // U+FFFF, U+FFFE, U+FDD0, U+1FFFF.
                      EscapeCase{"NonCharacters", "\xEF\xBF\xBF\xEF\xBF\xBE\xEF\xB7\x90\xF0\x9F\xBF\xBF", Replaced(13)},
                      // U+D7FF, U+E000, U+FFFD, then U+FDEF (replaced), U+FDF0, U+10FFFD.
                      EscapeCase{
                          "EdgesKept", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD\xEF\xB7\xAF\xEF\xB7\xB0\xF4\x8F\xBF\xBD",
                          "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD" + Replaced(3) + "\xEF\xB7\xB0\xF4\x8F\xBF\xBD"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

// Attribute values and text go through Escape; finished fragments do not.
TEST(Markup, EscapesTextAndAttributesButNotRawFragments) {
  Markup inner;
  inner.Element("b", "x<y");
  Markup outer;
  outer.Open("p", {{"title", "\"A&B\""}}).Text("1 < 2 ").Raw(inner.Finish());
  EXPECT_EQ(outer.Finish(), "<p title=\"&quot;A&amp;B&quot;\">1 &lt; 2 <b>x&lt;y</b></p>\n");
}

}  // namespace
