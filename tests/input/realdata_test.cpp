// The bundled real data sets load completely: counts, and per population
// and locus the typed individuals and distinct alleles against the
// reference tables.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "inputtest.h"
#include "testsupport.h"

namespace {

// The name in file has no extension, because the test adds ".dat" for the data and ".hets.tsv" for
// the reference table. The individuals are summed over the populations, whether typed or not.
struct Expected {
  const char* file;
  int individuals;
  int populations;
  int loci;
};

// population name, locus name -> (typed individuals, distinct alleles) of the reference table.
std::map<std::pair<std::string, std::string>, std::pair<int, int>> ReferenceCounts(const std::string& path) {
  std::map<std::pair<std::string, std::string>, std::pair<int, int>> counts;
  // If the table cannot be opened, the loop reads nothing and the map stays empty, which the
  // caller's size check reports.
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // column heads
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string pop, locus, typed, alleles;
    std::getline(fields, pop, '\t');
    std::getline(fields, locus, '\t');
    std::getline(fields, typed, '\t');
    std::getline(fields, alleles, '\t');
    // The pooled rows belong to no single population and would spoil the expected size of
    // populations times loci. Columns after the fourth are ignored, and std::stoi throws if a
    // count is not a number.
    if (pop != "ALL_POOLED") counts[{pop, locus}] = {std::stoi(typed), std::stoi(alleles)};
  }
  return counts;
}

TEST(RealData, BundledDataSetsLoadCompletely) {
  const Expected sets[] = {{"nancycats", 237, 17, 9}, {"swallowtails", 781, 40, 10}};
  for (const Expected& e : sets) {
    auto loaded = inputtest::LoadFile(qvltest::ExamplePath(std::string(e.file) + ".dat"), e.file);
    // Both asserts must come before DataSet is used. They leave the whole test, so a failure in
    // the first set keeps the second from being loaded.
    ASSERT_EQ(loaded.check, 0) << loaded.output;
    ASSERT_EQ(loaded.read, 0);
    const AnalyseDataObj& obj = *loaded.obj;
    const Datensatz& data = *obj.DataSet;
    EXPECT_EQ(obj.ColumnFormat, 2);
    EXPECT_EQ(obj.HeaderLines, 2);
    EXPECT_EQ(obj.LociCount, e.loci) << e.file;
    EXPECT_EQ(obj.PopulationCount, e.populations) << e.file;
    EXPECT_EQ(data.GetPopAnzahl(), e.populations) << e.file;
    int individuals = 0;
    int largest = 0;
    for (int p = 1; p <= e.populations; ++p) {
      int chromosomes = data.GetAnzDatenChromosome(p);
      // An individual takes two entries, one per allele, so 20 chromosomes are 10 individuals.
      // MaxChromosomes is compared with the undivided count.
      individuals += chromosomes / 2;
      largest = std::max(largest, chromosomes);
      // Every individual was stored at every locus.
      for (int l = 1; l <= e.loci; ++l) EXPECT_EQ(data.Locus(l).GetAnzDatenChromosome(p), chromosomes);
    }
    EXPECT_EQ(individuals, e.individuals) << e.file;
    EXPECT_EQ(obj.MaxChromosomes, largest) << e.file;

    auto reference = ReferenceCounts(qvltest::ExamplePath(std::string("reference/") + e.file + ".hets.tsv"));
    // For nancycats this means 17 * 9 = 153 entries. Together with the key lookup below, it also
    // shows up table rows that the data set lacks.
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(e.populations * e.loci)) << e.file;
    for (int p = 1; p <= e.populations; ++p) {
      for (int l = 1; l <= e.loci; ++l) {
        const LociObj& locus = data.Locus(l);
        int typed = 0;
        std::set<int> sizes;
        // Entries k and k + 1 are the two alleles of one individual, hence the step of 2.
        for (int k = 0; k + 1 < locus.GetAnzDatenChromosome(p); k += 2) {
          int a = locus.GetDataChromosom(p, k);
          int b = locus.GetDataChromosom(p, k + 1);
          // A missing allele is negative, and an individual counts only with both alleles present.
          // The pairs 136/146, 136/136 and 120/-1 give typed 2 and two distinct sizes, as the 120
          // is left out.
          if (a >= 0 && b >= 0) {
            ++typed;
            sizes.insert(a);
            sizes.insert(b);
          }
        }
        auto key = std::make_pair(data.GetPopName(p), data.GetLociName(l));
        // This has to precede reference[key], which would insert a 0/0 entry for an unknown key
        // and hide the missing row.
        ASSERT_TRUE(reference.count(key)) << key.first << " " << key.second;
        EXPECT_EQ(typed, reference[key].first) << e.file << " " << key.first << " " << key.second;
        EXPECT_EQ(static_cast<int>(sizes.size()), reference[key].second) << key.first << " " << key.second;
      }
    }
  }
}

TEST(RealData, NancycatsFirstIndividual) {
  // "P01 d 1" with an empty first locus, then 136/146 at fca23.
  auto loaded = inputtest::LoadFile(qvltest::ExamplePath("nancycats.dat"), "nancycats.dat");
  ASSERT_EQ(loaded.check, 0);
  const Datensatz& data = *loaded.obj->DataSet;
  EXPECT_EQ(data.GetLociName(1), "fca8");
  EXPECT_EQ(data.GetLociName2(1), "fca8b");
  EXPECT_EQ(data.GetLociName(9), "fca37");
  EXPECT_EQ(data.GetPopName(1), "P01");
  // Indexes 0 and 1 in population 1 are the first individual's two alleles. Its empty cells are
  // stored as -1 and keep their place, so the same indexes mean the same individual at locus 2.
  EXPECT_EQ(data.Locus(1).GetDataChromosom(1, 0), -1);
  EXPECT_EQ(data.Locus(1).GetDataChromosom(1, 1), -1);
  EXPECT_EQ(data.Locus(2).GetDataChromosom(1, 0), 136);
  EXPECT_EQ(data.Locus(2).GetDataChromosom(1, 1), 146);
  EXPECT_EQ(data.Locus(2).GetInfoChromosom(1, 0), 2);
}

}  // namespace
