// The data set as a Genepop file with allele sizes: every allele in three
// digits (six per genotype, 000 for a missing allele), each individual
// under its own name where the data file gave one, else its population's
// name and its number, and the population names in the title line after
// the text kGenepopPopulationNames, one per tab, so that a Genepop reader
// that knows them (this program's own) gets them back.
#include <algorithm>
#include <cstdio>
#include <string>

#include "convert/converthelpers.h"
#include "core/analysedataobj.h"
#include "input/foreigninput.h"
#include "output/ausgabe.h"
#include "output/textcells.h"

namespace {

// A name as it may stand in the file: a comma would end an individual's
// name early and split a locus line, so it becomes "_".
std::string WithoutCommas(std::string name) {
  for (char& c : name)
    if (c == ',') c = '_';
  return name;
}

// The first allele size that three digits cannot hold (a size above 999,
// or 0, which Genepop reads as missing); false when every size fits.
bool FindSizeOutOfRange(const Datensatz& data, int& locus, int& size) {
  for (int l = 1; l <= data.GetLociAnzahl(); ++l)
    for (int p = 1; p <= data.GetPopAnzahl(); ++p)
      for (int k = 0; k < 2 * (data.GetAnzDatenChromosome(p) / 2); ++k) {
        const int v = data.Locus(l).GetDataChromosom(p, k);
        if (v == 0 || v > 999) {
          locus = l;
          size = v;
          return true;
        }
      }
  return false;
}

}  // namespace

std::string GenepopSizesText(const Datensatz& data, const std::string& source) {
  std::string text = "Genepop file with allele sizes written by Quorvel from " + WithoutCommas(source);
  text += qvl::kGenepopPopulationNames;
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) text += "\t" + WithoutCommas(data.GetPopName(p));
  text += "\n";
  for (int l = 1; l <= data.GetLociAnzahl(); ++l) text += WithoutCommas(data.GetLociName(l)) + "\n";
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) {
    text += "Pop\n";
    const std::string population = WithoutCommas(data.GetPopName(p));
    for (int j = 0; j < data.GetAnzDatenChromosome(p) / 2; ++j) {
      const std::string id = data.IndividualId(p, j);
      text += id.empty() ? population + "_" + std::to_string(j + 1) : WithoutCommas(id);
      text += ",";
      for (int l = 1; l <= data.GetLociAnzahl(); ++l) {
        text += ' ';
        for (int k = 2 * j; k <= 2 * j + 1; ++k)
          qvl::AppendZeroPadded(text, std::max(0, data.Locus(l).GetDataChromosom(p, k)), 3);
      }
      text += "\n";
    }
  }
  return text;
}

int AnalyseDataObj::MakeGenepopSizes() {
  if (!DataSet) return -4;
  const Datensatz& data = *DataSet;
  int locus = 0;
  int size = 0;
  if (FindSizeOutOfRange(data, locus, size)) {
    std::printf(
        "\nGenepop_sizes.gen is not written: locus %s has the allele size %d; a Genepop size has three "
        "digits (1 to 999)\n",
        ConsoleText(data.GetLociName(locus)).c_str(), size);
    std::fflush(stdout);
    MarkFailed("Formats&Data/Genepop_sizes.gen");
    return -1;
  }
  const qvl::SubFolder sub(*this, ResultFolder(), "Formats&Data", 63, 64);
  if (sub.status() != 0) return sub.status();
  FileHandle file = OpenResult(sub.folder(), "Genepop_sizes.gen");
  if (!file) return -1;
  const std::string text = GenepopSizesText(data, DataFileBaseName);
  std::fwrite(text.data(), 1, text.size(), file.get());
  CloseResult(file);
  if (RunLog) {
    std::fputs("\nCreate Genepop with allele sizes ...\n", RunLog.get());
    std::fflush(RunLog.get());
  }
  return 0;
}
