/*
 * Supplies data sets, allele counters and analysis runs to the tests. Data sets come either from
 * genotype text, parsed locus by locus, or from a file that must pass the check before it is read.
 * AnalysisRun takes ownership of such a data set and makes its temporary folder the working
 * folder, so relative file names end up there.
 */
#include "datasets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace qvltest {

namespace {

// A missing allele becomes -1. Text that does not begin with a number becomes 0, as atoi defines
// it.
int ParseAllele(const std::string& text) {
  if (text.empty() || text == "-") return -1;
  return std::atoi(text.c_str());
}

}  // namespace

std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops,
                                     const std::vector<int>& repeats) {
  auto data = std::make_unique<Datensatz>();
  const int nLoci = static_cast<int>(loci.size());
  data->init(nLoci);
  for (int l = 1; l <= nLoci; ++l) {
    data->SetLociName(l, loci[static_cast<std::size_t>(l - 1)].c_str());
    // Locus numbers start at 1 and the vectors at 0. A repeat list that is not empty needs an
    // entry for each locus.
    if (!repeats.empty()) data->SetLociRepeatMuster(l, repeats[static_cast<std::size_t>(l - 1)]);
  }
  for (const Pop& pop : pops) {
    const int p = data->AddPopulation(pop.name.c_str(), static_cast<int>(pop.inds.size()) * 2 + 2);
    for (const Ind& ind : pop.inds) {
      std::istringstream in(ind.genotypes);
      std::string genotype;
      for (int l = 1; l <= nLoci; ++l) {
        // Too few genotypes throw, while any beyond the number of loci are never read.
        if (!(in >> genotype)) throw std::runtime_error("too few genotypes: " + ind.genotypes);
        const std::size_t slash = genotype.find('/');
        // "120" adds one chromosome, whereas "50/-" adds the pair 50 and -1.
        if (slash == std::string::npos) {
          data->AddTier(l, p, ParseAllele(genotype), ind.info);
        } else {
          data->AddTier(l, p, ParseAllele(genotype.substr(0, slash)), ParseAllele(genotype.substr(slash + 1)),
                        ind.info);
        }
      }
    }
  }
  return data;
}

AllelCount Counter(const std::string& genotypes, bool haploid) {
  AllelCount c;
  std::istringstream in(genotypes);
  std::string genotype;
  while (in >> genotype) {
    const std::size_t slash = genotype.find('/');
    if (slash == std::string::npos) throw std::runtime_error("genotype without '/': " + genotype);
    c.AddAllel(ParseAllele(genotype.substr(0, slash)), haploid ? 1 : 0);
    c.AddAllel(ParseAllele(genotype.substr(slash + 1)), haploid ? 1 : 0);
  }
  c.SortAllele();
  return c;
}

std::unique_ptr<Datensatz> LoadDataFile(const std::string& path, int& columnFormat) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  AnalyseDataObj object;
  object.DataFileName = path;
  const int check = object.CheckDataFile(file);
  // The reader runs only after a check result of 0; otherwise read stays -1. The file is closed
  // before either failure throws.
  const int read = check == 0 ? object.GetDataFile(file) : -1;
  std::fclose(file);
  if (check != 0 || read != 0) throw std::runtime_error("data file rejected: " + path);
  columnFormat = object.ColumnFormat;
  return std::move(object.DataSet);
}

CounterTable CountersOf(const Datensatz& data) {
  CounterTable table;
  // Pushing the pooled counters first makes the row index equal to the population number.
  table.push_back(data.AllelCountLT(nullptr, nullptr));
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) table.push_back(data.AllelCountPop(nullptr, nullptr, p));
  return table;
}

// Member order matters: cwd_ records the old folder before the body changes it. Destruction runs
// in reverse, so the object goes first, then the old folder is restored, and only then is the
// temporary one removed.
AnalysisRun::AnalysisRun(std::unique_ptr<Datensatz> data, int columnFormat, const std::string& dataName)
    : obj_(std::make_unique<AnalyseDataObj>()) {
  if (chdir(dir_.path().c_str()) != 0) throw std::runtime_error("cannot enter " + dir_.path());
  AnalyseDataObj& o = *obj_;
  o.ColumnFormat = static_cast<std::int8_t>(columnFormat);
  o.LociCount = data->GetLociAnzahl();
  o.PopulationCount = data->GetPopAnzahl();
  o.DataSet = std::move(data);
  o.ResultFolderPath = dir_.path();
  o.DataFileName = dataName;
  o.DataFileBaseName = dataName;
  // The relative name lands in the temporary folder because of the chdir above.
  o.RunLog = FileHandle::Open("QVL.log", "wb");
}

std::string AnalysisRun::Log() {
  if (obj_->RunLog) std::fflush(obj_->RunLog.get());
  return Read("QVL.log");
}

}  // namespace qvltest
