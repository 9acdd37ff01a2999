// The coordinates file of the isolation-by-distance analysis: one line per
// population, its name and two coordinates separated by tabs (x and y in
// any unit, or latitude and longitude in decimal degrees), and the
// geographic distance between two populations.
#pragma once

#include <string>
#include <vector>

namespace qvl {
namespace ibd {

struct Point {
  double first;   // x, or the latitude in degrees
  double second;  // y, or the longitude in degrees
};

// Mean radius of the Earth in kilometres (the IUGG mean radius R1).
constexpr double kEarthRadiusKm = 6371.0088;

// Reads the text of a coordinates file for the populations `names` (in
// data order): `points` gets one point per population. Empty lines and
// lines of blanks are skipped; a line ending in CR LF is read without the
// CR. False, with `error` naming the line and what is wrong, for a line
// without three tab-separated fields, a coordinate that is no finite
// decimal number (or, with latlon, a latitude outside -90 ... 90 or a
// longitude outside -180 ... 180), a population named twice, and a
// population of the data that the file does not name. Names the data does
// not hold are left out.
bool ReadCoordinates(const std::string& text, const std::vector<std::string>& names, bool latlon,
                     std::vector<Point>& points, std::string& error);

// Reads the coordinates file at `path` (ReadCoordinates); false with
// `error` also when the file cannot be read or is not a regular file.
bool CheckCoordinatesFile(const std::string& path, const std::vector<std::string>& names, bool latlon,
                          std::vector<Point>& points, std::string& error);

// The distance between two points: Euclidean, or with latlon the
// great-circle distance in kilometres (haversine formula).
double Distance(const Point& a, const Point& b, bool latlon);

}  // namespace ibd
}  // namespace qvl
