// The reports of the end-to-end runs in a real headless browser: the DOM
// holds the sections and figures, nothing fails to load, the screenshot is
// not blank; the report and its figures are well-formed XML.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "reportrun.h"
#include "testsupport.h"

namespace {

// Tries the two command names in order, so the headless shell wins when both are found. The empty
// string tells the browser tests to skip.
std::string Browser() {
  for (const char* name : {"chromium-headless-shell", "chromium"})
    if (reporttest::Have(name)) return name;
  return "";
}

// Builds only the common start of the command. It ends without a space, so callers begin what they
// append with one. The user data folder keeps the run apart from the user's own browser profile.
std::string BrowserCommand(const std::string& browser, const qvltest::TempDir& profile) {
  std::string cmd = browser +
                    " --headless --disable-gpu --no-first-run --disable-background-networking "
                    "--disable-component-update --disable-sync --user-data-dir='" +
                    profile.path() + "'";
  // Chromium refuses to start as root while its sandbox is on.
  if (geteuid() == 0) cmd += " --no-sandbox";
  return cmd;
}

struct ReportCase {
  const char* name;
  // A function, not a path: the folder is asked for inside a test body, not when the parameter
  // list is built during static initialisation.
  const std::string& (*folder)();
  std::vector<const char*> sections;
  // Lower bound for two counts: the .svg files beside the report and the figure elements in its
  // DOM.
  int minFigures;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReportCase.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, IsWellFormedXml) {
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string& folder = GetParam().folder();
  ASSERT_FALSE(folder.empty());
  int status = 0;
  // The line breaks are needed because Python allows no `for` after a semicolon. A parse error
  // ends Python with a non-zero status, and its traceback reaches `out` through 2>&1.
  const std::string out = reporttest::Shell(
      "cd '" + folder +
          "' && /usr/bin/python3 -c \"import glob,xml.etree.ElementTree as E\n"
          "for f in ['report.html']+sorted(glob.glob('*.svg')): E.parse(f)\nprint(len(glob.glob('*.svg')))\" 2>&1",
      &status);
  ASSERT_EQ(status, 0) << out;
  // On success the output is just the number of .svg files, at least 9 for nancycats.
  EXPECT_GE(std::stoi(out), GetParam().minFigures);
}

TEST_P(Report, LoadsInAHeadlessBrowser) {
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no headless browser (Debian package chromium-headless-shell or chromium)";
  const std::string& folder = GetParam().folder();
  ASSERT_FALSE(folder.empty());
  const std::string url = "file://" + folder + "/report.html";
  qvltest::TempDir profile;
  int status = 0;
  // The DOM comes on standard output while the browser's log goes to a file, so log lines can't be
  // mistaken for page content.
  const std::string dom =
      reporttest::Shell(BrowserCommand(browser, profile) + " --enable-logging=stderr --v=0 --dump-dom '" + url +
                            "' 2>'" + profile.file("log.txt") + "'",
                        &status);
  ASSERT_EQ(status, 0);
  // The match needs id as the first attribute of the section; other attributes may follow it.
  for (const char* id : GetParam().sections)
    EXPECT_NE(dom.find(std::string("<section id=\"") + id + "\""), std::string::npos) << id;
  int figures = 0;
  for (std::size_t at = dom.find("<figure"); at != std::string::npos; at = dom.find("<figure", at + 1)) ++figures;
  EXPECT_GE(figures, GetParam().minFigures);
  EXPECT_NE(dom.find("<svg"), std::string::npos);
  // Nothing to load: no scripts, no external references, and no load error in the log.
  EXPECT_EQ(dom.find("<script"), std::string::npos);
  // These are plain text searches over the whole DOM, so visible text containing "src=" or an
  // internal url(#...) reference fails too.
  EXPECT_EQ(dom.find("src="), std::string::npos);
  EXPECT_EQ(dom.find("href="), std::string::npos);
  EXPECT_EQ(dom.find("url("), std::string::npos);
  const std::string log = qvltest::ReadFile(profile.file("log.txt"));
  EXPECT_EQ(log.find("net::ERR"), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to load"), std::string::npos) << log;
}

// The style sheet reaches the browser: the computed font of the body is the
// one it names. A copy of the report gets a script that writes the font
// into the DOM (the report itself has no script).
TEST_P(Report, StyleSheetApplies) {
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no headless browser (Debian package chromium-headless-shell or chromium)";
  const std::string& folder = GetParam().folder();
  ASSERT_FALSE(folder.empty());
  std::string page = qvltest::ReadFile(folder + "/report.html");
  const std::size_t body = page.rfind("</body>");
  ASSERT_NE(body, std::string::npos);
  // Placed before the closing tag, the script runs when document.body already exists and before
  // the DOM is dumped.
  page.insert(body,
              "<script>document.body.setAttribute('data-font',getComputedStyle(document.body).fontFamily)</script>");
  qvltest::TempDir profile;
  qvltest::WriteFile(profile.file("page.html"), page);
  int status = 0;
  const std::string dom = reporttest::Shell(
      BrowserCommand(browser, profile) + " --dump-dom 'file://" + profile.file("page.html") + "' 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  // The dump writes the quotes inside the attribute as &quot;. The computed value is the declared
  // font list, so DejaVu Sans need not be installed.
  EXPECT_NE(dom.find("data-font=\"&quot;DejaVu Sans&quot;, Arial, Helvetica, sans-serif\""), std::string::npos)
      << dom.substr(0, 600);
}

// A screenshot with more than one colour in it (the colours are counted by
// Python's imaging library, Debian package python3-pil).
TEST_P(Report, ScreenshotIsNotBlank) {
  const std::string browser = Browser();
  if (browser.empty()) GTEST_SKIP() << "no headless browser (Debian package chromium-headless-shell or chromium)";
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
  int status = 0;
  reporttest::Shell("/usr/bin/python3 -c 'import PIL.Image' 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "Python's imaging library is not installed (Debian package python3-pil)";
  const std::string& folder = GetParam().folder();
  ASSERT_FALSE(folder.empty());
  qvltest::TempDir profile;
  qvltest::TempDir shot;
  reporttest::Shell("cd '" + shot.path() + "' && " + BrowserCommand(browser, profile) +
                        " --window-size=1200,1600 --screenshot='" + shot.file("page.png") + "' 'file://" + folder +
                        "/report.html' >/dev/null 2>&1",
                    &status);
  // Success is judged by the image file; `status` is set again by the next command.
  ASSERT_TRUE(qvltest::FileExists(shot.file("page.png")));
  // getcolors gives None above its limit; 1<<24 is the number of possible RGB colours, so a count
  // always comes back.
  const std::string colours = reporttest::Shell(
      "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\n"
      "im=Image.open(sys.argv[1]).convert('RGB'); print(len(im.getcolors(1<<24)))\" '" +
          shot.file("page.png") + "'",
      &status);
  ASSERT_EQ(status, 0) << colours;
  // A page of one flat colour would give 1.
  EXPECT_GT(std::stoi(colours), 10) << "the screenshot is blank";
}

// The lambda's result ends each test name, as in EndToEnd/Report.StyleSheetApplies/small, so case
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Report,
    ::testing::Values(ReportCase{"nancycats",
                                 &reporttest::NancycatsResult,
                                 {"data", "descriptive", "distances", "fstatistics", "hetrange", "files"},
                                 9},
                      ReportCase{"small", &reporttest::SmallResult, {"data", "descriptive", "files"}, 1}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

}  // namespace
