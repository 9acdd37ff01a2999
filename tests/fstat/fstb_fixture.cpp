#include "fstb_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace fstbtest {

namespace {

int ParseAllele(const std::string& text) {
  if (text.empty() || text == "-") return -1;
  return std::atoi(text.c_str());
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!line.empty() && line.back() == sep) parts.push_back("");
  return parts;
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
        if (slash == std::string::npos) throw std::runtime_error("genotype without '/': " + genotype);
        data->AddTier(l, p, ParseAllele(genotype.substr(0, slash)), ParseAllele(genotype.substr(slash + 1)),
                      ind.haploid ? 1 : 0);
      }
    }
  }
  return data;
}

std::unique_ptr<Datensatz> ParseDataFile(const std::string& path, int& columnFormat) {
  std::string content = qvltest::ReadFile(path);
  std::vector<std::string> lines;
  for (std::string& line : Split(content, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() < 3) throw std::runtime_error("not a data file: " + path);
  columnFormat = lines[0][0] - '0';
  const bool threeHeaders = !lines[2].empty() && lines[2][0] == '\t';
  const std::size_t nameLine = threeHeaders ? 2 : 1;
  const int nLoci = (static_cast<int>(Split(lines[0], '\t').size()) - 3) / columnFormat;
  const std::vector<std::string> names = Split(lines[nameLine], '\t');
  auto data = std::make_unique<Datensatz>();
  data->init(nLoci);
  for (int l = 1; l <= nLoci; ++l) {
    const std::size_t field = 3 + static_cast<std::size_t>((l - 1) * columnFormat);
    data->SetLociName(l, names.at(field).c_str());
    if (columnFormat == 2) data->SetLociName2(l, names.at(field + 1).c_str());
  }
  std::vector<std::vector<std::string>> rows;
  for (std::size_t i = nameLine + 1; i < lines.size(); ++i) rows.push_back(Split(lines[i], '\t'));
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = start;
    while (end < rows.size() && rows[end][0] == rows[start][0]) ++end;
    const int p = data->AddPopulation(rows[start][0].c_str(), static_cast<int>(end - start) * columnFormat + 2);
    for (std::size_t r = start; r < end; ++r) {
      const std::vector<std::string>& row = rows[r];
      const bool haploid = row.size() > 1 && !row[1].empty() && row[1][0] == 'h';
      const int group = row.size() > 2 ? std::atoi(row[2].c_str()) : 0;
      const int info = group * 2 + (haploid ? 1 : 0);
      for (int l = 1; l <= nLoci; ++l) {
        const std::size_t field = 3 + static_cast<std::size_t>((l - 1) * columnFormat);
        auto allele = [&](std::size_t f) { return f < row.size() ? ParseAllele(row[f]) : -1; };
        if (columnFormat == 2)
          data->AddTier(l, p, allele(field), allele(field + 1), info);
        else
          data->AddTier(l, p, allele(field), info);
      }
    }
    start = end;
  }
  return data;
}

CounterTable CountersOf(const Datensatz& data) {
  CounterTable table;
  table.push_back(data.AllelCountLT(nullptr, nullptr));
  for (int p = 1; p <= data.GetPopAnzahl(); ++p) table.push_back(data.AllelCountPop(nullptr, nullptr, p));
  return table;
}

Session::Session(std::unique_ptr<Datensatz> data, int columnFormat, const std::string& dataName)
    : obj_(std::make_unique<AnalyseDataObj>()) {
  if (chdir(dir_.path().c_str()) != 0) throw std::runtime_error("cannot enter " + dir_.path());
  AnalyseDataObj& o = *obj_;
  o.ColumnFormat = static_cast<std::int8_t>(columnFormat);
  o.LociCount = data->GetLociAnzahl();
  o.PopulationCount = data->GetPopAnzahl();
  o.PopCounts = CountersOf(*data);
  o.DataSet = std::move(data);
  o.ResultFolderPath = dir_.path();
  o.DataFileName = dataName;
  o.DataFileBaseName = dataName;
  o.PermutationCount = 0;
}

Session::~Session() { obj_.reset(); }

}  // namespace fstbtest
