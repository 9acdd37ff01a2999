// Fuzzes the IM locus information reader on a loaded two-locus data set.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/analysedataobj.h"

namespace {
// One individual in each of two populations, with two allele columns per locus. It stays constant,
// so only the locus information varies between inputs.
const char kData[] =
    "2\t\t\t7\t\t9\t\n"
    "\t\t\tL1\tL1b\tL2\tL2b\n"
    "A\td\t1\t120\t124\t88\t90\n"
    "B\th\t2\t122\t122\t90\t92\n";

std::FILE* FileWith(const void* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  // An empty input still yields a valid, empty file.
  if (size > 0) std::fwrite(data, 1, size, file);
  // Puts the position back at the start, which is also required when a stream switches from
  // writing to reading.
  std::rewind(file);
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  std::FILE* dataFile = FileWith(kData, std::strlen(kData));
  std::FILE* imFile = FileWith(data, size);
  if (dataFile != nullptr && imFile != nullptr) {
    AnalyseDataObj object;
    object.DataFileName = "fuzz.dat";
    if (object.CheckDataFile(dataFile) == 0) {
      // The check has already read from this stream, so the reader needs it back at the start.
      std::rewind(dataFile);
      // The fuzzed file is read only once the loci are loaded, since its contents go into them.
      if (object.GetDataFile(dataFile) == 0) object.ReadIMInfo(imFile);
    }
  }
  if (dataFile != nullptr) std::fclose(dataFile);
  if (imFile != nullptr) std::fclose(imFile);
  return 0;
}
