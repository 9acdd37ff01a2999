// The end of a command-line run: the summary on the console, the record
// of the run in the run log (enough to repeat it byte for byte), and -o.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "numeric/workers.h"
#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

// Every file below `folder`, relative to it, with its content.
std::map<std::string, std::string> FolderContents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).generic_string()] = qvltest::ReadFile(entry.path().string());
  return files;
}

// The text of the line that starts with `prefix` in `text`, "" when none does.
std::string LineStarting(const std::string& text, const std::string& prefix) {
  std::size_t at = text.rfind("\n" + prefix);
  if (at == std::string::npos) return "";
  ++at;
  return text.substr(at, text.find('\n', at) - at);
}

const std::vector<std::string> kRandomised = {"-fst",       "pairwise", "global", "n=30",      "-dist",
                                              "population", "POSA",     "n=3",    "-hetrange", "n=3"};

TEST(RunRecord, SummaryAndLogLinesOnAFixture) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("cats.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  std::vector<std::string> args = {"-i", "cats.dat"};
  args.insert(args.end(), kRandomised.begin(), kRandomised.end());
  args.insert(args.end(), {"-format", "arlequin", "-seed", "5", "-o", "out dir"});
  const qvltest::RunResult r = qvltest::RunQvl(args, dir.path());
  ASSERT_EQ(r.status, 1) << r.output;
  const std::string folder = fs::canonical(dir.path()).string() + "/out dir/cats.dat_QVLresult00";
  ASSERT_TRUE(fs::is_directory(folder)) << r.output;
  EXPECT_TRUE(apptest::ResultFolders(dir.path()).empty()) << "-o moves the result folder away from the data";

  // The summary: where, how many files, the headline results, the status.
  const std::size_t files = FolderContents(folder).size();
  const std::string summary = r.output.substr(r.output.rfind("\n\nResults: ") + 2);
  EXPECT_EQ(LineStarting("\n" + summary, "Results: "), "Results: " + folder + " (" + std::to_string(files) + " files)");
  EXPECT_EQ(LineStarting(summary, "Global F-statistics: ").rfind("Global F-statistics: Fst 0.", 0), 0u) << summary;
  EXPECT_NE(LineStarting(summary, "Global F-statistics: ").find("(p 0."), std::string::npos) << summary;
  // The pairs at a false-discovery rate of 0.05: their q-values in results.tsv.
  long discoveries = 0;
  {
    std::istringstream tsv(qvltest::ReadFile(folder + "/results.tsv"));
    for (std::string line; std::getline(tsv, line);) {
      std::vector<std::string> cells;
      std::istringstream in(line);
      for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
      if (cells.size() == 13 && cells[0] == "pairwise F" && cells[1] == "Fst" && cells[4] == "all" &&
          cells[12] != "NA" && std::stod(cells[12]) < 0.05)
        ++discoveries;
    }
  }
  EXPECT_EQ(LineStarting(summary, "Pairwise Fst: "),
            "Pairwise Fst: 0 of 136 pairs significant at 0.05 after Bonferroni, " + std::to_string(discoveries) +
                " at a false-discovery rate of 0.05 (with 30 permutations no pair can pass Bonferroni: the smallest "
                "p-value, 1/30, times 136 pairs is 4.5333; 2721 permutations or more are needed)")
      << "with 30 permutations no corrected p-value reaches 0.05\n"
      << summary;
  EXPECT_EQ(LineStarting(summary, "Largest population distance POSA: ").empty(), false) << summary;
  EXPECT_EQ(summary.substr(summary.size() - 14), "Run completed\n") << summary;
  EXPECT_EQ(summary.find("Not done"), std::string::npos) << summary;

  // The record of the run in the run log, before its end line.
  const std::string log = qvltest::ReadFile(folder + "/QVL.log");
  const std::string record = qvltest::RunRecordOf(log);
  const std::string qvl = LineStarting(log, "Command line: ").substr(14);
  EXPECT_EQ(record,
            "Program: Quorvel 4.05\n"
            "Command line: " +
                qvl.substr(0, qvl.find(' ')) +
                " -i cats.dat -fst pairwise global n=30 -dist population POSA n=3 -hetrange n=3 -format arlequin "
                "-seed 5 -o 'out dir'\n"
                "Seed: 5 (given)\n"
                "Conversions: msvar no, Arlequin yes, Migrate/LAMARC no, IM no, allele sizes in repeat units no\n"
                "Heterozygosity range: 3 replicas, loci linked no, individuals sampled no, random discarding no, "
                "zero correction yes, replica files yes\n"
                "Threads: " +
                std::to_string(qvl::ThreadCount(0)) + "\n");
  EXPECT_EQ(log.substr(log.size() - 14), "Run completed\n");
}

// A skipped part of the analyses is named in the summary with the reason.
TEST(RunRecord, SummaryNamesWhatWasNotDone) {
  qvltest::TempDir dir;
  apptest::CopyFixture("small.dat", dir.path(), "small.dat");
  const qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat", "-fst", "pairwise", "beta"}, dir.path());
  ASSERT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("\nNot done: pairwise F-statistics: with beta they run only when global is named too\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(
      r.output.find("\nNot done: permutation tests: beta without both global and pairwise runs no permutations\n"),
      std::string::npos)
      << r.output;
}

// Without the report the headline results are still there.
TEST(RunRecord, HeadlinesWithoutTheReport) {
  qvltest::TempDir dir;
  apptest::CopyFixture("small.dat", dir.path(), "small.dat");
  const qvltest::RunResult r =
      qvltest::RunQvl({"-i", "small.dat", "-fst", "global", "n=20", "-seed", "2", "-report", "off"}, dir.path());
  ASSERT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("\nGlobal F-statistics: Fst "), std::string::npos) << r.output;
  EXPECT_FALSE(qvltest::FileExists(dir.file("small.dat_QVLresult00/report.html")));
}

