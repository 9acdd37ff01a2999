/*
 * Holds the larger members of the results collector and turns its rows into text. Analyses append
 * rows while they run; AddPairPValues and AssignQValues then fill p and q in rows that already
 * exist, so both have to run before TidyTable reads them. TidyTable maps population and locus
 * indices to unique names, formats numbers through PutValue and streams the lines to a sink. Rows
 * store label pointers rather than strings, so labels built at run time go through Intern first.
 */
#include "report/results.h"

#include <charconv>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "numeric/multitest.h"

namespace qvl {
namespace report {

namespace {

// A cell as the tidy table writes it: quoted, with doubled inner quotes,
// when it holds a tab, a line feed or a quote.
std::string CellText(const std::string& text) {
  // A carriage return causes quoting too.
  if (text.find_first_of("\t\n\r\"") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// The cells of a list of names (their unique keys), with "NA" (kNone) and
// "all" (kAll) after them.
class NameCells {
 public:
  template <typename Info>
  explicit NameCells(const std::vector<Info>& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const Info& item : list) names.push_back(item.name);
    for (const std::string& key : UniqueKeys(names)) cells_.push_back(CellText(key));
    cells_.push_back("NA");
    cells_.push_back("all");
  }
  // Any index outside the list other than kAll reads as "NA", so kNone needs no case of its own.
  const std::string& operator[](int index) const {
    const std::size_t named = cells_.size() - 2;
    if (index == kAll) return cells_[named + 1];
    if (index < 0 || static_cast<std::size_t>(index) >= named) return cells_[named];
    return cells_[static_cast<std::size_t>(index)];
  }

 private:
  std::vector<std::string> cells_;
};

}  // namespace

std::vector<std::string> UniqueKeys(const std::vector<std::string>& names) {
  // Starting with every real name keeps a made key from colliding with a name that comes later: A,
  // A, A#2 gives A, A#3, A#2.
  std::unordered_set<std::string> taken(names.begin(), names.end());
  taken.insert("all");
  taken.insert("NA");
  std::unordered_map<std::string, int> seen;
  std::vector<std::string> keys;
  keys.reserve(names.size());
  for (const std::string& name : names) {
    const int count = ++seen[name];
    const bool reserved = name == "all" || name == "NA";
    if (count == 1 && !reserved) {
      keys.push_back(name);
      continue;
    }
    int k = count;
    std::string key = name + "#" + std::to_string(k);
    while (taken.count(key) > 0) key = name + "#" + std::to_string(++k);
    // Made keys are reserved as well, so a third A after that A#3 moves on to A#4.
    taken.insert(key);
    keys.push_back(std::move(key));
  }
  return keys;
}

namespace {

// Writes a value into buf (at least 32 bytes); returns its end.
char* PutValue(char* buf, double value) {
  if (std::isnan(value)) {
    std::memcpy(buf, "NA", 2);
    return buf + 2;
  }
  if (std::isinf(value)) {
    const char* text = value > 0 ? "Inf" : "-Inf";
    const std::size_t n = std::strlen(text);
    std::memcpy(buf, text, n);
    return buf + n;
  }
  // The shortest text that reads back as the same double (locale-free).
  return std::to_chars(buf, buf + 32, value).ptr;
}

}  // namespace

const char* const kTidyHeader =
    "analysis\tstatistic\tpopulation\tpopulation2\tlocus\tvalue\tp_value\tn\tlocus2\tci_low\tci_high\tp_se\t"
    "q_value\n";

std::string ValueText(double value) {
  char buf[32];
  return std::string(buf, PutValue(buf, value));
}

// Returns the first match. The pointer leads into a vector, so a later AddPairs can invalidate it.
PairMatrix* Results::FindPairs(const std::string& analysis, const std::string& statistic) {
  for (PairMatrix& m : matrices_)
    if (m.analysis == analysis && m.statistic == statistic) return &m;
  return nullptr;
}

const PairMatrix* Results::FindPairs(const std::string& analysis, const std::string& statistic) const {
  for (const PairMatrix& m : matrices_)
    if (m.analysis == analysis && m.statistic == statistic) return &m;
  return nullptr;
}

// Raw p-values go into the existing pair rows first; the corrected ones are appended afterwards as
// rows of their own, with the corrected p as their value. The second loop must stay separate,
// since appending to a deque invalidates the iterators of the first.
void Results::AddPairPValues(const char* analysis, const char* statistic, const char* corrected, PairMatrix& matrix) {
  for (Row& row : rows_) {
    if (row.locus != kAll || row.population2 == kNone) continue;
    // Compared as text, because equal names may sit at different addresses.
    if (std::string(row.analysis) != analysis || std::string(row.statistic) != statistic) continue;
    if (std::isnan(row.value)) continue;
    // With size 4, pair (1, 3) has its raw p at 1*4+3 = 7 and its corrected p, below, at 3*4+1 =
    // 13.
    row.p = matrix.p[static_cast<std::size_t>(row.population) * static_cast<std::size_t>(matrix.size) +
                     static_cast<std::size_t>(row.population2)];
  }
  for (int i = 0; i < matrix.size; ++i)
    for (int j = i + 1; j < matrix.size; ++j) {
      const bool defined = !std::isnan(matrix.At(i, j));
      Add(analysis, corrected, i, j, kAll,
          defined ? matrix.p[static_cast<std::size_t>(j) * static_cast<std::size_t>(matrix.size) +
                             static_cast<std::size_t>(i)]
                  : kNA);
    }
}

void AssignQValues(const std::vector<Row*>& family) {
  std::vector<double> p;
  p.reserve(family.size());
  // Infinite p-values are treated like missing ones. Every row keeps its slot, so that q[k]
  // belongs to family[k].
  for (const Row* row : family) p.push_back(std::isfinite(row->p) ? row->p : kNA);
  const std::vector<double> q = BenjaminiHochberg(p);
  for (std::size_t k = 0; k < family.size(); ++k) family[k]->q = q[k];
}

void Results::AddSummary(MatrixSummary summary) {
  // Interned because the summary's own strings are moved away at the end, while the rows keep the
  // pointer.
  const char* analysis = Intern(summary.analysis);
  const std::pair<const char*, double> parts[3] = {
      {"minimum", summary.minimum}, {"mean", summary.mean}, {"maximum", summary.maximum}};
  for (const auto& [part, value] : parts)
    Add(analysis, Intern(summary.statistic + " " + part), kNone, kNone, kAll, value, kNA, summary.defined);
  summaries_.push_back(std::move(summary));
}

void Results::TidyTable(const std::function<void(const char*, std::size_t)>& sink) const {
  const NameCells popCells(populations);
  const NameCells locusCells(loci);
  // Analysis and statistic names are literals shared by many rows: each is
  // turned into its cell once.
  std::unordered_map<const char*, std::string> labelCells;
  // Keyed by address, not text. References into an unordered_map survive rehashing, which matters
  // because one row holds up to three of them at once.
  const auto label = [&labelCells](const char* name) -> const std::string& {
    const auto it = labelCells.find(name);
    if (it != labelCells.end()) return it->second;
    return labelCells.emplace(name, CellText(name)).first->second;
  };
  // The lines are gathered in a buffer of fixed size and handed on in pieces.
  constexpr std::size_t kPiece = 1 << 16;
  std::vector<char> buffer(kPiece);
  std::size_t used = 0;
  // Flushes before a piece that would not fit: with 65530 bytes used, a 10-byte cell sends those
  // 65530 and starts the buffer anew. A piece larger than the whole buffer goes straight to the
  // sink, after the flush, so the order holds.
  const auto put = [&](const char* data, std::size_t size) {
    if (used + size > kPiece) {
      sink(buffer.data(), used);
      used = 0;
    }
    if (size > kPiece) {
      sink(data, size);
      return;
    }
    std::memcpy(buffer.data() + used, data, size);
    used += size;
  };
  put(kTidyHeader, std::strlen(kTidyHeader));
  // Filled twice per row, before and after the locus2 cell; PutValue may use 32 bytes from
  // wherever it starts.
  char numbers[224];
  for (const Row& row : rows_) {
    for (const std::string* cell :
         {&label(row.analysis), &label(row.statistic), &popCells[row.population], &popCells[row.population2],
          row.locusLabel ? &label(row.locusLabel) : &locusCells[row.locus]}) {
      put(cell->data(), cell->size());
      put("\t", 1);
    }
    char* end = PutValue(numbers, row.value);
    *end++ = '\t';
    end = PutValue(end, row.p);
    *end++ = '\t';
    if (row.n < 0) {
      std::memcpy(end, "NA", 2);
      end += 2;
    } else {
      end = std::to_chars(end, numbers + sizeof numbers, row.n).ptr;
    }
    *end++ = '\t';
    put(numbers, static_cast<std::size_t>(end - numbers));
    const std::string& locus2 = locusCells[row.locus2];
    put(locus2.data(), locus2.size());
    end = numbers;
    // The order must match the last four columns of kTidyHeader.
    for (double v : {row.ciLow, row.ciHigh, row.pSe, row.q}) {
      *end++ = '\t';
      end = PutValue(end, v);
    }
    *end++ = '\n';
    put(numbers, static_cast<std::size_t>(end - numbers));
  }
  if (used > 0) sink(buffer.data(), used);
}

}  // namespace report
}  // namespace qvl
