// One input file of the program IM for every pair of populations: the loci
// typed in both with their inheritance scalar and mutation rate, then every
// typed gene copy as a number of steps above the smallest size of the locus.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/converthelpers.h"
#include "core/analysedataobj.h"
#include "output/ausgabe.h"
#include "output/safename.h"
#include "output/textcells.h"

namespace {
constexpr std::size_t kMaxPath = 4096;

// Most pair files one run writes. IM analyses one pair per run, so no study
// runs anywhere near this many; 100,000 small files stay within the inodes
// and folder sizes of common file systems (448 populations would exceed it,
// 447 give 99,681 pairs), while the 5 x 10^9 files of 100,000 populations
// would exhaust any disk's inodes and take days to write.
constexpr long long kMaxIMPairFiles = 100000;

// "%6.6s" of a population name: at most its first six characters, right
// aligned in six.
std::string CopyLabel(const std::string& name) {
  const std::string kept = name.substr(0, 6);
  return std::string(6 - kept.size(), ' ') + kept;
}

// Gene-copy lines of one population at one locus, as "%6.6s%3.3d %d\n"
// with the population's name, the copy's entry and its value.
void AppendCopies(std::string& out, int& written, const Datensatz& data, int p, int l, const std::string& name,
                  int smallest, int q, bool single) {
  const std::string label = CopyLabel(name);
  const int entries = data.GetAnzDatenChromosome(p);
  written = 0;
  for (int e = 0; e < entries; ++e) {
    int v = -1;
    data.GetChromosomDaten(l + 1, p, e, v);
    if (v < 0) continue;
    const int value = single ? 0 : (v - smallest) / q;
    out += label;
    qvl::AppendZeroPadded(out, e, 3);
    out += ' ';
    qvl::AppendInt(out, value);
    out += '\n';
    ++written;
  }
}

// The part of a locus line after the copy numbers: " 1 S %f\n" with the
// inheritance scalar, or " 1 S %-g %-g\n" with it and the mutation rate.
std::string LocusLineTail(double inheritance, double rate) {
  char buf[128];
  const int n = rate <= 0 ? std::snprintf(buf, sizeof buf, " 1 S %f\n", inheritance)
                          : std::snprintf(buf, sizeof buf, " 1 S %-g %-g\n", inheritance, rate);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}
}  // namespace

// Gene-copy lines of every population at every locus, built once and shared
// by all the pair files a population belongs to, and each locus line's
// fixed parts.
struct IMCopyTexts {
  int nLoci = 0;
  std::vector<std::string> text;       // population-major: [p * nLoci + l]
  std::vector<int> written;            // lines in each text
  std::vector<std::string> locusName;  // per locus
  std::vector<std::string> locusTail;  // per locus, LocusLineTail
};

namespace {
// The line of locus l: "%s %d %d" with the locus name and the copy numbers
// of the two populations, then its tail.
void AppendLocusLine(std::string& out, const std::string& name, int na, int nb, const std::string& tail) {
  out += name;
  out += ' ';
  qvl::AppendInt(out, na);
  out += ' ';
  qvl::AppendInt(out, nb);
  out += tail;
}
}  // namespace

