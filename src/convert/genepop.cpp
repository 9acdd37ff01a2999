// The data set as a Genepop file, and once more after random discarding
// (every inbred individual reduced to one allele per locus) as a Genepop
// file, as two- and one-column data files in the program's own input layout
// and as a file with two rows per individual and -9 for missing alleles.
#include <cstdio>
#include <string>

#include "convert/converthelpers.h"
#include "core/analysedataobj.h"
#include "numeric/randsci.h"
#include "output/ausgabe.h"
#include "output/textappend.h"

namespace {

// Writes `text` and a line end.
void PutLine(const FileHandle& file, const std::string& text) {
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::fputc('\n', file.get());
}

// Width of every Genepop code of the file: two digits, or three as soon as a
// locus numbers more than 99 sizes, so that all loci keep the same layout.
int GenePopCodeDigits(const CounterRow& pooled) {
  for (const AllelCount& c : pooled) {
    if (c.numAlleles > 99) return 3;
  }
  return 2;
}

}  // namespace

std::string Datensatz::MakeGenePopLine(int p, int j, const CounterRow& pooled, GenePopLines& lines,
                                       qvl::RandomGenerator& random, int codeDigits) const {
  std::string line;
  lines.genepopRD.clear();
  lines.twoColumn.clear();
  lines.oneColumn1.clear();
  lines.oneColumn2.clear();
  lines.struct1.clear();
  lines.struct2.clear();
  if (numLoci < 1 || p < 1 || p > loci[0].numPops || j < 0 || 2 * j + 1 >= loci[0].GetAnzDatenChromosome(p))
    return line;

  const std::string name = loci[0].popNames[static_cast<std::size_t>(p - 1)];
  const int e1 = 2 * j;
  const int e2 = 2 * j + 1;

  line = name;
  line.push_back(',');
  lines.genepopRD = line;
  std::string head = name;
  head.push_back('\t');
  head.push_back(loci[0].isHaploid(p, e1) ? 'h' : 'd');
  head.push_back('\t');
  qvl::AppendInt(head, loci[0].GetGroupNummer(p, e1));
  lines.twoColumn = head;
  lines.oneColumn1 = head;
  lines.oneColumn2 = head;
  lines.struct1 = name;
  qvl::AppendZeroPadded(lines.struct1, j, 3);
  lines.struct2 = lines.struct1;

  // Every line is written in place into room for its longest form; the
  // strings are cut to their length at the end.
  // A code takes at least codeDigits digits and more where a locus numbers
  // 1000 sizes or more, so the room is that of any int.
  const std::size_t n = static_cast<std::size_t>(numLoci);
  std::string* texts[7] = {&line,          &lines.genepopRD, &lines.twoColumn, &lines.oneColumn1, &lines.oneColumn2,
                           &lines.struct1, &lines.struct2};
  const std::size_t room[7] = {1 + 2 * qvl::kMaxIntText, 1 + 2 * qvl::kMaxIntText, 2 * (1 + qvl::kMaxIntText),
                               1 + qvl::kMaxIntText,     1 + qvl::kMaxIntText,     1 + qvl::kMaxIntText,
                               1 + qvl::kMaxIntText};
  char* w[7];
  for (int t = 0; t < 7; ++t) {
    const std::size_t used = texts[t]->size();
    texts[t]->resize(used + n * room[t]);
    w[t] = &(*texts[t])[0] + used;
  }
  char*& gp = w[0];
  char*& rd = w[1];
  char*& two = w[2];
  char*& one1 = w[3];
  char*& one2 = w[4];
  char*& st1 = w[5];
  char*& st2 = w[6];

  for (int l = 0; l < numLoci; ++l) {
    const LociObj& locus = loci[static_cast<std::size_t>(l)];
    // Chromosome entries of this individual.
    const ChromosomeArray& alleles = locus.popData[static_cast<std::size_t>(p - 1)];
    const ChromosomeArray& infos = locus.popInfo[static_cast<std::size_t>(p - 1)];
    const bool present = e2 < alleles.used && e2 < infos.used;
    const int v = present ? alleles.entries[static_cast<std::size_t>(e1)] : -1;
    const int u = present ? alleles.entries[static_cast<std::size_t>(e2)] : -1;
    const bool inbred = present && (infos.entries[static_cast<std::size_t>(e1)] & 1) != 0;
    int wc = 0;
    int dc = 0;
    if (static_cast<std::size_t>(l) < pooled.size()) {
      const AllelCount& c = pooled[static_cast<std::size_t>(l)];
      if (v >= 0) wc = c.GetAllelNummer(v);
      if (u >= 0) dc = c.GetAllelNummer(u);
    }
    *gp++ = ' ';
    gp = qvl::PutInt(gp, wc, codeDigits);
    gp = qvl::PutInt(gp, dc, codeDigits);

    // The codes and sizes after random discarding: an inbred individual
    // keeps one allele, written doubled (a single typed allele is kept as
    // it is; otherwise the generator chooses), and its second row of the
    // two-row file is missing.
    int c1 = wc;
    int c2 = dc;
    int s1 = v;
    int s2 = u;
    if (inbred) {
      bool keepFirst;
      if (wc == 0 && dc != 0)
        keepFirst = false;
      else if (dc == 0 && wc != 0)
        keepFirst = true;
      else
        keepFirst = random.Next() >= 0.5f;
      c1 = c2 = keepFirst ? wc : dc;
      s1 = s2 = keepFirst ? v : u;
    }
    *rd++ = ' ';
    rd = qvl::PutInt(rd, c1, codeDigits);
    rd = qvl::PutInt(rd, c2, codeDigits);
    *two++ = '\t';
    two = qvl::PutInt(two, s1);
    *two++ = '\t';
    two = qvl::PutInt(two, s2);
    *one1++ = '\t';
    one1 = qvl::PutInt(one1, s1);
    *one2++ = '\t';
    one2 = qvl::PutInt(one2, s2);
    *st1++ = '\t';
    st1 = qvl::PutInt(st1, s1 < 0 ? -9 : s1);
    *st2++ = '\t';
    st2 = qvl::PutInt(st2, inbred || s2 < 0 ? -9 : s2);
  }
  for (int t = 0; t < 7; ++t) texts[t]->resize(static_cast<std::size_t>(w[t] - texts[t]->data()));
  return line;
}

