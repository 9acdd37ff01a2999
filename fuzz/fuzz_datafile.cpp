// Fuzzes the data-file check and the reader with arbitrary file contents.
#include <cstdint>
#include <cstdio>

#include "core/analysedataobj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::rewind(file);
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  {
    AnalyseDataObj object;
    object.DataFileName = "fuzz.dat";
    if (object.CheckDataFile(file) == 0) {
      std::rewind(file);
      if (object.GetDataFile(file) == 0 && object.DataSet) {
        // Every locus must hold the populations the check announced.
        for (int l = 1; l <= object.DataSet->GetLociAnzahl(); ++l)
          if (object.DataSet->Locus(l).numPops != object.PopulationCount) __builtin_trap();
      }
    }
  }
  std::fclose(file);
  return 0;
}
