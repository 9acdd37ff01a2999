// One input file of the program IM for every pair of populations: the loci
// typed in both with their inheritance scalar and mutation rate, then every
// typed gene copy as a number of steps above the smallest size of the locus.
#include <cstdio>
#include <string>
#include <vector>

#include "app/analysedataobj.h"
#include "app/ausgabe.h"
#include "convert/safename.h"

namespace {
constexpr std::size_t kMaxPath = 4096;
}  // namespace

int AnalyseDataObj::MakeIMFormat() {
  if (!(Settings.Switches & SW_FMT_IM)) return 0;
  if (!DataSet) return -4;
  if (PopCounts.empty()) CountAllels();
  if (PopCounts.empty()) return -4;

  AUSGABE(100, nullptr);
  int folder = EnterSubFolder("Formats&Data", 63, 64);
  if (folder != 0) return folder;
  folder = EnterSubFolder("IM_Format", 63, 64, true);
  if (folder != 0) {
    ReturnToResultFolder();
    return folder;
  }

  const std::vector<int> steps = CalcLocusSteps();
  const Datensatz& data = *DataSet;
  const int nPops = data.GetPopAnzahl();
  const int nLoci = data.GetLociAnzahl();
  bool allWritten = true;
  for (int a = 0; a < nPops - 1; ++a) {
    const std::string nameA = data.GetPopName(a + 1);
    for (int b = a + 1; b < nPops; ++b) {
      const std::string nameB = data.GetPopName(b + 1);
      FileHandle file = WriteIMHeader(a, b, nameA, nameB);
      if (!file) {
        // Reported; the remaining pairs are still written.
        AUSGABE(103, nullptr);
        allWritten = false;
        continue;
      }
      for (int l = 0; l < nLoci; ++l)
        WriteIMLocus(file.get(), a, b, l, nameA, nameB, steps[static_cast<std::size_t>(l)]);
      std::fputc('\n', file.get());
      CloseResult(file);
    }
  }
  if (!allWritten) {
    ReturnToResultFolder();
    return -2;
  }
  LogStep("Create IM-formated population pair files");
  AUSGABE(102, nullptr);
  ReturnToResultFolder();
  return 0;
}

FileHandle AnalyseDataObj::WriteIMHeader(int a, int b, const std::string& nameA, const std::string& nameB) {
  const std::string fileName = "IM_" + qvl::SafeFileName(nameA) + "_" + qvl::SafeFileName(nameB) + ".txt";
  if (fileName.size() > kMaxPath) {
    std::printf("\n!! ERROR Can't create result file %s ERROR !!\n", fileName.c_str());
    std::fflush(stdout);
    WriteFailed = true;
    return FileHandle();
  }
  FileHandle file = OpenResult(fileName.c_str(), "wb");
  if (!file) return file;

  const CounterRow& rowA = PopCounts[static_cast<std::size_t>(a + 1)];
  const CounterRow& rowB = PopCounts[static_cast<std::size_t>(b + 1)];
  int common = 0;
  for (std::size_t l = 0; l < rowA.size() && l < rowB.size(); ++l)
    if (rowA[l].numCopies > 0 && rowB[l].numCopies > 0) ++common;
  if (common > 0) {
    std::fprintf(file.get(), "File '%s' converted by Quorvel\n", DataFileBaseName.c_str());
    std::fprintf(file.get(), "%s %s\n", nameA.c_str(), nameB.c_str());
    std::fprintf(file.get(), "%d\n", common);
  } else {
    AUSGABE(104, fileName.c_str());
  }
  return file;
}

int AnalyseDataObj::WriteIMLocus(std::FILE* file, int a, int b, int l, const std::string& nameA,
                                 const std::string& nameB, int step) {
  const std::size_t li = static_cast<std::size_t>(l);
  const int na = PopCounts[static_cast<std::size_t>(a + 1)][li].numCopies;
  const int nb = PopCounts[static_cast<std::size_t>(b + 1)][li].numCopies;
  if (na < 1 || nb < 1) return -1;

  Datensatz& data = *DataSet;
  int repeat = data.GetLociRepeatMuster(l + 1);
  if (repeat < 1) repeat = 1;
  double inheritance = data.AccessInheritanceScalar(l + 1);
  if (inheritance <= 0) inheritance = 1.0;
  const double rate = data.AccessMutationRate(l + 1);
  const std::string locusName = data.GetLociName(l + 1);
  if (rate <= 0)
    std::fprintf(file, "%s %d %d 1 S %f\n", locusName.c_str(), na, nb, inheritance);
  else
    std::fprintf(file, "%s %d %d 1 S %-g %-g\n", locusName.c_str(), na, nb, inheritance, rate);

  const AllelCount& pooled = PopCounts[0][li];
  const int smallest = pooled.numAlleles > 0 ? pooled.alleles[0].size : 0;
  int q = (Settings.Switches & SW_REDUCE_STEPSIZE) ? repeat : step;
  if (q < 1) q = 1;

  const int pops[2] = {a, b};
  const int expected[2] = {na, nb};
  const std::string* names[2] = {&nameA, &nameB};
  for (int side = 0; side < 2; ++side) {
    const int p = pops[side] + 1;
    const int entries = data.GetAnzDatenChromosome(p);
    int written = 0;
    for (int e = 0; e < entries; ++e) {
      int v = -1;
      data.GetChromosomDaten(l + 1, p, e, v);
      if (v < 0) continue;
      const int value = pooled.numAlleles > 1 ? (v - smallest) / q : 0;
      std::fprintf(file, "%6.6s%3.3d %d\n", names[side]->c_str(), e, value);
      ++written;
    }
    if (written != expected[side])
      std::printf("Fehler! %d/%d : %d!=%d\n", pops[side], l, expected[side], written);
  }
  return 0;
}
