// The regions file of the AMOVA: one line "population name<TAB>region name"
// per population.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova.h"

namespace qvl {
namespace amova {

// Regions are numbered in order of first appearance: lines placing A in North, B in South and C in
// North give the names North, South and regionOf 0, 1, 0. On false, regions may be partly filled
// and only error is meaningful.
bool ParseRegions(const std::string& text, const std::vector<std::string>& populations, Regions& regions,
                  std::string& error) {
  regions = Regions();
  regions.regionOf.assign(populations.size(), -1);
  std::map<std::string, int> regionIndex;
  std::map<std::string, int> namedOn;  // population name -> line
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Files with CRLF line ends keep the carriage return after getline; left in place it would
    // become part of the region name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string where = "regions file, line " + std::to_string(number) + ": ";
    const std::size_t tab = line.find('\t');
    // Exactly one tab is accepted. Spaces around the names are not trimmed, so they count when
    // names are compared.
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos) {
      error = where + "expected \"population name<TAB>region name\", found \"" + line + "\"";
      return false;
    }
    const std::string pop = line.substr(0, tab), region = line.substr(tab + 1);
    if (pop.empty() || region.empty()) {
      error = where + (pop.empty() ? "the population name is empty" : "the region name is empty");
      return false;
    }
    const auto seen = namedOn.find(pop);
    if (seen != namedOn.end()) {
      error = where + "population \"" + pop + "\" was named already on line " + std::to_string(seen->second);
      return false;
    }
    namedOn[pop] = number;
    bool known = false;
    // The index offered is the next free one. emplace ignores it for a known region and returns
    // the entry with the earlier index.
    const auto r = regionIndex.emplace(region, static_cast<int>(regions.names.size()));
    if (r.second) regions.names.push_back(region);
    // The loop runs on after a match, so populations sharing a name all get the region.
    for (std::size_t p = 0; p < populations.size(); ++p)
      if (populations[p] == pop) {
        regions.regionOf[p] = r.first->second;
        known = true;
      }
    if (!known) {
      error = where + "the data set has no population \"" + pop + "\"";
      return false;
    }
  }
  // Catches populations that no line named, still at -1. Empty text fails here too, as soon as
  // there is one population.
  for (std::size_t p = 0; p < populations.size(); ++p)
    if (regions.regionOf[p] < 0) {
      error = "regions file: population \"" + populations[p] + "\" is in no region (no line names it)";
      return false;
    }
  return true;
}

bool ReadRegions(const std::string& path, const std::vector<std::string>& populations, Regions& regions,
                 std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "regions file \"" + path + "\" cannot be read";
    return false;
  }
  std::ostringstream text;
  text << file.rdbuf();
  return ParseRegions(text.str(), populations, regions, error);
}

}  // namespace amova
}  // namespace qvl
