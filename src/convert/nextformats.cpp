// The data set in the input formats of msvar (one file per population),
// Migrate/LAMARC and Arlequin, with allele sizes written as numbers of steps.
#include <cstdio>
#include <string>
#include <vector>

#include "convert/converthelpers.h"
#include "core/analysedataobj.h"
#include "output/ausgabe.h"
#include "output/safename.h"
#include "output/textappend.h"

namespace {

// Divisor of a locus: the repeat unit when reduction to repeat units is asked
// for and the unit is known, else the locus step (always positive).
int Divisor(int reduce, int repeat, int step) {
  // A step below 1 is raised to 1 because the callers divide by the result.
  if (reduce == 1 && repeat > 0) return repeat;
  return step > 0 ? step : 1;
}

}  // namespace

// Builds one individual's texts from entries 2 * j and 2 * j + 1 of population k, both counted
// from 0. Sizes are divided by the locus divisor without subtracting a smallest size, unlike in
// the msvar files. An index out of range also returns 0, so empty texts are the only sign of it.
int Datensatz::MakeMigrateLine(int k, int j, int reduce, std::string& migrate, std::string& arlequin1,
                               std::string& arlequin2, const std::vector<int>& steps) const {
  migrate.clear();
  arlequin1.clear();
  arlequin2.clear();
  const int p = k + 1;
  if (numLoci < 1 || p < 1 || p > loci[0].numPops || j < 0 || 2 * j + 1 >= loci[0].GetAnzDatenChromosome(p)) return 0;
  // Written in place into room for the longest items, then cut to length.
  const std::size_t n = static_cast<std::size_t>(numLoci);
  // The pointers below write without bounds checks, so this room must cover the longest item: two
  // numbers of kMaxIntText characters plus the blank and the dot. An added separator needs more
  // room here.
  migrate.resize(n * (3 + 2 * qvl::kMaxIntText));
  arlequin1.resize(n * (1 + qvl::kMaxIntText));
  arlequin2.resize(n * (1 + qvl::kMaxIntText));
  char* m = &migrate[0];
  char* a1 = &arlequin1[0];
  char* a2 = &arlequin2[0];
  for (int l = 0; l < numLoci; ++l) {
    const LociObj& locus = loci[static_cast<std::size_t>(l)];
    const int step = static_cast<std::size_t>(l) < steps.size() ? steps[static_cast<std::size_t>(l)] : 1;
    const int q = Divisor(reduce, locus.repeatMotif, step);
    const ChromosomeArray& entries = locus.popData[static_cast<std::size_t>(p - 1)];
    // Both entries must exist at this locus; otherwise the pair is written as missing, which keeps
    // the columns of later loci in place.
    const bool present = 2 * j + 1 < entries.used;
    int a = present ? entries.entries[static_cast<std::size_t>(2 * j)] : -1;
    int b = present ? entries.entries[static_cast<std::size_t>(2 * j + 1)] : -1;
    // Only positive sizes are divided. With q = 2 a size of 163 becomes 81, but a missing -1 would
    // be truncated to 0 and no longer be written as "?".
    if (a > 0) a /= q;
    if (b > 0) b /= q;
    *m++ = ' ';
    if (a < 0)
      *m++ = '?';
    else
      m = qvl::PutInt(m, a);
    *m++ = '.';
    if (b < 0)
      *m++ = '?';
    else
      m = qvl::PutInt(m, b);
    *a1++ = ' ';
    if (a < 0)
      *a1++ = '?';
    else
      a1 = qvl::PutInt(a1, a);
    *a2++ = ' ';
    if (b < 0)
      *a2++ = '?';
    else
      a2 = qvl::PutInt(a2, b);
  }
  // Cuts off the unused room, which would otherwise reach the files as null characters.
  migrate.resize(static_cast<std::size_t>(m - migrate.data()));
  arlequin1.resize(static_cast<std::size_t>(a1 - arlequin1.data()));
  arlequin2.resize(static_cast<std::size_t>(a2 - arlequin2.data()));
  return 0;
}

