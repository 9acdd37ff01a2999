/*
 * Turns the text of a coordinates file into one point per population of the data, and measures the
 * distance between two such points. The file is read whole into a string, then split into lines
 * and fields and checked in one pass that stops at the first bad line. Points are placed by the
 * population's position in the data, not by line order, so a caller can match them to other
 * per-population values by index.
 */
#include "ibd/coordinates.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace qvl {
namespace ibd {

namespace {

// A finite decimal number with nothing else in the field but blanks around it.
bool ParseCoordinate(const std::string& field, double& value) {
  const char* begin = field.c_str();
  while (*begin == ' ') ++begin;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would reject a good number.
  errno = 0;
  value = std::strtod(begin, &end);
  // An empty or blank field leaves end at begin. The finiteness test refuses "inf" and "nan",
  // which strtod itself accepts.
  if (end == begin || errno == ERANGE || !std::isfinite(value)) return false;
  while (*end == ' ') ++end;
  return *end == '\0';
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text of the coordinates file; false when it cannot be read or is
// not a regular file (a folder, a device or a pipe is never read).
bool ReadText(const std::string& path, std::string& text) {
  struct stat info;
  // Checked before opening, because fopen on a pipe without a writer would block.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before the file is closed.
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

bool ReadCoordinates(const std::string& text, const std::vector<std::string>& names, bool latlon,
                     std::vector<Point>& points, std::string& error) {
  std::map<std::string, int> population;
  for (std::size_t p = 0; p < names.size(); ++p) population.emplace(names[p], static_cast<int>(p));
  // 0 marks a population that no line has named yet, which works because line numbers start at 1.
  std::vector<int> lineOf(names.size(), 0);
  points.assign(names.size(), Point{0, 0});
  std::map<std::string, int> seen;  // name -> line
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Without a final newline, end is the text size and start lands one past it, which ends the
    // loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trimmed(line).empty()) continue;
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Empty fields are kept: a name, a tab, 1 and a tab give three fields, and the empty last one
    // is then refused as a number.
    while (true) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    if (fields.size() != 3) {
      error = where + "expected a population name and two coordinates separated by tabs, found " +
              std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields");
      return false;
    }
    const std::string name = fields[0];
    double values[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      if (!ParseCoordinate(fields[static_cast<std::size_t>(k) + 1], values[k])) {
        error = where + "\"" + fields[static_cast<std::size_t>(k) + 1] + "\" is not a number";
        return false;
      }
    }
    if (latlon && !(std::fabs(values[0]) <= 90.0)) {
      error = where + "latitude " + Trimmed(fields[1]) + " is outside -90 ... 90 degrees";
      return false;
    }
    if (latlon && !(std::fabs(values[1]) <= 180.0)) {
      error = where + "longitude " + Trimmed(fields[2]) + " is outside -180 ... 180 degrees";
      return false;
    }
    // Tested before the lookup in the data, so a repeated name is an error even when the data does
    // not hold it.
    const auto earlier = seen.find(name);
    if (earlier != seen.end()) {
      error =
          where + "population \"" + name + "\" is named twice (first on line " + std::to_string(earlier->second) + ")";
      return false;
    }
    seen.emplace(name, number);
    const auto p = population.find(name);
    if (p == population.end()) continue;
    points[static_cast<std::size_t>(p->second)] = Point{values[0], values[1]};
    lineOf[static_cast<std::size_t>(p->second)] = number;
  }
  for (std::size_t p = 0; p < names.size(); ++p) {
    if (lineOf[p] != 0) continue;
    error = "no line names population \"" + names[p] + "\" of the data file";
    return false;
  }
  return true;
}

bool CheckCoordinatesFile(const std::string& path, const std::vector<std::string>& names, bool latlon,
                          std::vector<Point>& points, std::string& error) {
  std::string text;
  if (!ReadText(path, text)) {
    error = "cannot be read (it is missing, unreadable or not a regular file)";
    return false;
  }
  return ReadCoordinates(text, names, latlon, points, error);
}

// The sine squares make the date line harmless: longitudes 179 and -179 on the equator differ by
// 358 degrees, but give the same h as 2 degrees, about 222 km.
double Distance(const Point& a, const Point& b, bool latlon) {
  if (!latlon) return std::hypot(a.first - b.first, a.second - b.second);
  constexpr double kRadian = 3.14159265358979323846 / 180.0;
  const double lat1 = a.first * kRadian, lat2 = b.first * kRadian;
  const double dLat = lat2 - lat1, dLon = (b.second - a.second) * kRadian;
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can lift h just above 1 for opposite points, where asin would return NaN.
  return 2 * kEarthRadiusKm * std::asin(std::sqrt(std::min(1.0, h)));
}

}  // namespace ibd
}  // namespace qvl
