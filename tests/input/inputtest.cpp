/*
 * Runs data given as text or as a file through an AnalyseDataObj and turns the outcome into values
 * and strings that a test can compare. Text is first written to a temporary file, which is opened
 * in binary mode so that its line ends reach the parser unchanged. The check comes first, and the
 * reader gets the same open stream only when the check returned 0. Standard output is captured
 * around these calls, so messages can be tested together with the results.
 */
#include "inputtest.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "testsupport.h"

namespace inputtest {

Loaded LoadFile(const std::string& path, const std::string& shownName) {
  Loaded loaded;
  loaded.obj = std::make_unique<AnalyseDataObj>();
  loaded.obj->DataFileName = shownName;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // This failure does not stop the test: the caller gets a valid obj, but check and read keep
    // their 99.
    ADD_FAILURE() << "cannot open " << path;
    return loaded;
  }
  testing::internal::CaptureStdout();
  loaded.check = loaded.obj->CheckDataFile(file);
  if (loaded.check == 0) loaded.read = loaded.obj->GetDataFile(file);
  loaded.output = testing::internal::GetCapturedStdout();
  std::fclose(file);
  return loaded;
}

Loaded LoadText(const std::string& content, const std::string& shownName) {
  qvltest::TempDir dir;
  std::string path = dir.file("data.dat");
  qvltest::WriteFile(path, content);
  return LoadFile(path, shownName);
}

std::string Dump(const AnalyseDataObj& obj) {
  std::string text;
  char line[256];
  std::snprintf(line, sizeof line, "format %d header %d leading %d loci %d pops %d maxchrom %d\n", obj.ColumnFormat,
                obj.HeaderLines, obj.LeadingColumns, obj.LociCount, obj.PopulationCount, obj.MaxChromosomes);
  text += line;
  if (!obj.DataSet) return text + "no data set\n";
  const Datensatz& data = *obj.DataSet;
  for (int l = 1; l <= data.GetLociAnzahl(); ++l) {
    text += "locus " + std::to_string(l) + " [" + data.GetLociName(l) + "] [" + data.GetLociName2(l) + "] motif " +
            std::to_string(data.GetLociRepeatMuster(l)) + " rest " + std::to_string(data.GetLociRepeatRest(l)) + "\n";
    const LociObj& locus = data.Locus(l);
    for (int p = 1; p <= locus.numPops; ++p) {
      // The capacity is part of the text, so two dumps are equal only if the reserved storage
      // matches too. Populations count from 1, but popData and the chromosome index k from 0.
      text += "  pop " + std::to_string(p) + " [" + locus.GetPopName(p) + "] capacity " +
              std::to_string(locus.popData[p - 1].capacity()) + ":";
      for (int k = 0; k < locus.GetAnzDatenChromosome(p); ++k)
        text += " " + std::to_string(locus.GetDataChromosom(p, k)) + "/" + std::to_string(locus.GetInfoChromosom(p, k));
      text += "\n";
    }
  }
  return text;
}

int ReadIM(AnalyseDataObj& obj, const std::string& content, std::string* output) {
  qvltest::TempDir dir;
  std::string path = dir.file("info.txt");
  qvltest::WriteFile(path, content);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    // Here *output stays untouched.
    return 99;
  }
  testing::internal::CaptureStdout();
  int result = obj.ReadIMInfo(file);
  std::string printed = testing::internal::GetCapturedStdout();
  if (output) *output = printed;
  std::fclose(file);
  return result;
}

// Each "\n" is replaced on its own: with "\r\n" as lineEnd, "a\n" becomes "a\r\n", but a text that
// already holds "\r\n" would get "\r\r\n".
std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string result;
  for (char c : text) {
    if (c == '\n')
      result += lineEnd;
    else
      result += c;
  }
  return result;
}

}  // namespace inputtest