// The same options and seed give the same folder, whether the seed was
// given or came from the clock and was taken from the run log.
TEST(RunRecord, LoggedSeedRepeatsTheRun) {
  qvltest::TempDir dir;
  qvltest::WriteFile(dir.file("cats.dat"), qvltest::ReadFile(qvltest::ExamplePath("nancycats.dat")));
  auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"-i", "cats.dat"};
    args.insert(args.end(), kRandomised.begin(), kRandomised.end());
    args.insert(args.end(), extra.begin(), extra.end());
    const qvltest::RunResult r = qvltest::RunQvl(args, dir.path());
    EXPECT_EQ(r.status, 1) << r.output;
  };
  run({"-seed", "1234"});
  run({"-seed", "1234"});
  run({});  // from the clock
  const std::string clockLog = qvltest::ReadFile(dir.file("cats.dat_QVLresult02/QVL.log"));
  const std::string seedLine = LineStarting(clockLog, "Seed: ");
  ASSERT_EQ(seedLine.find(" (from the clock; -seed "), seedLine.find(' ', 6)) << seedLine;
  const std::string seed = seedLine.substr(6, seedLine.find(' ', 6) - 6);
  run({"-seed", seed});

  // Everything but the run log is the same, and the run logs differ only in
  // their command line and the origin of the seed.
  auto withoutRecordLines = [](std::map<std::string, std::string> files) {
    std::string& log = files["QVL.log"];
    for (const char* prefix : {"Command line: ", "Seed: "}) {
      const std::string line = LineStarting(log, prefix);
      log.erase(log.rfind(line), line.size());
    }
    return files;
  };
  const auto first = FolderContents(dir.file("cats.dat_QVLresult00"));
  ASSERT_GT(first.size(), 20u);
  EXPECT_TRUE(first.at("F-Statistic/FST_WC84-pValue.xls").size() > 0);
  EXPECT_EQ(FolderContents(dir.file("cats.dat_QVLresult01")), first);
  const auto clock = withoutRecordLines(FolderContents(dir.file("cats.dat_QVLresult02")));
  const auto repeated = withoutRecordLines(FolderContents(dir.file("cats.dat_QVLresult03")));
  EXPECT_EQ(clock.size(), repeated.size());
  for (const auto& [name, content] : clock) EXPECT_EQ(repeated.count(name) ? repeated.at(name) : "", content) << name;
}

// -o names a folder that is made when missing; one that cannot be used ends
// the run with 255 and no result folder.
TEST(RunRecord, ResultParentIsMadeOrRefused) {
  qvltest::TempDir dir;
  apptest::CopyFixture("small.dat", dir.path(), "small.dat");
  qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat", "-o", "new"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  r = qvltest::RunQvl({"-i", "small.dat", "-o:new"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(apptest::ResultFolders(dir.file("new")),
            (std::vector<std::string>{"small.dat_QVLresult00", "small.dat_QVLresult01"}));
  qvltest::WriteFile(dir.file("plain"), "x");
  r = qvltest::RunQvl({"-i", "small.dat", "-o", "plain"}, dir.path());
  EXPECT_EQ(r.status, 255) << r.output;
  EXPECT_NE(r.output.find("as the folder of the result folders: it is no folder"), std::string::npos) << r.output;
  EXPECT_TRUE(apptest::ResultFolders(dir.path()).empty());
}

// Nested folders are made as by `mkdir -p`, also below a link to a folder;
// a file or a dangling link on the way refuses the run. -o without a folder
// (an unset variable in a script) is an error, not the data file's folder.
TEST(RunRecord, ResultParentNestedOrMissing) {
  qvltest::TempDir dir;
  apptest::CopyFixture("small.dat", dir.path(), "small.dat");
  qvltest::RunResult r = qvltest::RunQvl({"-i", "small.dat", "-o", "a/b/c/"}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(apptest::ResultFolders(dir.file("a/b/c")), std::vector<std::string>{"small.dat_QVLresult00"});
  ASSERT_EQ(symlink("a", dir.file("link").c_str()), 0);
  r = qvltest::RunQvl({"-i", "small.dat", "-o", dir.file("link/d/e")}, dir.path());
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(apptest::ResultFolders(dir.file("a/d/e")), std::vector<std::string>{"small.dat_QVLresult00"});
  qvltest::WriteFile(dir.file("plain"), "x");
  ASSERT_EQ(symlink("nowhere", dir.file("dangling").c_str()), 0);
  for (const char* refused : {"plain/sub", "dangling/sub"}) {
    r = qvltest::RunQvl({"-i", "small.dat", "-o", refused}, dir.path());
    EXPECT_EQ(r.status, 255) << refused << r.output;
    EXPECT_NE(r.output.find("as the folder of the result folders: "), std::string::npos) << r.output;
  }
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-i", "small.dat", "-o"},
                                               std::vector<std::string>{"-i", "small.dat", "-o", "-seed", "1"}}) {
    r = qvltest::RunQvl(args, dir.path());
    EXPECT_EQ(r.status, 255) << r.output;
    EXPECT_NE(r.output.find("-o needs the folder for the result folders\n\nSetting is incorrect!"), std::string::npos)
        << r.output;
  }
  EXPECT_TRUE(apptest::ResultFolders(dir.path()).empty());
}

}  // namespace
