// The Structure reader: whitespace-separated rows, one or two per
// individual, into a genotype table. What the file leaves open (rows per
// individual, number of loci, label and population columns) comes from the
// layout words; a file whose layout cannot be decided either way is
// rejected with the words to give.
#include <map>
#include <string>
#include <vector>

#include "input/datafile.h"
#include "input/foreigninput.h"
#include "input/foreignlines.h"

namespace qvl {

namespace {

struct Row {
  long line;
  std::vector<std::string> words;
};

const char kWordsHint[] = " (for example -informat structure rows=2 label=1 pop=2 loci=9)";

// Leading columns (before the loci) of a row of `columns` columns with
// `rows` rows per individual and `loci` loci; negative when they do not fit.
long Leading(std::size_t columns, int rows, int loci) {
  return static_cast<long>(columns) - static_cast<long>(rows == 1 ? 2 : 1) * loci;
}

// Rows per individual from the first column: equal in each pair of rows
// and not all equal gives 2, all different gives 1, anything else 0.
int RowsFromLabels(const std::vector<Row>& data) {
  bool pairs = data.size() % 2 == 0;
  for (std::size_t r = 0; pairs && r + 1 < data.size(); r += 2) pairs = data[r].words[0] == data[r + 1].words[0];
  std::map<std::string, int> seen;
  for (const Row& row : data) ++seen[row.words[0]];
  const bool distinct = seen.size() == data.size();
  if (pairs && seen.size() > 1) return 2;
  if (distinct) return 1;
  return 0;
}

}  // namespace

bool ReadStructure(const std::string& text, const StructureLayout& layout, GenotypeTable& table, InputError& error,
                   ReadNote& note) {
  table = GenotypeTable();
  std::vector<Row> data;
  ForEachLine(text, true, [&data](long number, std::string&& line) { data.push_back({number, SplitWords(line)}); });
  if (data.empty()) return RejectAt(error, 0, "the file is empty");

  // The marker-name row: as the words say, or a first line with fewer
  // fields than the second.
  const bool markers = layout.markers != StructureLayout::kDecide
                           ? layout.markers == 1
                           : data.size() >= 2 && data[0].words.size() < data[1].words.size();
  Row header;
  if (markers) {
    header = std::move(data.front());
    data.erase(data.begin());
  }
  if (data.empty()) return RejectAt(error, 0, "the file has no data rows after its marker-name row");
  const std::size_t columns = data[0].words.size();
  for (const Row& row : data)
    if (row.words.size() != columns)
      return RejectAt(error, row.line,
                      std::to_string(row.words.size()) + " fields, but line " + std::to_string(data[0].line) + " has " +
                          std::to_string(columns) + " (every row must have the same fields)");

  // Number of loci: the words, else the marker names.
  int loci = layout.loci;
  if (loci == StructureLayout::kDecide && markers) loci = static_cast<int>(header.words.size());
  if (loci == StructureLayout::kDecide)
    return RejectAt(error, 0,
                    "the number of loci cannot be told from a file without a marker-name row: give loci=N"
                    " (the loci are the last N columns)" +
                        std::string(kWordsHint));
  if (loci < 1) return RejectAt(error, header.line, "the marker-name row names no locus");

  // Rows per individual: the words; else the one layout that leaves at most
  // two leading columns (label and population); else one row when the rows
  // are odd in number; else the first column's labels.
  int perIndividual = layout.rows;
  if (perIndividual == StructureLayout::kDecide) {
    const long one = Leading(columns, 1, loci);
    const long two = Leading(columns, 2, loci);
    const bool oneFits = one >= 0 && one <= 2;
    const bool twoFits = two >= 0 && two <= 2;
    if (oneFits != twoFits) {
      perIndividual = oneFits ? 1 : 2;
    } else if (oneFits && data.size() % 2 != 0) {
      perIndividual = 1;  // an odd number of rows cannot hold pairs
    } else if (oneFits && one > 0) {
      perIndividual = RowsFromLabels(data);
    }
    if (perIndividual == StructureLayout::kDecide || perIndividual == 0)
      return RejectAt(error, 0,
                      "one or two rows per individual cannot be told from the file: give rows=1 or rows=2" +
                          std::string(kWordsHint));
  }
  const long leading = Leading(columns, perIndividual, loci);
  if (leading < 0)
    return RejectAt(error, data[0].line,
                    std::to_string(columns) + " fields are too few for " + std::to_string(loci) + " loci with " +
                        std::to_string(perIndividual) + " row(s) per individual");
  if (perIndividual == 2 && data.size() % 2 != 0)
    return RejectAt(error, data.back().line,
                    std::to_string(data.size()) + " data rows: with two rows per individual their number must be even");
  const std::size_t individuals = data.size() / static_cast<std::size_t>(perIndividual);

  // Label and population columns: the words (the other one is then none);
  // else none, a label or population alone, or label and population.
  int label = layout.label;
  int pop = layout.pop;
  if (label == StructureLayout::kDecide && pop == StructureLayout::kDecide) {
    if (leading == 0) {
      label = pop = 0;
    } else if (leading == 1) {
      std::map<std::string, int> seen;
      for (std::size_t i = 0; i < individuals; ++i) ++seen[data[i * perIndividual].words[0]];
      label = seen.size() == individuals ? 1 : 0;
      pop = label == 1 ? 0 : 1;
    } else if (leading == 2) {
      label = 1;
      pop = 2;
    } else {
      return RejectAt(error, 0,
                      std::to_string(leading) +
                          " columns stand before the loci: give label=N and pop=N"
                          " (0 for none; the other columns are skipped)" +
                          std::string(kWordsHint));
    }
  }
  if (label == StructureLayout::kDecide) label = 0;
  if (pop == StructureLayout::kDecide) pop = 0;
  if (label > leading || pop > leading)
    return RejectAt(error, 0,
                    "label=" + std::to_string(label) + " pop=" + std::to_string(pop) + ": only " +
                        std::to_string(leading) + " columns stand before the loci");
  if (layout.popLabel > 0 && label == 0) return RejectAt(error, 0, "poplabel= needs a label column (label=N)");

  // Marker names: the last `loci` words of the marker row (a row that also
  // names the leading columns names the loci last); LocN where it has too few.
  const std::size_t markerCount = markers ? header.words.size() : 0;
  const std::size_t lociCount = static_cast<std::size_t>(loci);
  for (std::size_t l = 0; l < lociCount; ++l) {
    std::string name = markerCount >= lociCount ? header.words[markerCount - lociCount + l]
                       : l < markerCount        ? header.words[l]
                                                : "Loc" + std::to_string(l + 1);
    if (name.size() > kMaxNameLength)
      return RejectAt(error, header.line,
                      "marker name of " + std::to_string(name.size()) + " characters (at most " +
                          std::to_string(kMaxNameLength) + " allowed)");
    table.loci.push_back(name);
  }

  // Individuals; populations in order of first appearance.
  std::map<std::string, int> populationIndex;
  for (std::size_t i = 0; i < individuals; ++i) {
    const Row& first = data[i * perIndividual];
    const Row& second = data[i * perIndividual + (perIndividual - 1)];
    std::string population = "Pop1";
    if (layout.popLabel > 0) {
      const std::string& text = first.words[static_cast<std::size_t>(label - 1)];
      if (text.size() <= static_cast<std::size_t>(layout.popLabel))
        return RejectAt(
            error, first.line,
            "label \"" + text + "\" is not longer than poplabel=" + std::to_string(layout.popLabel) + " characters");
      population = text.substr(0, text.size() - static_cast<std::size_t>(layout.popLabel));
    } else if (pop > 0) {
      population = first.words[static_cast<std::size_t>(pop - 1)];
    }
    // Measured as the data set keeps it (a zero byte as \x00).
    const std::size_t kept = PopulationNameText(population.data(), population.size()).size();
    if (kept > kMaxNameLength)
      return RejectAt(error, first.line,
                      "population name of " + std::to_string(kept) + " characters (at most " +
                          std::to_string(kMaxNameLength) + " allowed)");
    const auto found = populationIndex.emplace(population, static_cast<int>(table.populations.size()));
    if (found.second) table.populations.push_back(population);

    GenotypeTable::Individual ind;
    ind.population = found.first->second;
    if (label > 0) ind.name = first.words[static_cast<std::size_t>(label - 1)];
    ind.line = first.line;
    ind.alleles.reserve(2 * static_cast<std::size_t>(loci));
    for (int l = 0; l < loci; ++l) {
      for (int copy = 0; copy < 2; ++copy) {
        const Row& row = perIndividual == 2 && copy == 1 ? second : first;
        const std::size_t column =
            static_cast<std::size_t>(leading) + (perIndividual == 1 ? 2 * static_cast<std::size_t>(l) + copy : l);
        const std::string& word = row.words[column];
        int value = -1;
        if (word != layout.missing && !WordToInt(word, value))
          return RejectAt(error, row.line,
                          "field " + std::to_string(column + 1) + ": \"" + word +
                              "\" where an allele must stand (a whole number of at most 32 bits, or the "
                              "missing value " +
                              layout.missing + ")");
        if (word == layout.missing) value = -1;
        ind.alleles.push_back(value);
      }
    }
    table.individuals.push_back(std::move(ind));
  }

  note.text = "Read as a Structure file: " + std::to_string(perIndividual) + " row(s) per individual, " +
              std::to_string(loci) + " loci, label column " + std::to_string(label) + ", population " +
              (layout.popLabel > 0 ? "from the label" : "column " + std::to_string(pop)) + ", marker-name row " +
              (markers ? "yes" : "no") + ", missing value " + layout.missing + "; " +
              std::to_string(table.populations.size()) + " populations, " + std::to_string(individuals) +
              " individuals";
  return true;
}

}  // namespace qvl
