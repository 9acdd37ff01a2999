// The data-file check and reader on small files: header layouts, population
// runs, line ends, and the values stored for every chromosome.
#include <gtest/gtest.h>

#include <string>

#include "inputtest.h"
#include "testsupport.h"

namespace {

using inputtest::Dump;
using inputtest::LoadFile;
using inputtest::LoadText;
using inputtest::WithLineEnds;

const char kExampleDump[] =
    "format 2 header 2 leading 3 loci 2 pops 2 maxchrom 4\n"
    "locus 1 [Loc1] [Loc1b] motif -1 rest -1\n"
    "  pop 1 [PopA] capacity 6: 120/2 124/2 122/3 -1/3\n"
    "  pop 2 [PopB] capacity 4: 120/4 120/4\n"
    "locus 2 [Loc2] [Loc2b] motif -1 rest -1\n"
    "  pop 1 [PopA] capacity 6: 88/2 90/2 90/3 90/3\n"
    "  pop 2 [PopB] capacity 4: -1/4 -1/4\n";

TEST(DataFile, TwoHeaderLinesTwoColumns) {
  auto loaded = LoadFile(qvltest::DataPath("input/example.dat"), "example.dat");
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.read, 0);
  EXPECT_EQ(Dump(*loaded.obj), kExampleDump);
  // One dot per data line between the reader's two messages.
  EXPECT_NE(loaded.output.find("\nRead Loci/Pop Information!\n...\n"), std::string::npos) << loaded.output;
}

TEST(DataFile, ThreeHeaderLinesOneColumn) {
  // Repeat lengths and rests from lines 1 and 2; "?" and empty fields are
  // missing, 0 is 0, "12x" is 12; h with group 3 gives info 7, an empty
  // group 0, a non-numeric group 0.
  auto loaded = LoadFile(qvltest::DataPath("input/threeheader.dat"), "threeheader.dat");
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.read, 0);
  EXPECT_EQ(Dump(*loaded.obj),
            "format 1 header 3 leading 3 loci 3 pops 2 maxchrom 2\n"
            "locus 1 [A1] [] motif 4 rest 10\n"
            "  pop 1 [S1] capacity 4: 120/7 124/0\n"
            "  pop 2 [S2] capacity 3: 128/0\n"
            "locus 2 [A2] [] motif 2 rest -1\n"
            "  pop 1 [S1] capacity 4: -1/7 -5/0\n"
            "  pop 2 [S2] capacity 3: -1/0\n"
            "locus 3 [A3] [] motif 3 rest -7\n"
            "  pop 1 [S1] capacity 4: 0/7 12/0\n"
            "  pop 2 [S2] capacity 3: -1/0\n");
  EXPECT_FALSE(loaded.obj->DataSet->Locus(1).HasName2());
}

TEST(DataFile, PopulationRunsStartAgainWhenANameComesBack) {
  auto loaded = LoadFile(qvltest::DataPath("input/runs.dat"), "runs.dat");
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  const Datensatz& data = *loaded.obj->DataSet;
  ASSERT_EQ(loaded.obj->PopulationCount, 3);
  EXPECT_EQ(data.GetPopName(1), "A");
  EXPECT_EQ(data.GetPopName(2), "B");
  EXPECT_EQ(data.GetPopName(3), "A");
  EXPECT_EQ(data.GetAnzDatenChromosome(1), 4);
  EXPECT_EQ(data.GetAnzDatenChromosome(2), 2);
  EXPECT_EQ(data.GetAnzDatenChromosome(3), 2);
  EXPECT_EQ(loaded.obj->MaxChromosomes, 4);
  EXPECT_EQ(loaded.obj->LociCount, 3);
}

TEST(DataFile, FieldCountOfTheFirstLineGivesTheLoci) {
  struct Case {
    const char* line1;
    int loci;
  };
  // 7 and 8 fields with two columns: 2 loci; 4 fields with one column: 1.
  const Case cases[] = {{"2\t\t\t\t\t\t", 2}, {"2\t\t\t\t\t\t\t", 2}, {"1\t\t\t", 1}, {"2\t\t\t\t\t\t\t\t", 3}};
  for (const Case& c : cases) {
    auto loaded = LoadText(std::string(c.line1) + "\n\t\t\tX\tY\tZ\nP\td\t1\t1\t2\t3\t4\n");
    EXPECT_EQ(loaded.check, 0) << loaded.output;
    EXPECT_EQ(loaded.obj->LociCount, c.loci) << c.line1;
  }
}

TEST(DataFile, LineEndsGiveTheSameData) {
  const std::string lf = qvltest::ReadFile(qvltest::DataPath("input/example.dat"));
  const std::string variants[] = {
      WithLineEnds(lf, "\r\n"),
      WithLineEnds(lf, "\r"),
      lf.substr(0, lf.size() - 1),                        // no final line end
      WithLineEnds(lf.substr(0, lf.size() - 1), "\r\n"),  // CR LF file without final line end
      lf + "\n\n",                                        // blank lines at the end
      WithLineEnds(lf, "\r\n") + "\r\n",
  };
  for (const std::string& text : variants) {
    auto loaded = LoadText(text);
    ASSERT_EQ(loaded.check, 0) << loaded.output;
    EXPECT_EQ(loaded.read, 0);
    EXPECT_EQ(Dump(*loaded.obj), kExampleDump) << testing::PrintToString(text);
  }
}