// Counters must exist before CalcLocusSteps, which returns an empty vector without them. A failure
// in the Migrate/Arlequin part returns early, after the msvar files have been written but before
// the log entry and the closing message.
int AnalyseDataObj::MakeNextFormates() {
  if (!DataSet) return -4;
  if (PopCounts.empty()) CountAllels();
  if (PopCounts.empty()) return -4;

  AUSGABE(68, nullptr);
  const qvl::SubFolder sub(*this, ResultFolder(), "Formats&Data", 63, 64);
  if (sub.status() != 0) return sub.status();

  const std::vector<int> steps = CalcLocusSteps(*this);
  const std::uint32_t sw = Settings.Switches;
  if (sw & SW_FMT_MSVAR) WriteMsvarFiles(*this, sub.folder(), steps);
  // Either switch produces both files, since WriteMigrateArlequin does not look at the switches
  // for the format.
  if (sw & (SW_FMT_ARLEQUIN | SW_FMT_MIGRATE)) {
    const int result = WriteMigrateArlequin(*this, sub.folder(), steps);
    if (result != 0) return result;
  }

  if (RunLog) {
    std::FILE* log = RunLog.get();
    if (sw & SW_FMT_MSVAR) std::fputs("\nCreate msvar/beaumont ...", log);
    if (sw & SW_FMT_ARLEQUIN) std::fputs("\nCreate Arlequin ...", log);
    if (sw & SW_FMT_MIGRATE) std::fputs("\nCreate Migrate/LAMARC ...", log);
    std::fputs("\n", log);
    std::fflush(log);
  }
  AUSGABE(70, nullptr);
  return 0;
}

// Writes one file per population: the number of typed loci, then for each of them the number of
// alleles, a line of counts and a line of sizes in steps. The vector steps must have an entry for
// every locus read here and no zeros, as CalcLocusSteps provides.
void WriteMsvarFiles(AnalyseDataObj& obj, const qvl::Folder& folder, const std::vector<int>& steps) {
  const Datensatz& data = *obj.DataSet;
  const int nLoci = data.GetLociAnzahl();
  const bool reduce = (obj.Settings.Switches & SW_REDUCE_STEPSIZE) != 0;
  std::string text;
  // Populations start at 1 because row 0 of PopCounts holds the pooled counters.
  for (int p = 1; p <= data.GetPopAnzahl() && p < static_cast<int>(obj.PopCounts.size()); ++p) {
    const CounterRow& counters = obj.PopCounts[static_cast<std::size_t>(p)];
    const std::string fileName = qvl::UnusedFileName(folder, qvl::SafeFileName(data.GetPopName(p)), ".beau.infile");
    FileHandle file = obj.OpenResult(folder, fileName);
    if (!file) continue;  // reported; the other populations are written

    // The count comes first in the file, so it needs its own pass. Its test must agree with the
    // one that skips loci below, or the count would not match the blocks that follow.
    int typed = 0;
    for (int l = 0; l < nLoci && l < static_cast<int>(counters.size()); ++l)
      if (counters[static_cast<std::size_t>(l)].numAlleles >= 1) ++typed;
    text.clear();
    qvl::AppendInt(text, typed);
    text.push_back('\n');
    for (int l = 0; l < nLoci && l < static_cast<int>(counters.size()); ++l) {
      const AllelCount& c = counters[static_cast<std::size_t>(l)];
      if (c.numAlleles < 1) continue;
      const int repeat = data.GetLociRepeatMuster(l + 1);
      const int q = reduce && repeat > 0 ? repeat : steps[static_cast<std::size_t>(l)];
      qvl::AppendInt(text, c.numAlleles);
      text.push_back('\n');
      for (int i = 0; i < c.numAlleles; ++i) {
        qvl::AppendInt(text, c.alleles[static_cast<std::size_t>(i)].count);
        text.push_back(' ');
      }
      text.push_back('\n');
      // Sizes are written relative to the population's own first allele, not the pooled one: 150,
      // 154 and 160 with q = 2 become 0, 2 and 5.
      const int t0 = c.alleles[0].size;
      for (int i = 0; i < c.numAlleles; ++i) {
        qvl::AppendInt(text, (c.alleles[static_cast<std::size_t>(i)].size - t0) / q);
        text.push_back(' ');
      }
      text.push_back('\n');
    }
    std::fwrite(text.data(), 1, text.size(), file.get());
    obj.CloseResult(file);
  }
}

