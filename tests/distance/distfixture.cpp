#include "distfixture.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace disttest {

namespace {

int ParseAllele(const std::string& text) {
  if (text.empty() || text == "-") return -1;
  return std::atoi(text.c_str());
}

void SplitGenotype(const std::string& genotype, int& a, int& b) {
  const std::size_t slash = genotype.find('/');
  if (slash == std::string::npos) throw std::runtime_error("genotype without '/': " + genotype);
  a = ParseAllele(genotype.substr(0, slash));
  b = ParseAllele(genotype.substr(slash + 1));
}

}  // namespace

std::unique_ptr<Datensatz> BuildData(const std::vector<std::string>& loci, const std::vector<Pop>& pops,
                                     const std::vector<int>& repeats) {
  auto data = std::make_unique<Datensatz>();
  const int nLoci = static_cast<int>(loci.size());
  data->init(nLoci);
  for (int l = 1; l <= nLoci; ++l) {
    data->SetLociName(l, loci[static_cast<std::size_t>(l - 1)].c_str());
    if (!repeats.empty()) data->SetLociRepeatMuster(l, repeats[static_cast<std::size_t>(l - 1)]);
  }
  for (const Pop& pop : pops) {
    const int p = data->AddPopulation(pop.name.c_str(), static_cast<int>(pop.inds.size()) * 2 + 2);
    for (const Ind& ind : pop.inds) {
      std::istringstream in(ind.genotypes);
      std::string genotype;
      for (int l = 1; l <= nLoci; ++l) {
        if (!(in >> genotype)) throw std::runtime_error("too few genotypes: " + ind.genotypes);
        int a = -1, b = -1;
        SplitGenotype(genotype, a, b);
        data->AddTier(l, p, a, b, ind.info);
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
    int a = -1, b = -1;
    SplitGenotype(genotype, a, b);
    c.AddAllel(a, haploid ? 1 : 0);
    c.AddAllel(b, haploid ? 1 : 0);
  }
  c.SortAllele();
  return c;
}

DistRun::DistRun(std::unique_ptr<Datensatz> data, int columnFormat) : obj_(std::make_unique<AnalyseDataObj>()) {
  if (chdir(dir_.path().c_str()) != 0) throw std::runtime_error("cannot enter " + dir_.path());
  AnalyseDataObj& o = *obj_;
  o.ColumnFormat = static_cast<std::int8_t>(columnFormat);
  o.LociCount = data->GetLociAnzahl();
  o.PopulationCount = data->GetPopAnzahl();
  o.DataSet = std::move(data);
  o.ResultFolderPath = dir_.path();
  o.RunLog = FileHandle::Open("QVL.log", "wb");
}

DistRun::~DistRun() { obj_.reset(); }

std::string DistRun::Log() {
  if (obj_->RunLog) std::fflush(obj_->RunLog.get());
  return Read("QVL.log");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int Occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

std::vector<MatrixBlock> ParseMatrices(const std::string& text, int labelWidth) {
  std::vector<MatrixBlock> blocks;
  const std::vector<std::string> lines = Lines(text);
  std::size_t i = 0;
  while (i < lines.size()) {
    const int n = std::atoi(lines[i].c_str());
    ++i;
    MatrixBlock block;
    for (int r = 0; r < n; ++r, ++i) {
      const std::string& line = lines.at(i);
      block.labels.push_back(line.substr(0, static_cast<std::size_t>(labelWidth)));
      std::istringstream values(line.substr(static_cast<std::size_t>(labelWidth)));
      std::vector<double> row;
      double v;
      while (values >> v) row.push_back(v);
      block.values.push_back(row);
    }
    if (i >= lines.size() || !lines[i].empty()) throw std::runtime_error("matrix block not followed by an empty line");
    ++i;
    blocks.push_back(block);
  }
  return blocks;
}

}  // namespace disttest