int AnalyseDataObj::MakeIMFormat() {
  if (!(Settings.Switches & SW_FMT_IM)) return 0;
  if (!DataSet) return -4;
  if (PopCounts.empty()) CountAllels();
  if (PopCounts.empty()) return -4;

  AUSGABE(100, nullptr);
  const long long pops = DataSet->GetPopAnzahl();
  const long long pairs = pops * (pops - 1) / 2;
  if (pairs > kMaxIMPairFiles) {
    std::printf(
        "\n!! ERROR %lld populations make %lld IM pair files, more than the %lld allowed: "
        "no IM files are written ERROR !!\n",
        pops, pairs, kMaxIMPairFiles);
    std::fflush(stdout);
    MarkFailed("Formats&Data/IM_Format/");
    return -6;
  }
  const qvl::SubFolder formats(*this, ResultFolder(), "Formats&Data", 63, 64);
  if (formats.status() != 0) return formats.status();
  const qvl::SubFolder sub(*this, formats.folder(), "IM_Format", 63, 64);
  if (sub.status() != 0) return sub.status();

  const std::vector<int> steps = CalcLocusSteps(*this);
  const Datensatz& data = *DataSet;
  const int nPops = data.GetPopAnzahl();
  const int nLoci = data.GetLociAnzahl();
  IMCopyTexts texts;
  texts.nLoci = nLoci;
  for (int l = 0; l < nLoci; ++l) {
    texts.locusName.push_back(data.GetLociName(l + 1));
    // An unset inheritance scalar counts as 1.
    const double inheritance = DataSet->AccessInheritanceScalar(l + 1);
    texts.locusTail.push_back(LocusLineTail(inheritance <= 0 ? 1.0 : inheritance, DataSet->AccessMutationRate(l + 1)));
  }
  texts.text.resize(static_cast<std::size_t>(nPops) * static_cast<std::size_t>(nLoci));
  texts.written.resize(texts.text.size(), 0);
  for (int p = 0; p < nPops; ++p) {
    const std::string name = data.GetPopName(p + 1);
    for (int l = 0; l < nLoci; ++l) {
      const std::size_t i = static_cast<std::size_t>(p) * static_cast<std::size_t>(nLoci) + static_cast<std::size_t>(l);
      const AllelCount& pooled = PopCounts[0][static_cast<std::size_t>(l)];
      AppendCopies(texts.text[i], texts.written[i], data, p + 1, l, name,
                   pooled.numAlleles > 0 ? pooled.alleles[0].size : 0,
                   IMDivisor(*this, l, steps[static_cast<std::size_t>(l)]), pooled.numAlleles <= 1);
    }
  }
  bool allWritten = true;
  // A pair file's loci are built in memory and written at once.
  std::string out;
  for (int a = 0; a < nPops - 1; ++a) {
    const std::string nameA = data.GetPopName(a + 1);
    for (int b = a + 1; b < nPops; ++b) {
      const std::string nameB = data.GetPopName(b + 1);
      FileHandle file = WriteIMHeader(*this, sub.folder(), a, b, nameA, nameB);
      if (!file) {
        // Reported; the remaining pairs are still written.
        AUSGABE(103, nullptr);
        allWritten = false;
        continue;
      }
      out.clear();
      for (int l = 0; l < nLoci; ++l) AppendIMLocus(*this, out, a, b, l, texts);
      out += '\n';
      qvl::Flush(out, file.get());
      CloseResult(file);
    }
  }
  if (!allWritten) return -2;
  LogStep("Create IM-formated population pair files");
  AUSGABE(102, nullptr);
  return 0;
}

FileHandle WriteIMHeader(AnalyseDataObj& obj, const qvl::Folder& folder, int a, int b, const std::string& nameA,
                         const std::string& nameB) {
  const std::string fileName =
      qvl::UnusedFileName(folder, "IM_" + qvl::SafeFileName(nameA) + "_" + qvl::SafeFileName(nameB), ".txt");
  if (fileName.size() > kMaxPath) {
    std::printf("\n!! ERROR Can't create result file %s ERROR !!\n", fileName.c_str());
    std::fflush(stdout);
    obj.WriteFailed = true;
    return FileHandle();
  }
  FileHandle file = obj.OpenResult(folder, fileName);
  if (!file) return file;

  const CounterRow& rowA = obj.PopCounts[static_cast<std::size_t>(a + 1)];
  const CounterRow& rowB = obj.PopCounts[static_cast<std::size_t>(b + 1)];
  int common = 0;
  for (std::size_t l = 0; l < rowA.size() && l < rowB.size(); ++l)
    if (rowA[l].numCopies > 0 && rowB[l].numCopies > 0) ++common;
  if (common > 0) {
    std::fprintf(file.get(), "File '%s' converted by Quorvel\n", obj.DataFileBaseName.c_str());
    std::fprintf(file.get(), "%s %s\n", nameA.c_str(), nameB.c_str());
    std::fprintf(file.get(), "%d\n", common);
  } else {
    AUSGABE(104, fileName.c_str());
  }
  return file;
}

int IMDivisor(const AnalyseDataObj& obj, int l, int step) {
  const int q = (obj.Settings.Switches & SW_REDUCE_STEPSIZE) ? obj.DataSet->GetLociRepeatMuster(l + 1) : step;
  return q < 1 ? 1 : q;
}

int AppendIMLocus(AnalyseDataObj& obj, std::string& out, int a, int b, int l, const IMCopyTexts& texts) {
  const std::size_t li = static_cast<std::size_t>(l);
  const int na = obj.PopCounts[static_cast<std::size_t>(a + 1)][li].numCopies;
  const int nb = obj.PopCounts[static_cast<std::size_t>(b + 1)][li].numCopies;
  if (na < 1 || nb < 1) return -1;

  AppendLocusLine(out, texts.locusName[li], na, nb, texts.locusTail[li]);
  const int pops[2] = {a, b};
  const int expected[2] = {na, nb};
  for (int side = 0; side < 2; ++side) {
    const std::size_t i = static_cast<std::size_t>(pops[side]) * static_cast<std::size_t>(texts.nLoci) + li;
    out += texts.text[i];
    if (texts.written[i] != expected[side])
      std::printf("Fehler! %d/%d : %d!=%d\n", pops[side], l, expected[side], texts.written[i]);
  }
  return 0;
}
