// The interactive menu: six pages of settings, single-key commands read
// from standard input, and runs on the data loaded once (each run into a
// new numbered result folder).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/analysedataobj.h"
#include "core/settings.h"

class CMenuAllg {
 public:
  CMenuAllg() = default;
  virtual ~CMenuAllg() = default;
  CMenuAllg(const CMenuAllg&) = delete;
  CMenuAllg& operator=(const CMenuAllg&) = delete;

  virtual int WriteHeader(int flag);
  virtual int WriteMenu(int flag);
  virtual int AnalyseCommand(int flag);
  virtual int WriteInformation(int what);
  virtual int GetVersion(int& major, int& minor, int flag);
  virtual int DoWork(int flag);

  // The menu loop until a quit key (or the end of standard input); 0.
  int Run(int flag);
  // The next character of standard input, line feeds skipped; EOF at the end.
  int GetTaste();

  // ---- state, for tests ----
  int Page() const { return page_; }
  const RunSettings& Settings() const { return settings_; }
  const std::string& DataFileName() const { return names_[0]; }
  int NameCount() const { return nameCount_; }
  bool DataLoaded() const { return data_ != nullptr; }

 private:
  // Page keys; each returns false when the page does not know the key.
  bool MainKey(int key);
  bool DistanceMenuKey(int key);
  bool DistanceSettingsKey(int key);
  bool FstSettingsKey(int key);
  bool ConversionKey(int key);
  bool HetRangeKey(int key);

  void WriteMainPage();
  void WriteDistanceMenuPage();
  void WriteDistanceSettingsPage();
  void WriteFstPage();
  void WriteConversionPage();
  void WriteHetRangePage();

  // One blank-delimited word of standard input (leading white space
  // skipped), of which the first `limit` characters are kept; false at the
  // end of input with no word.
  bool ReadWord(std::string& word, std::size_t limit);
  // Reads a number typed at a prompt; false (nothing changed) when the
  // word is not a number or the input has ended.
  bool ReadInt(int& value);
  bool ReadReal(double& value);
  void EnterFileName();
  void EnterIMFileName();
  void DropData();

  int page_ = 0;
  std::array<std::string, 10> names_;  // data file names; only the first is used
  std::unique_ptr<std::string> imFileName_;
  int nameCount_ = 0;
  // The session's drawing state and factorial table, lent to every data set
  // loaded, so that the draws and the table continue from load to load.
  qvl::DrawState draws_;
  CFactorial factorials_;
  std::unique_ptr<AnalyseDataObj> data_;
  RunSettings settings_ = MenuDefaultSettings();
  bool inputEnded_ = false;
  std::string startFolder_;  // working folder of Run; fresh loads resolve names from here
};