// Fills both files in one pass, because MakeMigrateLine delivers the texts for both. Returns -1
// when the Migrate file could not be opened, even if the other failed too, and -2 when only the
// Arlequin file failed.
int WriteMigrateArlequin(AnalyseDataObj& obj, const qvl::Folder& folder, const std::vector<int>& steps) {
  const Datensatz& data = *obj.DataSet;
  const std::string& base = obj.DataFileBaseName;
  const int reduce = (obj.Settings.Switches & SW_REDUCE_STEPSIZE) ? 1 : 0;
  // Each file is written whether or not the other one could be created.
  FileHandle migrate = obj.OpenResult(folder, base + ".migrate");
  FileHandle arlequin = obj.OpenResult(folder, base + ".arlequin.arp");
  // These are null when opening failed, so every write below is guarded by them.
  std::FILE* mf = migrate.get();
  std::FILE* af = arlequin.get();

  const int nPops = data.GetPopAnzahl();
  // The lone dot declares the separator between the two alleles of a genotype and must match the
  // one MakeMigrateLine writes.
  if (mf) std::fprintf(mf, " %d %d . File %s converted from Quorvel\n", nPops, data.GetLociAnzahl(), base.c_str());
  if (af) WriteArlequinHeader(obj, af);

  std::string migrateText;
  std::string arl1;
  std::string arl2;
  for (int k = 0; k < nPops; ++k) {
    const std::string name = data.GetPopName(k + 1);
    const int n = data.GetAnzDatenChromosome(k + 1) / 2;
    if (mf) std::fprintf(mf, "%d %s\n", n, name.c_str());
    if (af) WriteArlequinPopStart(af, n, name.c_str());
    std::string migrateBlock;
    std::string arlequinBlock;
    for (int j = 0; j < n; ++j) {
      data.MakeMigrateLine(k, j, reduce, migrateText, arl1, arl2, steps);
      // Individuals are labelled by number, not by name: k = 2 and j = 15 give "0002_0015". The
      // blank after the label is the first character of migrateText.
      qvl::AppendZeroPadded(migrateBlock, k, 4);
      migrateBlock.push_back('_');
      qvl::AppendZeroPadded(migrateBlock, j, 4);
      migrateBlock += migrateText;
      migrateBlock.push_back('\n');
      arlequinBlock += name;
      arlequinBlock.push_back('_');
      qvl::AppendInt(arlequinBlock, j);
      // The 1 is the absolute frequency of this genotype, in keeping with Frequency=ABS in the
      // header. The second alleles follow on a line of their own without a label.
      arlequinBlock += " 1 ";
      arlequinBlock += arl1;
      arlequinBlock += "\n            ";
      arlequinBlock += arl2;
      arlequinBlock.push_back('\n');
    }
    if (mf) std::fwrite(migrateBlock.data(), 1, migrateBlock.size(), mf);
    if (af) {
      std::fwrite(arlequinBlock.data(), 1, arlequinBlock.size(), af);
      WriteArlequinPopEnd(af);
    }
  }
  if (af) WriteArlequinEnde(obj, af);
  // Noted before closing, so that the return value does not depend on what CloseResult leaves in
  // the handles.
  const bool migrateOk = static_cast<bool>(migrate);
  const bool arlequinOk = static_cast<bool>(arlequin);
  obj.CloseResult(migrate);
  obj.CloseResult(arlequin);
  if (!migrateOk) return -1;
  if (!arlequinOk) return -2;
  return 0;
}

