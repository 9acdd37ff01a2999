// The written files are read by the programs they are for: the Genepop file
// by Biopython's Genepop parser, and the two- and one-column data files by
// this program's own reader, with the same populations, loci, names and
// alleles as the data they were written from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "convertfixture.h"
#include "numeric/randsci.h"
#include "peers.h"

namespace {

using convtest::LoadedData;

// Compares the data set read back from a reduced data file with the data it
// was written from. Diploid individuals keep both alleles; an inbred one
// holds one of its typed alleles twice (-1 twice when it had none).
void ExpectSameData(const AnalyseDataObj& original, const AnalyseDataObj& back, bool twoColumn) {
  const Datensatz& a = *original.DataSet;
  const Datensatz& b = *back.DataSet;
  ASSERT_EQ(b.GetLociAnzahl(), a.GetLociAnzahl());
  ASSERT_EQ(b.GetPopAnzahl(), a.GetPopAnzahl());
  EXPECT_EQ(back.ColumnFormat, twoColumn ? 2 : 1);
  for (int l = 1; l <= a.GetLociAnzahl(); ++l) {
    EXPECT_EQ(b.GetLociName(l), a.GetLociName(l));
    if (twoColumn) {
      const std::string second = a.Locus(l).HasName2() ? a.GetLociName2(l) : a.GetLociName(l);
      EXPECT_EQ(b.GetLociName2(l), second);
    }
    EXPECT_EQ(b.GetLociRepeatMuster(l), a.GetLociRepeatMuster(l));
    EXPECT_EQ(b.GetLociRepeatRest(l), a.GetLociRepeatRest(l));
  }
  for (int p = 1; p <= a.GetPopAnzahl(); ++p) {
    EXPECT_EQ(b.GetPopName(p), a.GetPopName(p));
    ASSERT_EQ(b.GetAnzDatenChromosome(p), 2 * (a.GetAnzDatenChromosome(p) / 2)) << p;
    for (int l = 1; l <= a.GetLociAnzahl(); ++l) {
      const LociObj& la = a.Locus(l);
      const LociObj& lb = b.Locus(l);
      for (int k = 0; k + 1 < a.GetAnzDatenChromosome(p); k += 2) {
        EXPECT_EQ(lb.GetInfoChromosom(p, k), la.GetInfoChromosom(p, k));
        EXPECT_EQ(lb.GetInfoChromosom(p, k + 1), la.GetInfoChromosom(p, k));
        const int v = la.GetDataChromosom(p, k);
        const int u = la.GetDataChromosom(p, k + 1);
        const int bv = lb.GetDataChromosom(p, k);
        const int bu = lb.GetDataChromosom(p, k + 1);
        if (!la.isHaploid(p, k)) {
          EXPECT_EQ(bv, v) << "pop " << p << " locus " << l << " entry " << k;
          EXPECT_EQ(bu, u) << "pop " << p << " locus " << l << " entry " << k;
        } else {
          EXPECT_EQ(bv, bu);
          if (v >= 0 && u >= 0)
            EXPECT_TRUE(bv == v || bv == u);
          else if (v >= 0 || u >= 0)
            EXPECT_EQ(bv, v >= 0 ? v : u);
          else
            EXPECT_LT(bv, 0);
        }
      }
    }
  }
}

void RoundTrip(const std::string& path, const std::string& base) {
  LoadedData data(path, base);
  ASSERT_TRUE(data.ok());
  ASSERT_EQ(data.obj.MakeGenePop(), 0);
  for (bool two : {true, false}) {
    SCOPED_TRACE(two ? "two-column" : "one-column");
    LoadedData back(data.dir.file("Formats&Data/" + base + (two ? "_2C_RD" : "_1C_RD")), base);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.obj.HeaderLines, 3);
    ExpectSameData(data.obj, back.obj, two);
  }
}

TEST(RoundTrip, SmallDataSetWithInbredIndividuals) { RoundTrip(qvltest::DataPath("convert/small.dat"), "small.dat"); }

TEST(RoundTrip, NancyCats) { RoundTrip(qvltest::ExamplePath("nancycats.dat"), "nancycats.dat"); }

// Data read in the one-column layout have no second names: the two-column
// file repeats the locus name in the second name column.
TEST(RoundTrip, OneColumnDataGiveATwoColumnFile) {
  RoundTrip(qvltest::DataPath("convert/names.dat"), "names.dat");
  LoadedData data(qvltest::DataPath("convert/names.dat"), "names.dat");
  ASSERT_TRUE(data.ok());
  ASSERT_EQ(data.obj.MakeGenePop(), 0);
  const std::string two = data.Result("Formats&Data/names.dat_2C_RD");
  EXPECT_EQ(two.substr(0, two.find("../up")), "2\t\t\t-1\t\t-1\t\n\t\t\t-1\t\t-1\t\n\t\t\tM1\tM1\tM2\tM2\n");
}

// Biopython's Genepop parser (Debian's python3-biopython) reads the file with
// every locus, population, individual and allele code.
std::string RunPython(const std::string& args, int& status) {
  return qvltest::ShellOutput("/usr/bin/python3 " + args + " 2>&1", &status);
}

TEST(GenePopBiopython, ParsesWithAllCodes) {
  int status = 0;
  if (!qvltest::FileExists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 is not installed";
  RunPython("-c 'import Bio.PopGen.GenePop'", status);
  if (status != 0) GTEST_SKIP() << "Biopython (Debian package python3-biopython) is not installed";

  for (const char* name : {"nancycats.dat", "small"}) {
    SCOPED_TRACE(name);
    const bool small = std::string(name) == "small";
    LoadedData data(small ? qvltest::DataPath("convert/small.dat") : qvltest::ExamplePath(name),
                    small ? "small.dat" : name);
    ASSERT_TRUE(data.ok());
    ASSERT_EQ(data.obj.MakeGenePop(), 0);
    const Datensatz& d = *data.obj.DataSet;
    std::string expected = std::to_string(d.GetLociAnzahl()) + " " + std::to_string(d.GetPopAnzahl());
    for (int l = 1; l <= d.GetLociAnzahl(); ++l) expected += (l == 1 ? " " : " ") + d.GetLociName(l);
    expected += "\n";
    for (int p = 1; p <= d.GetPopAnzahl(); ++p) {
      for (int j = 0; j < d.GetAnzDatenChromosome(p) / 2; ++j) {
        expected += std::to_string(p - 1) + " " + d.GetPopName(p) + " ";
        for (int l = 1; l <= d.GetLociAnzahl(); ++l) {
          const AllelCount& pooled = data.obj.PopCounts[0][static_cast<std::size_t>(l - 1)];
          const int v = d.Locus(l).GetDataChromosom(p, 2 * j);
          const int u = d.Locus(l).GetDataChromosom(p, 2 * j + 1);
          expected += (l > 1 ? " " : "") + std::to_string(v >= 0 ? pooled.GetAllelNummer(v) : 0) + "/" +
                      std::to_string(u >= 0 ? pooled.GetAllelNummer(u) : 0);
        }
        expected += "\n";
      }
    }
    const std::string out = RunPython(
        qvltest::DataPath("convert/genepop_dump.py") + " '" + data.dir.file("Formats&Data/Genepop.gen") + "'", status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
