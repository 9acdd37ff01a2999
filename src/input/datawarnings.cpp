/*
 * Collects warnings in the order they are added and sorts a copy only when they are listed, so
 * console and file share one order. Print shows a capped list through ConsoleText; Write puts out
 * the full list as stored, then the settings' words.
 */
#include "input/datawarnings.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "output/ausgabe.h"
#include "output/resultfolder.h"

namespace qvl {

void DataWarnings::Add(long line, std::string text) { items_.push_back({line, std::move(text)}); }

std::vector<std::string> DataWarnings::Lines() const {
  std::vector<Item> sorted = items_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const Item& a, const Item& b) { return a.line < b.line; });
  std::vector<std::string> lines;
  lines.reserve(sorted.size());
  for (const Item& item : sorted)
    lines.push_back(item.line > 0 ? "line " + std::to_string(item.line) + ": " + item.text : item.text);
  return lines;
}

void DataWarnings::Print(const std::string& fileName) const {
  if (items_.empty()) return;
  const std::vector<std::string> lines = Lines();
  // Pushes out buffered normal output first, so that it precedes the warnings where both streams
  // share a terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "\nWarning: %zu possible mistake%s in data file \"%s\" (read as it stands):\n", lines.size(),
               lines.size() == 1 ? "" : "s", ConsoleText(fileName).c_str());
  for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
    std::fprintf(stderr, "  %s\n", ConsoleText(lines[i]).c_str());
  // With 23 warnings, 20 are shown and this reports 3 more; with exactly 20 it stays silent.
  if (lines.size() > kShown)
    std::fprintf(stderr, "  ... and %zu more (all of them are in Warnings.txt of the result folder)\n",
                 lines.size() - kShown);
  std::fflush(stderr);
}

bool DataWarnings::Write(ResultFolders& folders, const std::string& fileName) const {
  // True also when there was nothing to write; no file is opened then.
  if (items_.empty() && settings_.empty()) return true;
  FileHandle file = folders.OpenResult(folders.ResultFolder(), "Warnings.txt", "wb");
  if (!file) return false;
  if (!items_.empty()) {
    std::fprintf(file.get(), "Possible mistakes in data file %s (the file was read as it stands):\n", fileName.c_str());
    for (const std::string& line : Lines()) std::fprintf(file.get(), "%s\n", line.c_str());
  }
  if (!settings_.empty()) {
    std::fprintf(file.get(), "Words of the command line that may be mistakes (read as shown):\n");
    for (const std::string& line : settings_) std::fprintf(file.get(), "%s\n", line.c_str());
  }
  return folders.CloseResult(file);
}

}  // namespace qvl
