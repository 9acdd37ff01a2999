// Fuzzes the data-file check and the reader with arbitrary file contents,
// and the Genepop and Structure readers in front of them: whatever those
// accept must convert into a file that the check and the reader accept.
#include <cstdint>
#include <cstdio>

#include "core/analysedataobj.h"
#include "input/foreigninput.h"

namespace {

// Check and read; every locus must hold the populations the check announced.
// Returns whether both accepted the file.
bool CheckAndRead(std::FILE* file) {
  AnalyseDataObj object;
  object.DataFileName = "fuzz.dat";
  if (object.CheckDataFile(file) != 0) return false;
  std::rewind(file);
  if (object.GetDataFile(file) != 0 || !object.DataSet) return false;
  for (int l = 1; l <= object.DataSet->GetLociAnzahl(); ++l)
    if (object.DataSet->Locus(l).numPops != object.PopulationCount) __builtin_trap();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::rewind(file);
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  CheckAndRead(file);

  // The same content detected, and forced as Genepop and as Structure (with
  // and without layout words).
  qvl::InputChoice choices[4];
  choices[1].format = qvl::InputFormat::Genepop;
  choices[2].format = qvl::InputFormat::Structure;
  choices[3].format = qvl::InputFormat::Structure;
  choices[3].layout.rows = 2;
  choices[3].layout.loci = 2;
  choices[3].layout.label = 1;
  choices[3].layout.popLabel = 1;
  for (const qvl::InputChoice& choice : choices) {
    std::rewind(file);
    qvl::LoadSource source;
    if (!source.Prepare(file, "fuzz.dat", choice)) continue;
    std::FILE* stream = source.Stream(file);
    if (stream == file) continue;  // the program's own format, read above
    if (!CheckAndRead(stream)) __builtin_trap();
  }
  std::fclose(file);
  return 0;
}