// The settings describe the sample lines written later and must change with them: two rows per
// individual (GenotypicData=1), "?" for a missing allele and blanks between loci.
int WriteArlequinHeader(AnalyseDataObj& obj, std::FILE* file) {
  const char* base = obj.DataFileBaseName.c_str();
  std::fprintf(file, "# Project definition generated by Quorvel\n");
  std::fprintf(file, "\t# Quorvel version %s\n", kQvlVersion);
  std::fprintf(file, "\n");
  std::fprintf(file, "\t# Data comes from file: %s\n", base);
  std::fprintf(file, "\n");
  std::fprintf(file, "[Profile]\n");
  std::fprintf(file, "\tTitle=\"Microsatellite data from file %s, converted by QVL %s\"\n", base, kQvlVersion);
  // Must equal the number of sample blocks, which WriteMigrateArlequin writes from the same
  // population count.
  std::fprintf(file, "\t\tNbSamples=%d\n", obj.DataSet ? obj.DataSet->GetPopAnzahl() : 0);
  std::fprintf(file, "\t\tGenotypicData=1\n");
  std::fprintf(file, "\t\tGameticPhase=0\n");
  std::fprintf(file, "\t\tIndividualLevel=0\n");
  std::fprintf(file, "\t\tMissingData=\"?\"\n");
  std::fprintf(file, "\t\tCompDistMatrix=1\n");
  std::fprintf(file, "\n");
  std::fprintf(file, "\t\tDataType=MICROSAT\n");
  std::fprintf(file, "\t\tFrequency=ABS\n");
  std::fprintf(file, "\t\tLocusSeparator=WHITESPACE\n");
  std::fprintf(file, "\n");
  std::fprintf(file, "[Data]\n");
  std::fprintf(file, "\n");
  std::fprintf(file, "\t[[Samples]]\n");
  return 0;
}

// Opens a brace that WriteArlequinPopEnd closes after the sample lines. The size counts
// individuals, not gene copies.
int WriteArlequinPopStart(std::FILE* file, int sampleSize, const char* name) {
  std::fprintf(file, "\t\tSampleName=\"%s\"\n", name);
  std::fprintf(file, "\t\tSampleSize=%d\n", sampleSize);
  std::fprintf(file, "\t\tSampleData={\n");
  return 0;
}

int WriteArlequinPopEnd(std::FILE* file) {
  std::fprintf(file, "\t\t}\n");
  return 0;
}

// Writes the grouping after the last sample. Groups are counted upwards from 1 until TestGroup
// returns 0, so non-zero answers for 1 and 2 and zero for 3 give two groups. Without a group 1 the
// section is left out and -1 returned, which the caller does not treat as an error.
int WriteArlequinEnde(AnalyseDataObj& obj, std::FILE* file) {
  const Datensatz& data = *obj.DataSet;
  int groups = 0;
  while (data.TestGroup(groups + 1) != 0) ++groups;
  if (groups == 0) return -1;
  std::fprintf(file, "\n\t[[Structure]]\n\n");
  std::fprintf(file, "\t\tStructureName=\"Grouping given in Quorvel-File!\"\n");
  std::fprintf(file, "\t\tNbGroups=%d\n", groups);
  std::fprintf(file, "\t\tIndividualLevel=0\n\n");
  for (int g = 1; g <= groups; ++g) {
    std::fprintf(file, "\t\tGroup={\n");
    for (int p = 1; p <= data.GetPopAnzahl(); ++p) {
      // Entry 0 decides the group of the whole population. The name must be the one given as
      // SampleName, so both come from GetPopName.
      if (data.GetGroupNummer(p, 0, 1) == g) std::fprintf(file, "\t\t\t%s\n", data.GetPopName(p).c_str());
    }
    std::fprintf(file, "\t\t}\n");
  }
  return 0;
}
