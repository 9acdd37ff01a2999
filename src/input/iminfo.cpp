// The IM locus information file: per locus an inheritance scalar and a
// mutation rate, in the layout of the genotype file it belongs to.
#include <cstdio>
#include <cstring>

#include "output/ausgabe.h"
#include "input/datafile.h"

int GetIMData(Datensatz* data, long loci, const char* fields, const char* lineEnd, int kind,
              int columnFormat) {
  const char* pos = fields;
  for (long locus = 1; locus <= loci; ++locus) {
    double value = qvl::ParseRealField(pos, lineEnd);
    for (int c = 1; c < columnFormat; ++c) qvl::SkipField(pos, lineEnd);
    int i = static_cast<int>(locus);
    if (kind != 0)
      data->AccessInheritanceScalar(i) = value;
    else
      data->AccessMutationRate(i) = value;
  }
  return 0;
}

int GetIMData(Datensatz* data, long loci, char* fields, int kind, int columnFormat) {
  return GetIMData(data, loci, fields, fields + std::strcspn(fields, "\r\n"), kind, columnFormat);
}

int LoadedData::ReadIMInfo(std::FILE* file) {
  using qvl::LineWindow;
  if (file == nullptr) return -1;
  if (const int ready = qvl::ReadyToRead(*this); ready != 0) return ready;
  LineWindow window(file);
  if (!window.Start()) return -1;
  LineWindow::Status status = LineWindow::Status::Line;
  // The header lines, the name line last, are not interpreted.
  for (int line = 0; line < HeaderLines && status == LineWindow::Status::Line; ++line) status = window.Next();
  while (status == LineWindow::Status::Line && (status = window.Next()) == LineWindow::Status::Line) {
    if (window.length() == 0) continue;  // an empty line sets nothing
    const char* pos = window.begin();
    const char* end = window.end();
    int kind = *pos == 'm' ? 0 : 1;
    for (int i = 0; i < 3; ++i) qvl::SkipField(pos, end);
    GetIMData(DataSet.get(), LociCount, pos, end, kind, ColumnFormat);
  }
  if (status == LineWindow::Status::TooLong) {
    std::printf("\nError in IM locus information file: line %ld: the line is %zu bytes or longer\n",
                window.lineNumber(), qvl::kReadWindow);
    std::fflush(stdout);
    return -1;
  }
  if (status == LineWindow::Status::ReadError) {
    std::printf("\nError in IM locus information file: the file cannot be read\n");
    std::fflush(stdout);
    return -1;
  }
  return 0;
}
