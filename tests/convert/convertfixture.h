// A data file loaded into an AnalyseDataObj whose result folder is a fresh
// temporary folder (the working folder while the object lives).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/analysedataobj.h"
#include "testsupport.h"

namespace convtest {

class LoadedData {
 public:
  // Loads `path` (a data file) as if it had been named `baseName`.
  explicit LoadedData(const std::string& path, const std::string& baseName = "small.dat") {
    obj.DataFileName = baseName;
    obj.DataFileBaseName = baseName;
    obj.ResultFolderPath = dir.path();
    obj.Settings = CommandLineDefaultSettings();
    EXPECT_EQ(chdir(dir.path().c_str()), 0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return;
    checkResult = obj.CheckDataFile(file);
    if (checkResult == 0) readResult = obj.GetDataFile(file);
    std::fclose(file);
    obj.CountAllels();
    // The log starts after counting, so that it shows only the steps under test.
    obj.RunLog = FileHandle::Open("QVL.log", "wb");
  }
  bool ok() const { return checkResult == 0 && readResult == 0; }

  // Loads the IM locus information file `path` into the loci.
  int ReadIM(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return -100;
    int r = obj.ReadIMInfo(file);
    std::fclose(file);
    return r;
  }
  // A result file, relative to the result folder.
  std::string Result(const std::string& name) const { return qvltest::ReadFile(dir.file(name)); }
  bool Exists(const std::string& name) const { return qvltest::FileExists(dir.file(name)); }
  // The run log so far.
  std::string Log() {
    if (obj.RunLog) std::fflush(obj.RunLog.get());
    return qvltest::ReadFile(dir.file("QVL.log"));
  }
  // The working folder now.
  static std::string Cwd() {
    char buf[4097];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
  }

  qvltest::KeepCwd keep;
  qvltest::TempDir dir;
  AnalyseDataObj obj;
  int checkResult = -100;
  int readResult = -100;
};

}  // namespace convtest