TEST(DataFile, MixedLineEndsAndBlankLines) {
  // An LF header with CR LF data lines, a blank line inside a population
  // and a lone CR line end: the same individuals as the plain file.
  const std::string text =
      "2\t\t\t12\t.\t15\t.\n"
      "\t\t\tLoc1\tLoc1b\tLoc2\tLoc2b\r\n"
      "PopA\td\t1\t120\t124\t88\t90\r\n"
      "\r\n"
      "PopA\th\t1\t122\t\t90\t90\r"
      "PopB\td\t2\t120\t120\t\t\n";
  auto loaded = LoadText(text);
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(Dump(*loaded.obj), kExampleDump);
}

TEST(DataFile, LastNameLosesItsTrailingControlCharacter) {
  // The name line ends with a control character before its line end.
  auto loaded = LoadText("1\t\t\t\t\n\t\t\tLa\tLb\x01\nP\td\t1\t5\t6\n");
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.obj->DataSet->GetLociName(1), "La");
  EXPECT_EQ(loaded.obj->DataSet->GetLociName(2), "Lb");
}

TEST(DataFile, MissingLocusNamesAreEmpty) {
  auto loaded = LoadText("2\t\t\t\t\t\t\n\t\t\tOnly\n3\td\t1\t1\t2\t3\t4\n");
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.obj->DataSet->GetLociName(1), "Only");
  EXPECT_EQ(loaded.obj->DataSet->GetLociName2(1), "");
  EXPECT_EQ(loaded.obj->DataSet->GetLociName(2), "");
  EXPECT_TRUE(loaded.obj->DataSet->Locus(2).HasName2());
}

TEST(DataFile, ShortAndLongDataLines) {
  // Two columns: a line ending after the first allele of the last locus,
  // a line with only the population name, a line with extra fields.
  auto loaded = LoadText(
      "2\t\t\t\t\t\t\n\t\t\tA\ta\tB\tb\n"
      "P\td\t1\t10\t11\t12\n"
      "P\n"
      "P\td\t1\t10\t11\t12\t13\t14\t15\n");
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(Dump(*loaded.obj),
            "format 2 header 2 leading 3 loci 2 pops 1 maxchrom 6\n"
            "locus 1 [A] [a] motif -1 rest -1\n"
            "  pop 1 [P] capacity 8: 10/2 11/2 -1/0 -1/0 10/2 11/2\n"
            "locus 2 [B] [b] motif -1 rest -1\n"
            "  pop 1 [P] capacity 8: 12/2 -1/2 -1/0 -1/0 12/2 13/2\n");
}

TEST(DataFile, ZeroBytesInNamesAndFields) {
  // Zero bytes are ordinary bytes: they end no line and split no field.
  std::string text = "1\t\t\t\n\t\t\tL\n";
  text += std::string("A\0x\td\t1\t1\0002\n", 12);
  text += std::string("A\0y\td\t1\t3\n", 10);
  auto loaded = LoadText(text);
  ASSERT_EQ(loaded.check, 0) << loaded.output;
  EXPECT_EQ(loaded.read, 0);
  EXPECT_EQ(loaded.obj->PopulationCount, 2);
  EXPECT_EQ(loaded.obj->DataSet->Locus(1).GetDataChromosom(1, 0), 1);
  EXPECT_EQ(loaded.obj->DataSet->Locus(1).GetDataChromosom(2, 0), 3);
}

TEST(DataFile, SecondCheckReplacesTheDataSet) {
  qvltest::TempDir dir;
  std::string path = dir.file("a.dat");
  qvltest::WriteFile(path, qvltest::ReadFile(qvltest::DataPath("input/example.dat")));
  AnalyseDataObj obj;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(obj.CheckDataFile(file), 0);
  EXPECT_EQ(obj.CheckDataFile(file), 0);
  EXPECT_EQ(obj.GetDataFile(file), 0);
  std::string output = testing::internal::GetCapturedStdout();
  std::fclose(file);
  EXPECT_NE(output.find("!! This Class has already Checked a Datafile !!"), std::string::npos);
  EXPECT_EQ(Dump(obj), kExampleDump);
}

TEST(DataFile, NoFileOrNoDataSet) {
  AnalyseDataObj obj;
  EXPECT_EQ(obj.CheckDataFile(nullptr), -1);
  EXPECT_EQ(obj.GetDataFile(nullptr), -1);
  EXPECT_EQ(obj.ReadIMInfo(nullptr), -1);
  qvltest::TempDir dir;
  std::string path = dir.file("a.dat");
  qvltest::WriteFile(path, "2\n");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(obj.GetDataFile(file), -4);  // not checked
  EXPECT_EQ(obj.ReadIMInfo(file), -4);
  std::fclose(file);
}

}  // namespace
