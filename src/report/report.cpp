/*
 * Turns the results of a run into one XHTML page with embedded SVG figures, and into the separate
 * figure and Newick files that go beside it. View indexes the result rows by analysis and
 * statistic, Builder reads them through it and writes the page section by section, and BuildReport
 * returns names and contents for the caller. The sections for single analyses leave themselves out
 * when their results are absent. Their order matters: the F-statistics section may draw the Jost's
 * D map that the differentiation section then only refers to, and the file table comes last
 * because it lists what the others added.
 */
#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "report/figures.h"
#include "report/hwsummary.h"
#include "report/linkagesummary.h"
#include "report/markup.h"
#include "report/nj.h"

namespace qvl {
namespace report {

namespace {

// Table cells are right-aligned for numbers; the class "name" turns a cell or header to the left
// for text. The print rules ask the browser to keep a figure on one page and a heading with the
// text after it.
const char* const kStyle =
    "body{font-family:'DejaVu Sans',Arial,Helvetica,sans-serif;margin:1.5em auto;max-width:75em;color:#111;"
    "line-height:1.4;padding:0 1em}"
    "h1{font-size:1.6em}h2{border-bottom:2px solid #3b528b;padding-bottom:.2em;margin-top:2em}"
    "table{border-collapse:collapse;margin:.5em 0 1em 0;font-size:.9em}"
    "th,td{border:1px solid #bbb;padding:.15em .5em;text-align:right}"
    "th{background:#eef}td.name,th.name{text-align:left}"
    "figure{margin:1em 0;overflow-x:auto}figure "
    "svg{max-width:100%;height:auto}figcaption{font-size:.9em;color:#333;max-width:60em}"
    ".note{color:#444;font-size:.9em}code{font-size:.95em}"
    "@media print{figure{page-break-inside:avoid}h2{page-break-after:avoid}}";

// Rows of one statistic, indexed [population][locus] (kAll and kNone
// become the last two slots).
struct Grid {
  // Counts of the real populations and loci. The array holds (pops + 1) x (loci + 1) values, so
  // pops and loci are themselves valid indices, for the pooled and the over-loci slots.
  int pops = 0, loci = 0;
  std::vector<double> values;
  // Set once a row has been stored, even if its value is undefined; sections use it to decide
  // whether the analysis gave anything.
  bool any = false;
  // Row-major with loci + 1 columns: for 3 loci, population 1 at locus 2 is at 1 * 4 + 2 = 6.
  std::size_t Index(int p, int l) const {
    return static_cast<std::size_t>(p) * static_cast<std::size_t>(loci + 1) + static_cast<std::size_t>(l);
  }
  double& At(int p, int l) { return values[Index(p, l)]; }
  double Get(int p, int l) const { return values[Index(p, l)]; }
};

class View {
 public:
  // Files the position of each row under its text key, in row order. The results are kept by
  // reference and must outlive the view.
  explicit View(const Results& r) : r_(r) {
    // Rows name their analysis and statistic with literals: the text key of
    // each pair of pointers is made once.
    std::map<std::pair<const char*, const char*>, std::vector<std::size_t>*> byPointer;
    for (std::size_t k = 0; k < r.rows().size(); ++k) {
      const Row& row = r.rows()[k];
      // A reference into the map, so the assignment below stores the pointer for the next row with
      // the same pair. It is null the first time a pair turns up.
      std::vector<std::size_t>*& rows = byPointer[{row.analysis, row.statistic}];
      // Equal texts at different addresses still meet here under one key. Keeping the address is
      // sound because inserting into a std::map does not move its existing values.
      if (rows == nullptr) rows = &index_[Key(row.analysis, row.statistic)];
      rows->push_back(k);
    }
  }
  const Results& results() const { return r_; }
  bool Has(const char* analysis, const char* statistic) const { return index_.count(Key(analysis, statistic)) != 0; }
  // Single-population rows of one statistic as a grid; pooled rows go to
  // population slot P, rows without a locus to locus slot L.
  Grid GridOf(const char* analysis, const char* statistic) const {
    // A cell without a row keeps kNA, and if two rows fall on the same cell the later one wins. An
    // unknown statistic gives a full-size grid with any == false, so callers can read it without a
    // check.
    Grid g;
    g.pops = static_cast<int>(r_.populations.size());
    g.loci = static_cast<int>(r_.loci.size());
    g.values.assign(static_cast<std::size_t>(g.pops + 1) * static_cast<std::size_t>(g.loci + 1), kNA);
    const auto it = index_.find(Key(analysis, statistic));
    if (it == index_.end()) return g;
    for (std::size_t k : it->second) {
      const Row& row = r_.rows()[k];
      // Rows of population pairs do not fit a grid with one population axis; PairRows handles
      // those.
      if (row.population2 != kNone) continue;
      // Negative population and locus codes are the special ones, and they go to the extra last
      // slot of their axis.
      const int p = row.population >= 0 ? row.population : g.pops;
      const int l = row.locus >= 0 ? row.locus : g.loci;
      if (p > g.pops || l > g.loci) continue;
      g.At(p, l) = row.value;
      g.any = true;
    }
    return g;
  }
  // The rows over loci of a statistic of population pairs, at [i * n + j]
  // for i < j (null where there is none).
  std::vector<const Row*> PairRows(const char* analysis, const char* statistic, int n) const {
    // The pointers lead into the results' own rows and stay usable as long as those do. The caller
    // must index with the same n: for n = 4 the pair (1, 3) is at 7.
    std::vector<const Row*> out(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), nullptr);
    const auto it = index_.find(Key(analysis, statistic));
    if (it == index_.end()) return out;
    for (std::size_t k : it->second) {
      const Row& row = r_.rows()[k];
      // Takes rows over loci only, with the pair in ascending order and inside the matrix, so the
      // lower triangle and the diagonal stay null.
      if (row.locus != kAll || row.population < 0 || row.population2 <= row.population || row.population2 >= n)
        continue;
      out[static_cast<std::size_t>(row.population) * static_cast<std::size_t>(n) +
          static_cast<std::size_t>(row.population2)] = &row;
    }
    return out;
  }
  // Returns the first match in row order, or null. The population is not compared, so this suits
  // statistics that have one row per locus setting, such as the global ones.
  const Row* Find(const char* analysis, const char* statistic, int locus) const {
    const auto it = index_.find(Key(analysis, statistic));
    if (it == index_.end()) return nullptr;
    for (std::size_t k : it->second)
      if (r_.rows()[k].locus == locus && r_.rows()[k].population2 == kNone) return &r_.rows()[k];
    return nullptr;
  }

