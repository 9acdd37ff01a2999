// Warnings about likely mistakes in a data file that the reading rules
// accept as they stand (a split population, a blank inside a field, allele
// text that is no number, a short line, names alike but for case or
// blanks): collected by the check with their line numbers, shown on
// standard error and written to "Warnings.txt" in the result folder.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class ResultFolders;

namespace qvl {

class DataWarnings {
 public:
  // How many warnings the console shows; the rest are only counted there.
  static constexpr std::size_t kShown = 20;

  // One warning; `line` is the 1-based line it concerns (0: the whole file).
  void Add(long line, std::string text);
  // A warning about the run's settings rather than the data file (a word
  // of the command line): written to "Warnings.txt" after the data file's
  // warnings, under a heading of its own. Not counted by size(), not
  // printed by Print (the front end shows it when it reads the word) and
  // not removed by clear().
  void AddSetting(std::string text) { settings_.push_back(std::move(text)); }
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }
  void clear() { items_.clear(); }
  // The warnings in line order, each "line N: text" (or the text alone).
  std::vector<std::string> Lines() const;
  // Prints a heading naming the file, at most kShown warnings and the
  // number of the others on standard error (nothing when there are none).
  void Print(const std::string& fileName) const;
  // Writes every warning to "Warnings.txt" in the current result folder of
  // `folders` (the data file's, then the settings'); nothing when there are none. False when the file could not
  // be written.
  bool Write(ResultFolders& folders, const std::string& fileName) const;

 private:
  struct Item {
    long line;
    std::string text;
  };
  std::vector<Item> items_;
  std::vector<std::string> settings_;
};

}  // namespace qvl