int AnalyseDataObj::MakeGenePop() {
  if (!DataSet) return -4;
  if (PopCounts.empty()) CountAllels();
  if (PopCounts.empty()) return -4;

  AUSGABE(61, nullptr);
  const qvl::SubFolder sub(*this, ResultFolder(), "Formats&Data", 63, 64);
  if (sub.status() != 0) return sub.status();
  const qvl::Folder& folder = sub.folder();

  Draws().SeedFromClock();

  const std::string& base = DataFileBaseName;
  FileHandle genepop = OpenResult(folder, "Genepop.gen");
  FileHandle genepopRD = OpenResult(folder, "GenepopRD.gen");
  FileHandle twoColumn = OpenResult(folder, base + "_2C_RD");
  FileHandle oneColumn = OpenResult(folder, base + "_1C_RD");
  FileHandle structure = OpenResult(folder, base + ".struct");
  // A file that cannot be created has been reported; the others are written.
  const bool allOpen = genepop && genepopRD && twoColumn && oneColumn && structure;

  const Datensatz& data = *DataSet;
  const int nLoci = data.GetLociAnzahl();
  const CounterRow& pooled = PopCounts[0];
  const int digits = GenePopCodeDigits(pooled);

  PutLine(genepop, "QVL-Output from file: " + base);
  PutLine(genepopRD, "QVL-Output Randomdiscaded from file: " + base);

  std::string two = "2\t\t";
  std::string one = "1\t\t";
  for (int l = 1; l <= nLoci; ++l) {
    two.push_back('\t');
    qvl::AppendInt(two, data.GetLociRepeatMuster(l));
    two.push_back('\t');
    one.push_back('\t');
    qvl::AppendInt(one, data.GetLociRepeatMuster(l));
  }
  PutLine(twoColumn, two);
  PutLine(oneColumn, one);

  two = "\t\t";
  one = "\t\t";
  for (int l = 1; l <= nLoci; ++l) {
    two.push_back('\t');
    qvl::AppendInt(two, data.GetLociRepeatRest(l));
    two.push_back('\t');
    one.push_back('\t');
    qvl::AppendInt(one, data.GetLociRepeatRest(l));
  }
  PutLine(twoColumn, two);
  PutLine(oneColumn, one);

  // Name lines: three empty leading fields as in the input layout. Data read
  // in the one-column layout have no second names; the two-column file then
  // repeats the locus name in the second column.
  two = "\t\t";
  one = "\t\t";
  for (int l = 1; l <= nLoci; ++l) {
    const std::string name = data.GetLociName(l);
    PutLine(genepop, name);
    PutLine(genepopRD, name);
    const LociObj& locus = data.Locus(l);
    two += "\t" + name + "\t" + (locus.HasName2() ? locus.GetLociName2() : name);
    one += "\t" + name;
  }
  PutLine(twoColumn, two);
  PutLine(oneColumn, one);

  Datensatz::GenePopLines lines;
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) {
    PutLine(genepop, "POP");
    PutLine(genepopRD, "POP");
    const int n = data.GetAnzDatenChromosome(p) / 2;
    AUSGABE(66, p);
    AUSGABE(67, n);
    for (int j = 0; j < n; ++j) {
      const std::string line = data.MakeGenePopLine(p, j, pooled, lines, Draws().random, digits);
      PutLine(genepop, line);
      PutLine(genepopRD, lines.genepopRD);
      PutLine(twoColumn, lines.twoColumn);
      PutLine(oneColumn, lines.oneColumn1);
      PutLine(oneColumn, lines.oneColumn2);
      PutLine(structure, lines.struct1);
      PutLine(structure, lines.struct2);
    }
  }

  CloseResult(genepop);
  CloseResult(genepopRD);
  CloseResult(twoColumn);
  CloseResult(oneColumn);
  CloseResult(structure);
  if (!allOpen) return 1;
  LogStep("Make Genepop files...");
  if (RunLog) {
    std::fputs("     and datasheet convertion...\n", RunLog.get());
    std::fflush(RunLog.get());
  }
  AUSGABE(62, nullptr);
  return 0;
}
