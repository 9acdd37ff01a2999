// The Genepop reader: title, locus names, "Pop" lines and individual lines
// "name, genotype genotype ..." into a genotype table.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "input/datafile.h"
#include "input/foreigninput.h"
#include "input/foreignlines.h"

namespace qvl {

namespace {

// A locus name with the line it came from.
struct LocusName {
  long line;
  std::string name;
};

// The locus names of the header lines (between the title and the first
// "Pop" line) when the genotypes say there are `loci` of them: split at
// commas when there are any; else one name per line when the line count
// fits; else split at blanks.
std::vector<LocusName> LocusNames(const std::vector<TextLine>& header, std::size_t loci) {
  std::vector<LocusName> names;
  bool commas = false;
  for (const TextLine& line : header) commas = commas || line.text.find(',') != std::string::npos;
  if (commas) {
    for (const TextLine& line : header) {
      std::vector<LocusName> pieces;
      std::size_t pos = 0;
      for (;;) {
        const std::size_t comma = line.text.find(',', pos);
        pieces.push_back({line.number, Trimmed(line.text.substr(
                                           pos, comma == std::string::npos ? std::string::npos : comma - pos))});
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
      // "a, b," ends with a separator, not with an unnamed locus.
      if (pieces.size() > 1 && pieces.back().name.empty()) pieces.pop_back();
      names.insert(names.end(), pieces.begin(), pieces.end());
    }
    return names;
  }
  if (header.size() == loci) {
    for (const TextLine& line : header) names.push_back({line.number, Trimmed(line.text)});
    return names;
  }
  for (const TextLine& line : header)
    for (const std::string& word : SplitWords(line.text)) names.push_back({line.number, word});
  return names;
}

// Names the populations from a title line that lists them after
// kGenepopPopulationNames, one after each tab; false (nothing changed)
// when there is no such list, its count differs from the populations', or
// a name is empty, too long or the previous one's.
bool TitleNamesPopulations(const std::string& title, std::vector<std::string>& populations) {
  const std::size_t at = title.find(kGenepopPopulationNames);
  if (at == std::string::npos) return false;
  std::vector<std::string> names;
  std::size_t pos = at + std::string(kGenepopPopulationNames).size();
  while (pos < title.size() && title[pos] == '\t') {
    const std::size_t end = std::min(title.find('\t', pos + 1), title.size());
    names.push_back(title.substr(pos + 1, end - pos - 1));
    pos = end;
  }
  if (names.size() != populations.size()) return false;
  for (std::size_t p = 0; p < names.size(); ++p)
    if (names[p].empty() || names[p].size() > kMaxNameLength || (p > 0 && names[p] == names[p - 1])) return false;
  populations = names;
  return true;
}

}  // namespace

bool ReadGenepop(const std::string& text, GenotypeTable& table, InputError& error, ReadNote& note) {
  table = GenotypeTable();
  const std::vector<TextLine> lines = SplitLines(text, true);
  if (lines.empty()) return RejectAt(error, 0, "the file is empty");

  // Line 1 is the title; the locus names run up to the first "Pop" line.
  std::size_t i = 1;
  std::vector<TextLine> header;
  while (i < lines.size() && !IsGenepopPopLine(lines[i].text)) header.push_back(lines[i++]);
  if (i == lines.size())
    return RejectAt(error, 0,
                    "no \"Pop\" line: a Genepop file lists its locus names after the title line, then "
                    "each population after a line \"Pop\"");
  if (header.empty()) return RejectAt(error, lines[i].number, "the first \"Pop\" line comes before any locus name");

  std::vector<std::string> names;      // individual names, for the population names
  std::vector<std::size_t> lastOfPop;  // index of each population's last individual
  std::size_t width = 0;               // digits per genotype, the same for the whole file
  long widthLine = 0;
  std::size_t loci = 0;
  long lociLine = 0;
  long popLine = 0;
  for (; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    if (IsGenepopPopLine(line.text)) {
      if (popLine != 0 && (lastOfPop.empty() || lastOfPop.size() < table.populations.size()))
        return RejectAt(error, line.number,
                        "\"Pop\" line right after the \"Pop\" line " + std::to_string(popLine) +
                            ": expected individuals \"name, genotypes\" in between");
      table.populations.emplace_back();
      popLine = line.number;
      continue;
    }
    const std::size_t comma = line.text.find(',');
    if (comma == std::string::npos)
      return RejectAt(error, line.number, "expected an individual \"name, genotype genotype ...\" or a \"Pop\" line");
    const std::vector<std::string> genotypes = SplitWords(line.text.substr(comma + 1));
    if (genotypes.empty()) return RejectAt(error, line.number, "no genotypes after the comma");
    if (loci == 0) {
      loci = genotypes.size();
      lociLine = line.number;
    } else if (genotypes.size() != loci) {
      return RejectAt(error, line.number,
                      std::to_string(genotypes.size()) + " genotypes, but line " + std::to_string(lociLine) + " has " +
                          std::to_string(loci) + " (one per locus)");
    }
    GenotypeTable::Individual ind;
    ind.population = static_cast<int>(table.populations.size()) - 1;
    ind.line = line.number;
    ind.alleles.reserve(2 * loci);
    for (const std::string& g : genotypes) {
      if (g.find_first_not_of("0123456789") != std::string::npos)
        return RejectAt(error, line.number, "\"" + g + "\" where a genotype of digits must stand");
      if (g.size() != 2 && g.size() != 3 && g.size() != 4 && g.size() != 6)
        return RejectAt(error, line.number,
                        "genotype \"" + g + "\" of " + std::to_string(g.size()) +
                            " digits: expected 4 or 6 (2 or 3 per allele), or 2 or 3 for haploid data");
      if (width == 0) {
        width = g.size();
        widthLine = line.number;
      } else if (g.size() != width) {
        return RejectAt(error, line.number,
                        "genotype \"" + g + "\" of " + std::to_string(g.size()) +
                            " digits, but the genotypes of line " + std::to_string(widthLine) + " have " +
                            std::to_string(width));
      }
      const bool haploid = width == 2 || width == 3;
      const std::size_t digits = width == 2 || width == 4 ? 2 : 3;
      const int first = std::stoi(g.substr(0, digits));
      const int second = haploid ? first : std::stoi(g.substr(digits));
      ind.haploid = haploid;
      ind.alleles.push_back(first == 0 ? -1 : first);
      ind.alleles.push_back(second == 0 ? -1 : second);
    }
    if (lastOfPop.size() < table.populations.size()) lastOfPop.push_back(0);
    lastOfPop.back() = table.individuals.size();
    names.push_back(CleanName(line.text.substr(0, comma)));
    ind.name = names.back();
    table.individuals.push_back(std::move(ind));
  }
  if (lastOfPop.size() < table.populations.size())
    return RejectAt(error, popLine, "the last \"Pop\" line is followed by no individual");

  const std::vector<LocusName> locusNames = LocusNames(header, loci);
  if (locusNames.size() != loci)
    return RejectAt(error, header.front().number,
                    "the header names " + std::to_string(locusNames.size()) + " loci, but line " +
                        std::to_string(lociLine) + " has " + std::to_string(loci) + " genotypes");
  for (std::size_t l = 0; l < loci; ++l) {
    std::string name = CleanName(locusNames[l].name);
    if (name.empty()) name = "Loc" + std::to_string(l + 1);
    if (name.size() > kMaxNameLength)
      return RejectAt(error, locusNames[l].line,
                      "locus name of " + std::to_string(name.size()) + " characters (at most " +
                          std::to_string(kMaxNameLength) + " allowed)");
    table.loci.push_back(name);
  }

  // Each population is named after its last individual; "PopN" where that
  // name is empty, too long, or the previous population's name (populations
  // are told apart by a change of name).
  std::string fallbacks;
  for (std::size_t p = 0; p < table.populations.size(); ++p) {
    std::string name = names[lastOfPop[p]];
    const std::string previous = p > 0 ? table.populations[p - 1] : std::string();
    if (name.empty() || name.size() > kMaxNameLength || name == previous) {
      name = "Pop" + std::to_string(p + 1);
      while (name == previous) name += "_";
      fallbacks += (fallbacks.empty() ? "" : ", ") + name;
    }
    table.populations[p] = name;
  }
  note.text = "Read as a Genepop file: " + std::to_string(loci) + " loci, " + std::to_string(table.populations.size()) +
              " populations, " + std::to_string(table.individuals.size()) + " individuals" +
              (width <= 3 ? " (haploid)" : "");
  if (TitleNamesPopulations(lines[0].text, table.populations)) {
    note.text += "; the populations are named in the title line";
    return true;
  }
  note.text += "; each population is named after its last individual";
  if (!fallbacks.empty()) note.text += ", except " + fallbacks + " (that name was empty, too long or repeated)";
  return true;
}

}  // namespace qvl
