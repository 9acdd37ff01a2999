/*
 * Builds data sets from textual genotype lists and sets up an analysis object on them in a
 * temporary folder. BuildData reads the genotypes of an individual in locus order and hands the
 * parsed alleles to the data set. StatsRun then takes over that data set, and its log is read back
 * through the same folder.
 */
#include "statsfixture.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace statstest {

namespace {

int ParseAllele(const std::string& text) {
  if (text.empty() || text == "-") return -1;
  return std::atoi(text.c_str());
}

}  // namespace

std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops) {
  auto data = std::make_unique<Datensatz>();
  const int nLoci = static_cast<int>(loci.size());
  data->init(nLoci);
  for (int l = 1; l <= nLoci; ++l) data->SetLociName(l, loci[static_cast<std::size_t>(l - 1)].c_str());
  for (const Pop& pop : pops) {
    const int p = data->AddPopulation(pop.name.c_str(), static_cast<int>(pop.inds.size()) * 2 + 2);
    for (const Ind& ind : pop.inds) {
      std::istringstream in(ind.genotypes);
      std::string genotype;
      for (int l = 1; l <= nLoci; ++l) {
        if (!(in >> genotype)) throw std::runtime_error("too few genotypes: " + ind.genotypes);
        const std::size_t slash = genotype.find('/');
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

StatsRun::StatsRun(std::unique_ptr<Datensatz> data, int columnFormat) : obj_(std::make_unique<AnalyseDataObj>()) {
  if (chdir(dir_.path().c_str()) != 0) throw std::runtime_error("cannot enter " + dir_.path());
  AnalyseDataObj& o = *obj_;
  o.ColumnFormat = static_cast<std::int8_t>(columnFormat);
  // The counts are taken before the data set is moved into the object, because the move leaves
  // data null.
  o.LociCount = data->GetLociAnzahl();
  o.PopulationCount = data->GetPopAnzahl();
  o.DataSet = std::move(data);
  o.ResultFolderPath = dir_.path();
  o.RunLog = FileHandle::Open("QVL.log", "wb");
}

// The destructor body runs before the members are destroyed, so the analysis object goes while the
// folder still exists.
StatsRun::~StatsRun() { obj_.reset(); }

std::string StatsRun::Log() {
  // Buffered log text reaches the file only after the flush, so reading without it could miss the
  // latest lines.
  if (obj_->RunLog) std::fflush(obj_->RunLog.get());
  return Read("QVL.log");
}

}  // namespace statstest
