#include "fstb_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace fstbtest {

std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops) {
  std::vector<qvltest::Pop> shared;
  for (const Pop& pop : pops) {
    qvltest::Pop p{pop.name, {}};
    for (const Ind& ind : pop.inds) p.inds.push_back({qvltest::Info(0, ind.haploid), ind.genotypes});
    shared.push_back(p);
  }
  return qvltest::BuildData(loci, shared);
}

std::unique_ptr<Datensatz> ParseDataFile(const std::string& path, int& columnFormat) {
  return qvltest::LoadDataFile(path, columnFormat);
}

Session::Session(std::unique_ptr<Datensatz> data, int columnFormat, const std::string& dataName)
    : obj_(std::make_unique<AnalyseDataObj>()) {
  if (chdir(dir_.path().c_str()) != 0) throw std::runtime_error("cannot enter " + dir_.path());
  AnalyseDataObj& o = *obj_;
  o.ColumnFormat = static_cast<std::int8_t>(columnFormat);
  o.LociCount = data->GetLociAnzahl();
  o.PopulationCount = data->GetPopAnzahl();
  o.PopCounts = qvltest::CountersOf(*data);
  o.DataSet = std::move(data);
  o.ResultFolderPath = dir_.path();
  o.DataFileName = dataName;
  o.DataFileBaseName = dataName;
  o.PermutationCount = 0;
}

Session::~Session() { obj_.reset(); }

}  // namespace fstbtest