 private:
  // The control character between the parts keeps "ab" + "c" apart from "a" + "bc"; it must not
  // occur in either name.
  static std::string Key(const char* a, const char* s) { return std::string(a) + '\x1f' + s; }
  const Results& r_;
  std::map<std::string, std::vector<std::size_t>> index_;
};

// Mean of the defined values among value(0) .. value(count - 1).
template <typename Value>
double DefinedMean(int count, Value value) {
  // Divides by the number of finite values, not by count: 0.2, NaN and 0.4 give 0.3. With no
  // finite value the result is kNA instead of a division by zero.
  double sum = 0;
  int n = 0;
  for (int k = 0; k < count; ++k) {
    const double v = value(k);
    if (std::isfinite(v)) {
      sum += v;
      ++n;
    }
  }
  return n > 0 ? sum / n : kNA;
}

// Mean over the loci of population p.
double LocusMean(const Grid& g, int p) {
  // Stops at g.loci, so the slot of values already taken over loci does not enter the mean.
  return DefinedMean(g.loci, [&](int l) { return g.Get(p, l); });
}

// Mean over the populations at locus l.
double PopulationMean(const Grid& g, int l) {
  // Likewise leaves out the pooled slot at index g.pops.
  return DefinedMean(g.pops, [&](int p) { return g.Get(p, l); });
}

// The means over the loci of every population, as one series of a bar chart.
Series LocusMeans(const char* name, const Grid& g) {
  // The values come in population order, which has to match the labels given to the chart.
  Series s{name, {}};
  for (int p = 0; p < g.pops; ++p) s.values.push_back(LocusMean(g, p));
  return s;
}

// Formats a number for a table, with "n.d." for NaN and infinities. Cell(0.25) gives "0.2500"; the
// precision is passed through the * in the format.
std::string Cell(double v, int decimals = 4) {
  if (!std::isfinite(v)) return "n.d.";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string PCell(double p) {
  if (!std::isfinite(p)) return "n.d.";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", p);
  // The marks depend on the exact p, not on the printed digits: 0.04999 shows as "0.0500 *". Both
  // limits are strict, so 0.01 gets one star and 0.05 none.
  return std::string(buf) + (p < 0.01 ? " **" : (p < 0.05 ? " *" : ""));
}

// The first column holds names and gets the left-aligned class, matching the first cell that Row_
// writes.
void HeaderRow(Markup& h, std::initializer_list<const char*> names) {
  h.Open("tr");
  bool first = true;
  for (const char* n : names) {
    if (first)
      h.Element("th", n, {{"class", "name"}});
    else
      h.Element("th", n);
    first = false;
  }
  h.Close();
}

// Writes the name cell and then the cells as given. Nothing checks their number, so a caller must
// pass one cell for each header column after the first, in the same order.
void Row_(Markup& h, const std::string& name, const std::vector<std::string>& cells) {
  h.Open("tr");
  h.Element("td", name, {{"class", "name"}});
  for (const std::string& c : cells) h.Element("td", c);
  h.Close();
}

// The report under construction: its HTML and the files beside it.
class Builder {
 public:
  // names_ is indexed by population number in all sections, so it needs one entry per population
  // in the order of the data. UniqueKeys is applied once here, so tables, figures and Newick
  // leaves all use the same labels.
  Builder(const Results& r, const std::vector<std::string>& written) : view_(r), r_(r), written_(written) {
    std::vector<std::string> names;
    for (const PopulationInfo& p : r.populations) names.push_back(p.name);
    names_ = UniqueKeys(names);
  }

  // Can be called once per Builder: it finishes the markup and moves the file list out at the end.
  std::vector<OutputFile> Build() {
    // The XML declaration and doctype are not elements, so they go in as raw text before the first
    // tag.
    h_.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n");
    h_.Open("html", {{"xmlns", "http://www.w3.org/1999/xhtml"}, {"lang", "en"}, {"xml:lang", "en"}});
    h_.Open("head");
    h_.Empty("meta", {{"charset", "UTF-8"}});
    h_.Element("title", "Quorvel report: " + r_.dataFile);
    // Constant style sheet text: written as it is (it holds no "<" or "&"),
    // since a browser takes the text of <style> literally.
    h_.Open("style").Raw(kStyle).Close();
    h_.Close();
    h_.Open("body");
    h_.Element("h1", "Quorvel report: " + r_.dataFile);
    h_.Open("p");
    h_.Text("Analyses of this run: ");
    // The separator comes before each name but the first, giving "a; b; c".
    for (std::size_t k = 0; k < r_.ran.size(); ++k) h_.Text((k ? "; " : "") + r_.ran[k]);
    h_.Text(". Every number shown is also in results.tsv (one row per statistic, population or pair, and locus).");
    h_.Close();
    DataSection();
    DescriptiveSection();
    DistanceSection();
    FstatSection();
    DifferentiationSection();
    IsolationByDistanceSection();
    HetRangeSection();
    LinkageSection();
    AmovaSection();
    PcaSection();
    HardyWeinbergSection();
    // The file list names the report's files too.
    std::vector<std::string> all = written_;
    // Both names are added by hand: report.html joins files_ only after its text is complete, and
    // results.tsv is not made here. The list passed in should not contain them already, or they
    // would be listed twice.
    all.push_back("report.html");
    all.push_back("results.tsv");
    for (const OutputFile& f : files_) all.push_back(f.name);
    std::sort(all.begin(), all.end());
    FileSection(all);
    // Finish comes after the last section because the page's text is complete only then; this
    // makes report.html the last file in the returned list.
    files_.push_back(OutputFile{"report.html", h_.Finish()});
    // Returning a member would copy it, with all the figure texts; the explicit move avoids that
    // and leaves the builder without files.
    return std::move(files_);
  }

 private:
  // Puts the same SVG in two places, as a file of its own and inline in the page. The file name
  // also forms the element's id, so each figure needs a different one. Captions must come without
  // a final full stop, since the text added here ends the sentence.
  void Figure(const std::string& svg, const std::string& file, const std::string& caption) {
    files_.push_back(OutputFile{file, svg});
    h_.Open("figure", {{"class", "figure"}, {"id", "fig-" + file}});
    // The figure is markup already; passing it through Text would show its tags as characters.
    h_.Raw(svg);
    h_.Open("figcaption");
    h_.Text(caption + " (also as ");
    h_.Element("code", file);
    h_.Text(").");
    h_.Close();
    h_.Close();
  }

  // Written for each report, whatever analyses ran: the counts, the populations, the loci and the
  // warnings.
  void DataSection() {
    h_.Open("section", {{"id", "data"}});
    h_.Element("h2", "The data");
    long individuals = 0;
    for (const PopulationInfo& p : r_.populations) individuals += p.individuals;
    h_.Element("p", r_.dataFile + ": " + std::to_string(r_.populations.size()) + " populations, " +
                        std::to_string(individuals) + " individuals, " + std::to_string(r_.loci.size()) + " loci.");
    h_.Open("table", {{"class", "populations"}});
    HeaderRow(h_, {"Population", "Individuals"});
    for (std::size_t p = 0; p < r_.populations.size(); ++p)
      Row_(h_, names_[p], {std::to_string(r_.populations[p].individuals)});
    h_.Close();
    h_.Open("table", {{"class", "loci"}});
    HeaderRow(h_, {"Locus", "Alleles", "Allele copies", "Missing", "Missing %"});
    // The share of missing copies gets one decimal: 3 missing of 40 copies gives 7.5. A locus
    // without copies gets kNA instead of a division by zero.
    for (const LocusInfo& l : r_.loci)
      Row_(h_, l.name,
           {std::to_string(l.alleles), std::to_string(l.copies), std::to_string(l.missing),
            Cell(l.copies > 0 ? 100.0 * l.missing / l.copies : kNA, 1)});
    h_.Close();
    h_.Element("h3", "Warnings");
    // An explicit "None." lets a reader tell a run without warnings from a report that does not
    // mention them.
    if (r_.warnings.empty()) {
      h_.Element("p", "None.");
    } else {
      h_.Open("ul");
      for (const std::string& w : r_.warnings) h_.Element("li", w);
      h_.Close();
    }
    h_.Close();
  }

  // One of the three statistics is enough for the section. The grids of the others are then filled
  // with kNA, so the tables keep their full shape.
  void DescriptiveSection() {
    const Grid ho = view_.GridOf("descriptive", "Ho");
    const Grid he = view_.GridOf("descriptive", "He");
    const Grid ar = view_.GridOf("descriptive", "allelic richness");
    if (!ho.any && !he.any && !ar.any) return;
    h_.Open("section", {{"id", "descriptive"}});
    h_.Element("h2", "Descriptive statistics");
    const int P = static_cast<int>(names_.size());
    // The two series serve both the chart and the table below, so bars and cells show the same
    // means.
    const Series sHe = LocusMeans("He (expected)", he), sHo = LocusMeans("Ho (observed)", ho);
    Figure(BarChartSvg(names_, {sHe, sHo}, "Heterozygosity per population", "mean over loci"),
           "report_heterozygosity.svg",
           "Expected (He) and observed (Ho) heterozygosity per population, means over the loci (Summary.xls)");
    h_.Element("h3", "Allelic richness");
    h_.Open("table", {{"class", "richness"}});
    HeaderRow(h_, {"Population", "He", "Ho", "Allelic richness"});
    for (int p = 0; p < P; ++p)
      Row_(h_, names_[static_cast<std::size_t>(p)],
           {Cell(sHe.values[static_cast<std::size_t>(p)]), Cell(sHo.values[static_cast<std::size_t>(p)]),
            Cell(LocusMean(ar, p))});
    h_.Close();
    h_.Element("p", "Means over the loci; allelic richness by rarefaction (Single_data/AllelicRichness.xls).",
               {{"class", "note"}});
    h_.Element("h3", "Per locus");
    // Comes from another analysis, which may not have run; the column then shows the grid's kNA
    // filling. The values sit in the slot at fst.pops, since a global Fst belongs to no single
    // population.
    const Grid fst = view_.GridOf("global F", "Fst");
    h_.Open("table", {{"class", "perlocus"}});
    HeaderRow(h_, {"Locus", "Alleles", "He (mean)", "Ho (mean)", "Allelic richness (mean)", "Global Fst"});
    for (int l = 0; l < static_cast<int>(r_.loci.size()); ++l)
      Row_(h_, r_.loci[static_cast<std::size_t>(l)].name,
           {std::to_string(r_.loci[static_cast<std::size_t>(l)].alleles), Cell(PopulationMean(he, l)),
            Cell(PopulationMean(ho, l)), Cell(PopulationMean(ar, l)), Cell(fst.Get(fst.pops, l))});
    h_.Close();
    h_.Close();
  }

  // Heat map and tree of a population matrix; the tree also as Newick.
  void MatrixFigures(const PairMatrix& m, const std::string& what, const std::string& base) {
    // A block of 1 means that each population has its own cells. Larger matrices are averaged in
    // squares, and the caption then gets an extra part saying so.
    const int block = HeatMapBlock(m.size);
    const std::string blocks =
        block == 1 ? std::string()
                   : "; " + std::to_string(m.size) + " populations are more than the " + std::to_string(kHeatMapCells) +
                         " drawn cell by cell: each square is the mean of a block of " + std::to_string(block) +
                         " by " + std::to_string(block) +
                         " populations (numbered in the data's order), without tooltips and p-value marks; every "
                         "value is in " +
                         m.file + " and results.tsv";
    // `base` ties the outputs of one matrix together: "fst" gives report_fst_heatmap.svg,
    // tree_fst.nwk, tree_fst_consensus.nwk and report_fst_tree.svg. Two matrices with the same
    // base would collide. The heat map comes first because it is drawn even where no tree can be
    // built.
    Figure(HeatMapSvg(m, names_, what), "report_" + base + "_heatmap.svg",
           what + ", between populations (" + m.file + ")" + (m.note.empty() ? "" : "; " + m.note) +
               ". The colours run from the smallest to the largest value off the diagonal." + blocks);
    // One undefined entry off the diagonal rules out the tree, because NeighbourJoining needs
    // finite distances. The diagonal may hold anything.
    bool defined = true;
    for (int i = 0; i < m.size; ++i)
      for (int j = 0; j < m.size; ++j)
        if (i != j && !std::isfinite(m.At(i, j))) defined = false;
    if (!defined) {
      h_.Element("p", "No tree: the matrix has undefined entries.", {{"class", "note"}});
      return;
    }
    // A single population passes the check above, having no pairs, but there is nothing to join.
    if (m.size < 2) return;
    // Building the tree takes time with the cube of the populations, far
    // beyond the analyses that gave the matrix.
    if (m.size > kHeatMapCells) {
      h_.Element("p",
                 "No tree: " + std::to_string(m.size) + " populations are more than the " +
                     std::to_string(kHeatMapCells) + " the report builds a neighbour-joining tree for; " + m.file +
                     " holds the matrix for a program that builds one (PHYLIP neighbor, R's ape::nj).",
                 {{"class", "note"}});
      return;
    }
    // From here on the matrix is finite and has between 2 and kHeatMapCells populations.
    Tree tree = NeighbourJoining(m.values, m.size);
    const std::string nwk = "tree_" + base + ".nwk";
    // Labelling must come before the tree is written or drawn, because both outputs take the
    // support from its nodes. Replicates may have run without one giving a tree, hence the test on
    // Trees().
    if (m.support && m.support->Trees() > 0) {
      m.support->Label(tree);
      files_.push_back(OutputFile{"tree_" + base + "_consensus.nwk", ToNewick(m.support->Consensus(), names_)});
    }
    // The text file gets the tree as built, with its trifurcation; the midpoint root is used only
    // for the drawing below.
    files_.push_back(OutputFile{nwk, ToNewick(tree, names_)});
    std::string support;
    // With three populations the tree has no inner branch, so there are no percentages to explain;
    // the smallest tree with a split has four.
    if (m.support && m.support->Trees() > 0 && m.size >= 4)
      support = "; the numbers at the inner nodes are the percentages of the " + std::to_string(m.support->Trees()) +
                " bootstrap replicates' trees that hold the node's split (their majority-rule consensus in tree_" +
                base + "_consensus.nwk)";
    Figure(TreeSvg(MidpointRooted(tree), names_, "Neighbour-joining tree: " + what), "report_" + base + "_tree.svg",
           "Neighbour-joining tree (Saitou and Nei 1987) of " + what +
               ", drawn rooted at the midpoint of its longest path between two populations (the tree itself is "
               "unrooted; Newick text in " +
               nwk + ")" + support);
  }

  // The pairs with the smallest and the largest entry of a summary, by
  // their samples' names; empty when the summary names none.
  static std::string NamedPairs(const MatrixSummary& s) {
    // Each pair is judged by its first name. The text starts with a space because it is appended
    // to a finished sentence.
    if (s.minimumNames[0].empty() || s.maximumNames[0].empty()) return "";
    return " Closest pair: " + s.minimumNames[0] + " and " + s.minimumNames[1] +
           "; most distant pair: " + s.maximumNames[0] + " and " + s.maximumNames[1] + ".";
  }

  // Covers two kinds of result: population matrices, drawn in full with a tree, and summaries of
  // the matrices between individuals, given as text with a histogram. Either kind is enough for
  // the section.
  void DistanceSection() {
    bool any = !r_.summaries().empty();
    for (const PairMatrix& m : r_.matrices())
      if (m.analysis == "population distance") any = true;
    if (!any) return;
    h_.Open("section", {{"id", "distances"}});
    h_.Element("h2", "Distances");
    // FilePart turns the statistic's name into something that can stand in a file name; titles are
    // for display and replace the statistic's name only in the texts.
    for (const PairMatrix& m : r_.matrices())
      if (m.analysis == "population distance")
        MatrixFigures(m, m.title.empty() ? m.statistic + " distance" : m.title, "dist_" + FilePart(m.statistic));
    for (const MatrixSummary& s : r_.summaries()) {
      const std::string what = s.title.empty() ? s.statistic : s.title;
      h_.Element("h3", what + ", between individuals");
      h_.Element("p", std::to_string(s.size) + " individuals, " + std::to_string(s.defined) +
                          " defined pairs: minimum " + Cell(s.minimum) + ", mean " + Cell(s.mean) + ", maximum " +
                          Cell(s.maximum) +
                          ". The matrix is summarised here, not drawn cell by cell; every pair is in " + s.file +
                          (s.note.empty() ? "" : " (" + s.note + ")") + "." + NamedPairs(s));
      // Without bins there is nothing to draw, but the paragraph above still stands.
      if (s.histogram.empty()) continue;
      Figure(HistogramSvg(s, what + ", between individuals", what), "report_ind_" + FilePart(s.statistic) + ".svg",
             "Histogram of the distances of all pairs of individuals (" + what + ") in " +
                 std::to_string(s.histogram.size()) + " equal bins from the smallest to the largest value" +
                 (s.note.empty() ? "" : "; " + s.note));
    }
    h_.Close();
  }

  // The pairwise and the global part are independent: each appears if its own results exist. The
  // pairwise part also draws the Jost's D map, so this section has to run before
  // DifferentiationSection.
  void FstatSection() {
    const PairMatrix* fst = r_.FindPairs("pairwise F", "Fst");
    const bool global = view_.Has("global F", "Fst");
    if (fst == nullptr && !global) return;
    h_.Open("section", {{"id", "fstatistics"}});
    h_.Element("h2", "F-statistics");
    if (fst != nullptr) {
      h_.Element("h3", "Pairwise Fst (Weir and Cockerham 1984)");
      // Replicates over loci decide whether the interval columns exist at all; an empty p matrix
      // does the same for the p-value columns. The two choices are independent, so the table has
      // up to four shapes.
      const bool intervals = r_.fstCiReplicates > 0;
      if (!fst->p.empty()) {
        h_.Element("p", "Marks: * below 0.05, ** below 0.01, each column on its own value, from " +
                            std::to_string(r_.permutations) +
                            " permutations: the raw p-value (no correction); the p-value corrected for the number of "
                            "pairs by Bonferroni (the raw p-value times the number of pairs, as in the lower triangle "
                            "of F-Statistic/FST_WC84-pValue.xls); and the Benjamini-Hochberg q-value, the "
                            "false-discovery rate at which the pair would be called different, with all pairs as "
                            "one family of tests.");
      } else {
        h_.Element("p", "No permutations ran: no p-values.", {{"class", "note"}});
      }
      if (intervals)
        h_.Element("p", "95 % interval: the 2.5 % and 97.5 % percentiles of Fst over " +
                            std::to_string(r_.fstCiReplicates) +
                            " bootstrap replicates over loci (99 % intervals in F-Statistic/FST_WC84-CI.xls).");
      MatrixFigures(*fst, "Pairwise Fst", "fst");
      JostHeatMap();
      // The list of pairs is written only if it adds p-values or intervals to the heat map, and
      // only up to 60 populations, which already makes 60 * 59 / 2 = 1770 rows.
      if ((!fst->p.empty() || intervals) && fst->size <= 60) {
        h_.Open("table", {{"class", "pairs"}});
        const std::vector<const Row*> rows = view_.PairRows("pairwise F", "Fst", fst->size);
        std::vector<std::string> head = {"Population 1", "Population 2", "Fst"};
        // Head and cells are built under the same two conditions in the same order, intervals
        // before p-values. A change to one must be made to the other, or the columns shift.
        if (intervals) head.insert(head.end(), {"95 % low", "95 % high"});
        if (!fst->p.empty())
          head.insert(head.end(),
                      {"p (raw, uncorrected)", "p (Bonferroni, corrected for pairs)", "q (Benjamini-Hochberg)"});
        h_.Open("tr");
        for (const std::string& name : head) h_.Element("th", name);
        h_.Close();
        const std::size_t n = static_cast<std::size_t>(fst->size);
        for (int i = 0; i < fst->size; ++i)
          for (int j = i + 1; j < fst->size; ++j) {
            // Null where the analysis gave no row for the pair over loci; the cells below then
            // fall back to kNA.
            const Row* row = rows[i * n + j];
            // A pair without a defined Fst shows no p-value either, whatever number the p matrix
            // holds for it.
            const bool defined = std::isfinite(fst->At(i, j));
            h_.Open("tr");
            h_.Element("td", names_[static_cast<std::size_t>(i)], {{"class", "name"}});
            h_.Element("td", names_[static_cast<std::size_t>(j)], {{"class", "name"}});
            h_.Element("td", Cell(fst->At(i, j)));
            if (intervals) {
              h_.Element("td", Cell(row ? row->ciLow : kNA));
              h_.Element("td", Cell(row ? row->ciHigh : kNA));
            }
            if (!fst->p.empty()) {
              // The p matrix holds two values per pair: the raw one above the diagonal and the
              // Bonferroni one below it. For n = 3 and the pair (0, 2) these are entries 2 and 6.
              h_.Element("td", PCell(defined ? fst->p[i * n + j] : kNA));
              h_.Element("td", PCell(defined ? fst->p[j * n + i] : kNA));
              // The q-value is not in the p matrix; it comes from the pair's row.
              h_.Element("td", PCell(defined && row ? row->q : kNA));
            }
            h_.Close();
          }
        h_.Close();
      }
    }
    if (global) {
      h_.Element("h3", "Global F-statistics over all populations");
      const bool intervals = r_.fstCiReplicates > 0;
      h_.Element("p", std::string("The permutation test gives p-values for Fst, Gst and Gst' (none for Fit and Fis). "
                                  "Marks: * below 0.05, ** below 0.01; the q-value (Benjamini-Hochberg) takes the "
                                  "three tests over loci as one family.") +
                          (intervals ? " 95 % interval: the 2.5 % and 97.5 % percentiles over " +
                                           std::to_string(r_.fstCiReplicates) + " bootstrap replicates over loci."
                                     : std::string()));
      h_.Open("table", {{"class", "global"}});
      // The two headers must match the two Row_ calls in the loop below: five values after the
      // name with intervals, three without.
      if (intervals)
        HeaderRow(h_, {"Statistic", "Value", "95 % low", "95 % high", "p-value (raw)", "q (Benjamini-Hochberg)"});
      else
        HeaderRow(h_, {"Statistic", "Value", "p-value (raw)", "q (Benjamini-Hochberg)"});
      // This list sets the order of the table. A statistic without a row over loci is skipped and
      // leaves no empty line.
      for (const char* s : {"Fst", "Fit", "Fis", "Gst", "Gst'"}) {
        const Row* row = view_.Find("global F", s, kAll);
        if (row == nullptr) continue;
        if (intervals)
          Row_(h_, s, {Cell(row->value), Cell(row->ciLow), Cell(row->ciHigh), PCell(row->p), PCell(row->q)});
        else
          Row_(h_, s, {Cell(row->value), PCell(row->p), PCell(row->q)});
      }
      h_.Close();
      HeterogeneityTable();
      // The global values lie in the pooled slot, one per locus. The grid takes its locus count
      // from the results, so labels and bars have the same length.
      const Grid g = view_.GridOf("global F", "Fst");
      std::vector<std::string> loci;
      Series s{"Fst", {}};
      for (int l = 0; l < g.loci; ++l) {
        loci.push_back(r_.loci[static_cast<std::size_t>(l)].name);
        s.values.push_back(g.Get(g.pops, l));
      }
      Figure(BarChartSvg(loci, {s}, "Global Fst per locus", "Fst"), "report_fst_per_locus.svg",
             "Global Fst at each locus (F-Statistic/GlobFst.xls)");
    }
    h_.Close();
  }

  void HeterogeneityTable() {
    // One row stands for the whole set: if the lower 95 % bound is missing, no table is written.
    // The other five rows may be missing one by one.
    if (!view_.Has("heterogeneity", "Fst 95% lower")) return;
    h_.Element("h4", "Heterogeneity among loci: confidence intervals of the global Fst over loci");
    h_.Open("table", {{"class", "heterogeneity"}});
    HeaderRow(h_, {"Level", "lower", "mean", "upper"});
    const Row* l95 = view_.Find("heterogeneity", "Fst 95% lower", kAll);
    const Row* m95 = view_.Find("heterogeneity", "Fst 95% mean", kAll);
    const Row* u95 = view_.Find("heterogeneity", "Fst 95% upper", kAll);
    const Row* l99 = view_.Find("heterogeneity", "Fst 99% lower", kAll);
    const Row* m99 = view_.Find("heterogeneity", "Fst 99% mean", kAll);
    const Row* u99 = view_.Find("heterogeneity", "Fst 99% upper", kAll);
    // Turns a missing row into kNA so that the cells can be written without a check each.
    auto v = [](const Row* r) { return r ? r->value : kNA; };
    Row_(h_, "95 %", {Cell(v(l95)), Cell(v(m95)), Cell(v(u95))});
    Row_(h_, "99 %", {Cell(v(l99)), Cell(v(m99)), Cell(v(u99))});
    h_.Close();
  }

  // Jost's D of every pair as a heat map drawn like the Fst map: beside
  // it in the F-statistics section when pairwise Fst ran, else in the
  // differentiation section.
  void JostHeatMap() {
    const PairMatrix* d = r_.FindPairs("differentiation", "Jost D");
    // Calling this twice is harmless: the flag makes the second call return, which keeps the
    // figure, its id and its file from appearing twice.
    if (d == nullptr || jostDrawn_) return;
    // Set as soon as the map is certain to be drawn; DifferentiationSection reads it to choose
    // between the map and a pointer to it.
    jostDrawn_ = true;
    h_.Element("h3", "Pairwise Jost's D");
    Figure(HeatMapSvg(*d, names_, "Pairwise Jost's D"), "report_jost_d_heatmap.svg",
           "Pairwise Jost's D over loci (" + d->file + "), coloured on the same scale rules as the Fst map. " +
               kJostAbout);
  }

  // The differentiation beyond Fst: Jost's D of every pair (unless drawn
  // beside Fst already) and the values over all populations with their
  // intervals.
  void DifferentiationSection() {
    const char* kAnalysis = "differentiation";
    const PairMatrix* d = r_.FindPairs(kAnalysis, "Jost D");
    // Looks for the row itself, not its value, so an undefined global Jost's D still gets its
    // table.
    const bool global = view_.Find(kAnalysis, "Jost D", kAll) != nullptr;
    if (d == nullptr && !global) return;
    h_.Open("section", {{"id", "differentiation"}});
    h_.Element("h2", "Differentiation: Jost's D, Gst and G''st");
    // Three cases: the map is already in the F-statistics section and only a note points there;
    // pairs exist but are not drawn yet, so it is drawn here; or there are no pairs, and the
    // explanation that otherwise sits in the caption is given alone.
    if (jostDrawn_)
      h_.Element("p", "The heat map of pairwise Jost's D stands beside the Fst map in the F-statistics section.",
                 {{"class", "note"}});
    else if (d != nullptr)
      JostHeatMap();
    else
      h_.Element("p", std::string(kJostAbout) + ".", {{"class", "note"}});
    if (global) {
      h_.Element("h3", "Over all populations");
      h_.Open("table", {{"class", "differentiation"}});
      HeaderRow(h_, {"Statistic", "Value", "95 % interval low", "95 % interval high", "Loci"});
      // These texts must match the statistic names of the rows exactly; a name that finds no row
      // drops its line from the table.
      for (const char* s : {"Jost D", "Gst (Nei & Chesser)", "G''st"}) {
        const Row* row = view_.Find(kAnalysis, s, kAll);
        if (row != nullptr)
          Row_(h_, s, {Cell(row->value), Cell(row->ciLow), Cell(row->ciHigh), std::to_string(row->n)});
      }
      h_.Close();
      h_.Element("p",
                 "Over the loci where every population holds data (Differentiation/Differentiation_global.xls); "
                 "the intervals (n.d. without ci=) are percentile intervals of bootstrap replicates over loci.",
                 {{"class", "note"}});
    }
    h_.Close();
  }

  // The genetic against the geographic distance of every pair with the
  // fitted line, and the regression and Mantel test.
  void IsolationByDistanceSection() {
    const char* kAnalysis = "isolation by distance";
    // The slope stands for the whole analysis: without its row there is no section. Intercept and
    // Mantel rows are optional.
    const Row* slope = view_.Find(kAnalysis, "slope", kAll);
    if (slope == nullptr) return;
    h_.Open("section", {{"id", "ibd"}});
    h_.Element("h2", "Isolation by distance");
    // The plots of different analyses share one list, so each section picks its own by the
    // analysis name. File name and caption come with the plot.
    for (const ScatterPlot& plot : r_.scatters)
      if (plot.analysis == kAnalysis) Figure(ScatterSvg(plot), plot.file, plot.note);
    const Row* intercept = view_.Find(kAnalysis, "intercept", kAll);
    const Row* mantel = view_.Find(kAnalysis, "Mantel r", kAll);
    h_.Open("table", {{"class", "ibd"}});
    HeaderRow(h_, {"Statistic", "Value", "95 % interval low", "95 % interval high", "p-value"});
    // Six decimals because a slope per unit of distance can be tiny: 0.000012 would print as
    // 0.0000 with the usual four. Blank cells mean that the column does not apply to the
    // statistic, unlike "n.d.".
    Row_(h_, "slope", {Cell(slope->value, 6), Cell(slope->ciLow, 6), Cell(slope->ciHigh, 6), ""});
    if (intercept != nullptr) Row_(h_, "intercept", {Cell(intercept->value, 6), "", "", ""});
    if (mantel != nullptr) Row_(h_, "Mantel r", {Cell(mantel->value), "", "", PCell(mantel->p)});
    h_.Close();
    h_.Element("p",
               "The slope's interval is a percentile interval of bootstrap replicates over loci; the Mantel "
               "p-value is the share of population permutations whose correlation reaches the observed one "
               "(Structure/IBD_regression.xls).",
               {{"class", "note"}});
    h_.Close();
  }

  void HetRangeSection() {
    const Grid lo = view_.GridOf("heterozygosity range", "He minimum");
    const Grid mean = view_.GridOf("heterozygosity range", "He mean");
    const Grid hi = view_.GridOf("heterozygosity range", "He maximum");
    // The mean decides whether the section appears; a missing minimum or maximum leaves that
    // series without defined values.
    if (!mean.any) return;
    h_.Open("section", {{"id", "hetrange"}});
    h_.Element("h2", "Heterozygosity range");
    Figure(BarChartSvg(names_, {LocusMeans("minimum", lo), LocusMeans("mean", mean), LocusMeans("maximum", hi)},
                       "Heterozygosity under resampling", "mean over loci"),
           "report_hetrange.svg",
           "Minimum, mean and maximum expected heterozygosity of the resampled replicas per population, means "
           "over the loci (Resampling_data/HetRangeMin.xls, HetRangeMean.xls, HetRangeMax.xls)");
    h_.Close();
  }

  // The heat map of the combined linkage-disequilibrium p-values between
  // loci, and the private alleles of every population.
  void LinkageSection() {
    const LinkageOverview ld = SummariseLinkage(r_, true);
    const Grid count = view_.GridOf("private alleles", "count");
    const Grid richness = view_.GridOf("private alleles", "private allelic richness");
    // The two halves come from separate analyses, so either one is enough for the section.
    if (ld.pairs == 0 && !count.any) return;
    h_.Open("section", {{"id", "linkage"}});
    h_.Element("h2", "Linkage disequilibrium and private alleles");
    if (ld.pairs > 0) {
      h_.Element("p", ld.Line() +
                          ". The genotypic test of every pair of loci in every population, combined over the "
                          "populations by Fisher's method; q-values (Benjamini-Hochberg) over all pairs.");
      // The heat map takes its labels as strings in the order of the loci, which must be the order
      // of the matrix's rows.
      std::vector<std::string> loci;
      for (const LocusInfo& l : r_.loci) loci.push_back(l.name);
      Figure(HeatMapSvg(ld.matrix, loci, "LD: combined p-values"), "report_ld_heatmap.svg",
             "Combined p-value of the genotypic test of every pair of loci (Hardy-Weinberg/LD_genotypic_p.xls); "
             "marks above the diagonal from the p-values, below it from the q-values");
    }
    if (count.any) {
      h_.Element("h3", "Private alleles");
      h_.Open("table", {{"class", "private"}});
      HeaderRow(h_, {"Population", "Private alleles", "Private allelic richness (mean over loci)"});
      const int P = static_cast<int>(names_.size());
      for (int p = 0; p < P; ++p) {
        // The slot after the last locus holds the rows that are not tied to one locus, here the
        // total. The number is read from the results and not summed in this method.
        const double total = count.Get(p, count.loci);
        Row_(h_, names_[static_cast<std::size_t>(p)],
             {std::isfinite(total) ? std::to_string(static_cast<long>(total)) : "n.d.",
              Cell(richness.Get(p, richness.loci))});
      }
      h_.Close();
      h_.Element(
          "p",
          "Alleles that no other population carries, over all loci; the richness rarefied to the smallest "
          "sample at each locus (Kalinowski 2004). Per locus and as a list in Hardy-Weinberg/PrivateAlleles.xls, "
          "PrivateRichness.xls and PrivateAlleleList.xls.",
          {{"class", "note"}});
    }
    h_.Close();
  }

  // The AMOVA table over loci from the rows of the analysis.
  void AmovaSection() {
    // Fixes the order of the lines. Only sources that have a row over loci are shown, so the same
    // list serves analyses with and without regions.
    static const char* const kSources[] = {"among regions", "among populations within regions", "among populations",
                                           "among individuals within populations", "within individuals"};
    static const char* const kPhis[] = {"Phi_CT", "Phi_SC", "Phi_ST", "Phi_IS", "Phi_IT"};
    // The rows are collected before any is written because each percentage needs the sum of all
    // components first.
    std::vector<const Row*> rows;
    double total = 0;
    for (const char* s : kSources)
      if (const Row* row = view_.Find("amova", s, kAll)) {
        rows.push_back(row);
        total += row->value;
      }
    if (rows.empty()) return;
    h_.Open("section", {{"id", "amova"}});
    h_.Element("h2", "Analysis of molecular variance");
    h_.Element("p",
               "Variance components added over loci, with d.f. summed over loci and permutation p-values "
               "(Structure/AMOVA.xls also holds the sums of squares and one table per locus).");
    h_.Open("table");
    HeaderRow(h_, {"Source", "d.f.", "Component", "% of variation", "p"});
    // Components of 1, 3 and 6 sum to 10 and show as 10.00, 30.00 and 60.00. A negative component
    // enters the total with its sign.
    for (const Row* row : rows)
      Row_(h_, row->statistic,
           {row->n >= 0 ? std::to_string(row->n) : "n.d.", Cell(row->value), Cell(100.0 * row->value / total, 2),
            PCell(row->p)});
    h_.Close();
    h_.Open("table");
    HeaderRow(h_, {"Statistic", "Value", "p"});
    for (const char* phi : kPhis)
      if (const Row* row = view_.Find("amova", phi, kAll)) Row_(h_, phi, {Cell(row->value), PCell(row->p)});
    h_.Close();
    h_.Close();
  }

  // The PC1 x PC2 scatter and the eigenvalues as bars.
  void PcaSection() {
    // Labels and values are filled side by side, so each bar keeps its own name. The axes are
    // taken in row order and stop at 20, which keeps the chart readable; the caption states the
    // number drawn.
    std::vector<std::string> axes;
    Series eigen{"eigenvalue", {}};
    // Walks the rows directly because the axis name is in the row's label and not in a locus
    // index, so a grid could not hold it. Rows without a label are passed over.
    for (const Row& row : r_.rows())
      if (std::string(row.analysis) == "pca" && std::string(row.statistic) == "eigenvalue" && row.locusLabel &&
          axes.size() < 20) {
        axes.push_back(row.locusLabel);
        eigen.values.push_back(row.value);
      }
    if (axes.empty()) return;
    h_.Open("section", {{"id", "pca"}});
    h_.Element("h2", "Principal components of the individuals");
    for (const ScatterPlot& plot : r_.scatters)
      if (plot.analysis == "pca") Figure(ScatterSvg(plot), plot.file, plot.note);
    Figure(BarChartSvg(axes, {eigen}, "Eigenvalues of the principal components", "eigenvalue"),
           "report_pca_eigenvalues.svg",
           "Eigenvalues of the first " + std::to_string(axes.size()) +
               " axes (Structure/PCA_eigenvalues.xls holds every positive one with its percentage)");
    h_.Close();
  }

  void HardyWeinbergSection() {
    const std::string summary = HardyWeinbergSummary(r_);
    // An empty summary is the sign that there is nothing to report, so the whole section is left
    // out.
    if (summary.empty()) return;
    const int pops = static_cast<int>(r_.populations.size()), loci = static_cast<int>(r_.loci.size());
    h_.Open("section", {{"id", "hardy-weinberg"}});
    h_.Element("h2", "Hardy-Weinberg tests, Fis and null alleles");
    h_.Element("p", summary +
                        ". The probability test of every population and locus, exact where the tables can be "
                        "enumerated, else by the Markov chain (Hardy-Weinberg/HW_Details.txt names the method of "
                        "every cell); q-values by Benjamini and Hochberg over all cells.");
    // One value per cell with loci as rows and populations as columns, the other way round from
    // Grid. Cells without a test row keep kNA and stay unmarked.
    std::vector<double> p(static_cast<std::size_t>(loci) * static_cast<std::size_t>(pops), kNA);
    std::vector<bool> marked(p.size(), false);
    std::vector<std::string> locusNames;
    for (const LocusInfo& l : r_.loci) locusNames.push_back(l.name);
    for (const Row& row : r_.rows()) {
      // The names are C strings, so == would compare addresses; strcmp compares the text. Pooled
      // rows and rows over loci have negative indices and would fall outside the table.
      if (std::strcmp(row.analysis, "hardy-weinberg") != 0 || std::strcmp(row.statistic, "probability test") != 0 ||
          row.population < 0 || row.locus < 0)
        continue;
      // With 4 populations, locus 2 and population 1 give 2 * 4 + 1 = 9.
      const std::size_t k = static_cast<std::size_t>(row.locus) * static_cast<std::size_t>(pops) +
                            static_cast<std::size_t>(row.population);
      p[k] = row.p;
      // An undefined q does not mark its cell. The figure's legend spells the limit out as 0.05,
      // so it has to be changed along with kHardyWeinbergFdr.
      marked[k] = std::isfinite(row.q) && row.q <= kHardyWeinbergFdr;
    }
    // The limit is on cells, not on one side: 50 loci by 100 populations is exactly 5000 and is
    // still drawn. A larger table gets a sentence naming the file with the values.
    if (p.size() <= 5000) {
      Figure(GridHeatMapSvg(locusNames, names_, p, marked, 0.0, 1.0, "Hardy-Weinberg probability test: p-values",
                            "* q <= 0.05 (Benjamini-Hochberg over all cells); grey: n.d."),
             "report_hw_pvalues.svg",
             "p-values of the Hardy-Weinberg probability test, loci in rows and populations in columns "
             "(Hardy-Weinberg/HW_ProbabilityTest.xls)");
    } else {
      h_.Element("p",
                 "With " + std::to_string(p.size()) +
                     " cells the heat map is not drawn; the p-values are in Hardy-Weinberg/HW_ProbabilityTest.xls.",
                 {{"class", "note"}});
    }
    h_.Element("h3", "Fis (Weir and Cockerham) per population: mean over loci with its 95 % bootstrap interval");
    h_.Open("table", {{"class", "fis"}});
    HeaderRow(h_, {"Population", "mean Fis", "95 % low", "95 % high"});
    // The means over loci come ready from the analysis, one row per population with its interval;
    // the lines follow the order of the rows.
    for (const Row& row : r_.rows())
      if (std::strcmp(row.analysis, "hardy-weinberg") == 0 && std::strcmp(row.statistic, "Fis (W&C)") == 0 &&
          row.locus == kAll && row.population >= 0)
        Row_(h_, names_[static_cast<std::size_t>(row.population)],
             {Cell(row.value), Cell(row.ciLow), Cell(row.ciHigh)});
    h_.Close();
    h_.Element("h3", "Null-allele frequencies per locus: means over the populations");
    // The order has to match the three header columns below, since the grids are used by position.
    const char* estimators[] = {"null alleles (Chakraborty)", "null alleles (Brookfield 1)", "null alleles (EM)"};
    h_.Open("table", {{"class", "nullalleles"}});
    HeaderRow(h_, {"Locus", "Chakraborty et al. (1992)", "Brookfield (1996) 1", "EM"});
    Grid grids[3];
    // All three grids are built before the loop, so the rows are searched once per estimator and
    // not once per locus.
    for (int e = 0; e < 3; ++e) grids[e] = view_.GridOf("hardy-weinberg", estimators[e]);
    for (int l = 0; l < loci; ++l)
      Row_(h_, locusNames[static_cast<std::size_t>(l)],
           {Cell(PopulationMean(grids[0], l)), Cell(PopulationMean(grids[1], l)), Cell(PopulationMean(grids[2], l))});
    h_.Close();
    h_.Close();
  }

  // Expects the complete, sorted list; Build therefore calls it after the sections that add
  // figures and trees. Paths are shown as given, and each is explained by DescribeFile.
  void FileSection(const std::vector<std::string>& all) {
    h_.Open("section", {{"id", "files"}});
    h_.Element("h2", "Every written file");
    h_.Open("table", {{"class", "files"}});
    HeaderRow(h_, {"File", "What it holds", "For"});
    for (const std::string& f : all) {
      const FileDescription d = DescribeFile(f);
      h_.Open("tr");
      h_.Open("td", {{"class", "name"}});
      h_.Element("code", f);
      h_.Close();
      h_.Element("td", d.holds, {{"class", "name"}});
      h_.Element("td", d.program, {{"class", "name"}});
      h_.Close();
    }
    h_.Close();
    h_.Close();
  }

  // Has no final full stop because it also ends a figure caption, where Figure adds its own
  // closing text; DifferentiationSection appends the stop itself.
  static constexpr const char* kJostAbout =
      "Jost's D measures how far the populations differ in which alleles they carry: 0 when they share their "
      "allele frequencies, 1 when they share no allele, whatever the diversity within them; Fst and Gst compare "
      "the differences with the total diversity, so at highly polymorphic loci they stay far below 1 even between "
      "populations that share no allele";
  // Carries the one piece of state that passes between sections: whether the Jost's D map is
  // already on the page.
  bool jostDrawn_ = false;
  View view_;
  const Results& r_;
  // Held by reference like the results, so the caller's list must live until Build has returned.
  const std::vector<std::string>& written_;
  std::vector<std::string> names_;
  Markup h_;
  // Grows as sections add figures and trees; Build reads the names for the file table, adds the
  // page and hands the list over.
  std::vector<OutputFile> files_;
};

bool EndsWith(const std::string& s, const char* end) {
  const std::size_t n = std::strlen(end);
  // The length test must come first: the sizes are unsigned, and for a shorter string the
  // subtraction would wrap to a huge position.
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

}  // namespace

// Replaces each byte outside ASCII letters, digits, '-' and '_' by one '_', so the length stays
// the same and a two-byte UTF-8 letter becomes "__". Different texts can end up equal: "a b" and
// "a_b" both give "a_b".
std::string FilePart(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out;
}

// Goes from the specific to the general, and the first match wins: exact file names, then prefixes
// and endings, then folders, then a few names in folders without a rule, and last a general
// answer. A new rule has to go before any broader one that would catch the same file.
FileDescription DescribeFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "a/b/c.xls" splits into folder "a/b" and name "c.xls". A path without a slash is all name and
  // has an empty folder, which none of the folder rules matches.
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The program given where an entry of the table names none, and for most of the rules further
  // down.
  const std::string spreadsheet = "a spreadsheet or text editor";
  struct Known {
    const char* name;
    const char* holds;
    const char* program;
  };
  // Matched on the name alone, without the folder, so a name listed here is described the same
  // wherever the file lies. Static, so the table is not set up again for each file.
  static const Known kKnown[] = {
      {"report.html", "this report", "a web browser"},
      {"results.tsv",
       "every statistic as one tidy table (analysis, statistic, population, population2, locus, value, "
       "p_value, n)",
       "R read.delim, Python csv, a spreadsheet"},
      {"QVL.log", "the settings of the run and one line per analysis", "a text editor"},
      {"Summary.xls", "per locus and population: heterozygosities, variances, allele sizes and frequencies", ""},
      {"Errorreport.txt", "allele sizes that look suspicious (off the repeat pattern or out of range)",
       "a text editor"},
      {"Allelecount.xls", "allele counts per locus and population", ""},
      {"Allelefrequencies.xls", "allele frequencies per locus and population", ""},
      {"AllelicRichness.xls", "allelic richness by rarefaction per population and locus", ""},
      {"Hetexp.xls", "expected heterozygosity per population and locus", ""},
      {"HetRDexp.xls", "expected heterozygosity after random discarding", ""},
      {"GST.xls", "Gst and Gst' per locus", ""},
      {"FST_WC84.txt", "pairwise Fst matrix (PHYLIP distance layout)", "PHYLIP neighbor/fitch, a text editor"},
      {"FIT_WC84.txt", "pairwise Fit matrix (PHYLIP distance layout)", "PHYLIP neighbor/fitch, a text editor"},
      {"FIS_WC84.txt", "pairwise Fis matrix (PHYLIP distance layout)", "PHYLIP neighbor/fitch, a text editor"},
      {"FST_WC84-pValue.xls",
       "pairwise Fst and permutation p-values (above the diagonal raw, below corrected for "
       "the number of pairs)",
       ""},
      {"Fst_per_locus.xls", "Fst of every population pair at every locus", ""},
      {"GlobFst.xls", "global Fst, Fit, Fis, Gst and Gst' over loci and per locus, with p-values", ""},
      {"LocusFHeterogeneity.xls", "heterogeneity among loci: confidence intervals of F over resampled loci", ""},
      {"Beta_POP.xls", "population-specific F-beta coefficients", ""},
      {"Betaij_POP.txt", "pairwise F-beta coefficients", ""},
      {"Genepop.gen", "the data in Genepop format", "Genepop"},
      {"LD_genotypic_p.xls",
       "linkage disequilibrium: p-values of the genotypic test per pair of loci and population, combined", ""},
      {"LD_genotypic_se.xls", "linkage disequilibrium: standard errors of the chain's p-values", ""},
      {"LD_private_details.txt", "linkage disequilibrium and private alleles: methods and reasons for n.d.",
       "a text editor"},
      {"PrivateAlleles.xls", "private alleles per locus and population", ""},
      {"PrivateRichness.xls", "private allelic richness rarefied to the smallest sample", ""},
      {"PrivateAlleleList.xls", "every private allele with its population, locus and copies", ""},
      {"D_Jost.xls", "Jost's D of every population pair over loci", ""},
      {"Gst_NeiChesser.xls", "Gst (Nei and Chesser) of every population pair over loci", ""},
      {"G2st_Hedrick.xls", "G''st (Hedrick) of every population pair over loci", ""},
      {"IBD_pairs.xls", "isolation by distance: Fst, Fst/(1-Fst) and the distance of every pair", ""},
      {"IBD_regression.xls", "isolation by distance: slope with its interval, intercept, Mantel r and p", ""},
      {"Differentiation_pairs.xls", "Jost's D, Gst and G''st of every pair over loci, with intervals", ""},
      {"Differentiation_global.xls", "Jost's D, Gst and G''st over all populations, per locus and over loci", ""},
      {"GenepopRD.gen", "the data after random discarding, Genepop format", "Genepop"},
      {"Genepop_sizes.gen", "the data in Genepop format with allele sizes and the individuals' names",
       "Genepop, adegenet read.genepop, Biopython, Quorvel"},
      {"HW_ProbabilityTest.xls", "Hardy-Weinberg probability test: p-values per locus and population, combined", ""},
      {"HW_HeterozygoteDeficit.xls", "heterozygote-deficit test: p-values per locus and population, combined", ""},
      {"HW_HeterozygoteExcess.xls", "heterozygote-excess test: p-values per locus and population, combined", ""},
      {"HW_Fis.xls", "Fis per locus and population, means over loci with 95 % bootstrap intervals", ""},
      {"HW_NullAlleles.xls", "null-allele frequencies (Chakraborty, Brookfield 1, EM) per locus and population", ""},
      {"HW_Details.txt", "per locus and population: method of the tests (exact or chain), standard errors, why n.d.",
       "a text editor"},
  };
  // *k.program reads the first character, which is the terminating zero for a text of no length,
  // and the spreadsheet default is then used.
  for (const Known& k : kKnown)
    if (name == k.name) return {k.holds, *k.program ? k.program : spreadsheet};
  // The 7 is the length of "report_" and must change with it. Comparing from position 0 also works
  // for shorter names, which just come out unequal.
  if (name.compare(0, 7, "report_") == 0 && EndsWith(name, ".svg"))
    return {"a figure of this report", "a web browser or vector drawing program"};
  // Must stand before the plain ".nwk" rule, which matches these names as well.
  if (EndsWith(name, "_consensus.nwk"))
    return {"majority-rule consensus of the bootstrap replicates' neighbour-joining trees, support in %, Newick format",
            "FigTree, R ape, Biopython, PHYLIP drawtree"};
  if (EndsWith(name, ".nwk"))
    return {"neighbour-joining tree, Newick format (inner node labels: bootstrap support in %)",
            "FigTree, R ape, Biopython, PHYLIP drawtree"};
  if (EndsWith(name, "_Pop.txt"))
    return {"population distance matrices (PHYLIP distance layout)", "PHYLIP neighbor/fitch"};
  if (EndsWith(name, "_Ind.txt"))
    return {"individual distance matrices (PHYLIP distance layout)", "PHYLIP neighbor/fitch"};
  if (EndsWith(name, "_Loci.xls")) return {"per-locus distances of every pair", spreadsheet};
  if (EndsWith(name, ".nex")) return {"distances as a NEXUS block with a PAUP command block", "PAUP*, SplitsTree"};
  if (EndsWith(name, ".beau.infile")) return {"one population in msvar format", "msvar"};
  if (EndsWith(name, ".migrate")) return {"the data in Migrate format", "Migrate, LAMARC"};
  if (EndsWith(name, ".arp")) return {"the data as an Arlequin project", "Arlequin"};
  if (EndsWith(name, ".struct"))
    return {"the data with two rows per individual", "STRUCTURE and programs that read its layout"};
  if (EndsWith(name, "_RD")) return {"a reduced copy of the data after random discarding", "Quorvel"};
  // Looks for the text anywhere in the folder, so nested folders count too; the rules below
  // compare the whole folder and match only that exact one.
  if (folder.find("IM_Format") != std::string::npos) return {"one population pair in IM format", "IM"};
  // Folder rules apply only to files that no name or ending above has claimed: a ".nex" file in
  // Distance_data is described as NEXUS, not as a distance table.
  if (folder == "Resampling_data")
    return {"heterozygosity, variance or allele-number range under resampling", spreadsheet};
  if (folder == "Group_data") return {"group averages", spreadsheet};
  if (folder == "Single_data") return {"one statistic per population and locus", spreadsheet};
  if (folder == "F-Statistic") return {"F-statistics table", spreadsheet};
  if (folder == "Distance_data") return {"distance table", spreadsheet};
  if (name == "AMOVA.xls") return {"AMOVA tables over loci and per locus", spreadsheet};
  if (name == "PCA_eigenvalues.xls") return {"eigenvalues of the principal components", spreadsheet};
  if (name == "PCA_scores.xls") return {"principal-component scores of the individuals", spreadsheet};
  if (name == "PCA_loadings.xls") return {"allele loadings of the first principal components", spreadsheet};
  // Catches the per-measure files of this folder; its two summary tables and the ones listed by
  // name are found earlier.
  if (folder == "Differentiation") return {"a differentiation measure of every pair at every locus", spreadsheet};
  return {"result file", spreadsheet};
}

// The builder lives only for this call, so the references it keeps to both arguments do not
// outlast them. The returned files hold their own text, with report.html last.
std::vector<OutputFile> BuildReport(const Results& results, const std::vector<std::string>& written) {
  Builder builder(results, written);
  return builder.Build();
}

}  // namespace report
}  // namespace qvl
