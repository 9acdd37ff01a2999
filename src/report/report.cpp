#include "report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "report/figures.h"
#include "report/markup.h"
#include "report/nj.h"

namespace qvl {
namespace report {

namespace {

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
  int pops = 0, loci = 0;
  std::vector<double> values;
  bool any = false;
  std::size_t Index(int p, int l) const {
    return static_cast<std::size_t>(p) * static_cast<std::size_t>(loci + 1) + static_cast<std::size_t>(l);
  }
  double& At(int p, int l) { return values[Index(p, l)]; }
  double Get(int p, int l) const { return values[Index(p, l)]; }
};

class View {
 public:
  explicit View(const Results& r) : r_(r) {
    // Rows name their analysis and statistic with literals: the text key of
    // each pair of pointers is made once.
    std::map<std::pair<const char*, const char*>, std::vector<std::size_t>*> byPointer;
    for (std::size_t k = 0; k < r.rows().size(); ++k) {
      const Row& row = r.rows()[k];
      std::vector<std::size_t>*& rows = byPointer[{row.analysis, row.statistic}];
      if (rows == nullptr) rows = &index_[Key(row.analysis, row.statistic)];
      rows->push_back(k);
    }
  }
  const Results& results() const { return r_; }
  bool Has(const char* analysis, const char* statistic) const { return index_.count(Key(analysis, statistic)) != 0; }
  // Single-population rows of one statistic as a grid; pooled rows go to
  // population slot P, rows without a locus to locus slot L.
  Grid GridOf(const char* analysis, const char* statistic) const {
    Grid g;
    g.pops = static_cast<int>(r_.populations.size());
    g.loci = static_cast<int>(r_.loci.size());
    g.values.assign(static_cast<std::size_t>(g.pops + 1) * static_cast<std::size_t>(g.loci + 1), kNA);
    const auto it = index_.find(Key(analysis, statistic));
    if (it == index_.end()) return g;
    for (std::size_t k : it->second) {
      const Row& row = r_.rows()[k];
      if (row.population2 != kNone) continue;
      const int p = row.population >= 0 ? row.population : g.pops;
      const int l = row.locus >= 0 ? row.locus : g.loci;
      if (p > g.pops || l > g.loci) continue;
      g.At(p, l) = row.value;
      g.any = true;
    }
    return g;
  }
  const Row* Find(const char* analysis, const char* statistic, int locus) const {
    const auto it = index_.find(Key(analysis, statistic));
    if (it == index_.end()) return nullptr;
    for (std::size_t k : it->second)
      if (r_.rows()[k].locus == locus && r_.rows()[k].population2 == kNone) return &r_.rows()[k];
    return nullptr;
  }

 private:
  static std::string Key(const char* a, const char* s) { return std::string(a) + '\x1f' + s; }
  const Results& r_;
  std::map<std::string, std::vector<std::size_t>> index_;
};

// Mean of the defined values among value(0) .. value(count - 1).
template <typename Value>
double DefinedMean(int count, Value value) {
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
  return DefinedMean(g.loci, [&](int l) { return g.Get(p, l); });
}

// Mean over the populations at locus l.
double PopulationMean(const Grid& g, int l) {
  return DefinedMean(g.pops, [&](int p) { return g.Get(p, l); });
}

// The means over the loci of every population, as one series of a bar chart.
Series LocusMeans(const char* name, const Grid& g) {
  Series s{name, {}};
  for (int p = 0; p < g.pops; ++p) s.values.push_back(LocusMean(g, p));
  return s;
}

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
  return std::string(buf) + (p < 0.01 ? " **" : (p < 0.05 ? " *" : ""));
}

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

void Row_(Markup& h, const std::string& name, const std::vector<std::string>& cells) {
  h.Open("tr");
  h.Element("td", name, {{"class", "name"}});
  for (const std::string& c : cells) h.Element("td", c);
  h.Close();
}

// The report under construction: its HTML and the files beside it.
class Builder {
 public:
  Builder(const Results& r, const std::vector<std::string>& written) : view_(r), r_(r), written_(written) {
    std::vector<std::string> names;
    for (const PopulationInfo& p : r.populations) names.push_back(p.name);
    names_ = UniqueKeys(names);
  }

  std::vector<OutputFile> Build() {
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
    for (std::size_t k = 0; k < r_.ran.size(); ++k) h_.Text((k ? "; " : "") + r_.ran[k]);
    h_.Text(". Every number shown is also in results.tsv (one row per statistic, population or pair, and locus).");
    h_.Close();
    DataSection();
    DescriptiveSection();
    DistanceSection();
    FstatSection();
    HetRangeSection();
    // The file list names the report's files too.
    std::vector<std::string> all = written_;
    all.push_back("report.html");
    all.push_back("results.tsv");
    for (const OutputFile& f : files_) all.push_back(f.name);
    std::sort(all.begin(), all.end());
    FileSection(all);
    files_.push_back(OutputFile{"report.html", h_.Finish()});
    return std::move(files_);
  }

 private:
  void Figure(const std::string& svg, const std::string& file, const std::string& caption) {
    files_.push_back(OutputFile{file, svg});
    h_.Open("figure", {{"class", "figure"}, {"id", "fig-" + file}});
    h_.Raw(svg);
    h_.Open("figcaption");
    h_.Text(caption + " (also as ");
    h_.Element("code", file);
    h_.Text(").");
    h_.Close();
    h_.Close();
  }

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
    for (const LocusInfo& l : r_.loci)
      Row_(h_, l.name,
           {std::to_string(l.alleles), std::to_string(l.copies), std::to_string(l.missing),
            Cell(l.copies > 0 ? 100.0 * l.missing / l.copies : kNA, 1)});
    h_.Close();
    h_.Element("h3", "Warnings");
    if (r_.warnings.empty()) {
      h_.Element("p", "None.");
    } else {
      h_.Open("ul");
      for (const std::string& w : r_.warnings) h_.Element("li", w);
      h_.Close();
    }
    h_.Close();
  }

  void DescriptiveSection() {
    const Grid ho = view_.GridOf("descriptive", "Ho");
    const Grid he = view_.GridOf("descriptive", "He");
    const Grid ar = view_.GridOf("descriptive", "allelic richness");
    if (!ho.any && !he.any && !ar.any) return;
    h_.Open("section", {{"id", "descriptive"}});
    h_.Element("h2", "Descriptive statistics");
    const int P = static_cast<int>(names_.size());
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
    const int block = HeatMapBlock(m.size);
    const std::string blocks =
        block == 1 ? std::string()
                   : "; " + std::to_string(m.size) + " populations are more than the " + std::to_string(kHeatMapCells) +
                         " drawn cell by cell: each square is the mean of a block of " + std::to_string(block) +
                         " by " + std::to_string(block) +
                         " populations (numbered in the data's order), without tooltips and p-value marks; every "
                         "value is in " +
                         m.file + " and results.tsv";
    Figure(HeatMapSvg(m, names_, what), "report_" + base + "_heatmap.svg",
           what + " between populations (" + m.file + ")" + (m.note.empty() ? "" : "; " + m.note) + blocks);
    bool defined = true;
    for (int i = 0; i < m.size; ++i)
      for (int j = 0; j < m.size; ++j)
        if (i != j && !std::isfinite(m.At(i, j))) defined = false;
    if (!defined) {
      h_.Element("p", "No tree: the matrix has undefined entries.", {{"class", "note"}});
      return;
    }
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
    const Tree tree = NeighbourJoining(m.values, m.size);
    const std::string nwk = "tree_" + base + ".nwk";
    files_.push_back(OutputFile{nwk, ToNewick(tree, names_)});
    Figure(TreeSvg(tree, names_, "Neighbour-joining tree: " + what), "report_" + base + "_tree.svg",
           "Neighbour-joining tree (Saitou and Nei 1987) of " + what + "; Newick text in " + nwk);
  }

  void DistanceSection() {
    bool any = !r_.summaries().empty();
    for (const PairMatrix& m : r_.matrices())
      if (m.analysis == "population distance") any = true;
    if (!any) return;
    h_.Open("section", {{"id", "distances"}});
    h_.Element("h2", "Distances");
    for (const PairMatrix& m : r_.matrices())
      if (m.analysis == "population distance")
        MatrixFigures(m, m.statistic + " distance", "dist_" + FilePart(m.statistic));
    for (const MatrixSummary& s : r_.summaries()) {
      h_.Element("h3", s.statistic + " between individuals");
      h_.Element("p", std::to_string(s.size) + " individuals, " + std::to_string(s.defined) +
                          " defined pairs: minimum " + Cell(s.minimum) + ", mean " + Cell(s.mean) + ", maximum " +
                          Cell(s.maximum) +
                          ". The matrix is summarised here, not drawn cell by cell; every pair is in " + s.file +
                          (s.note.empty() ? "" : " (" + s.note + ")") + ".");
      if (s.histogram.empty()) continue;
      Figure(HistogramSvg(s, s.statistic + " between individuals"), "report_ind_" + FilePart(s.statistic) + ".svg",
             "Histogram of the " + s.statistic + " distances of all pairs of individuals in " +
                 std::to_string(s.histogram.size()) + " equal bins from the smallest to the largest");
    }
    h_.Close();
  }

  void FstatSection() {
    const PairMatrix* fst = r_.FindPairs("pairwise F", "Fst");
    const bool global = view_.Has("global F", "Fst");
    if (fst == nullptr && !global) return;
    h_.Open("section", {{"id", "fstatistics"}});
    h_.Element("h2", "F-statistics");
    if (fst != nullptr) {
      h_.Element("h3", "Pairwise Fst (Weir and Cockerham 1984)");
      if (!fst->p.empty()) {
        h_.Element("p", "Marks: * p < 0.05, ** p < 0.01 from " + std::to_string(r_.permutations) +
                            " permutations. Above the diagonal the raw p-value; below the diagonal the p-value "
                            "corrected for the number of pairs (Bonferroni: the raw p-value times the number of pairs, "
                            "as in the lower triangle of F-Statistic/FST_WC84-pValue.xls).");
      } else {
        h_.Element("p", "No permutations ran: no p-values.", {{"class", "note"}});
      }
      MatrixFigures(*fst, "Pairwise Fst", "fst");
      if (!fst->p.empty() && fst->size <= 60) {
        h_.Open("table", {{"class", "pairs"}});
        HeaderRow(h_, {"Population 1", "Population 2", "Fst", "p (raw)", "p (corrected for pairs)"});
        const std::size_t n = static_cast<std::size_t>(fst->size);
        for (int i = 0; i < fst->size; ++i)
          for (int j = i + 1; j < fst->size; ++j) {
            h_.Open("tr");
            h_.Element("td", names_[static_cast<std::size_t>(i)], {{"class", "name"}});
            h_.Element("td", names_[static_cast<std::size_t>(j)], {{"class", "name"}});
            h_.Element("td", Cell(fst->At(i, j)));
            h_.Element("td", PCell(std::isfinite(fst->At(i, j)) ? fst->p[i * n + j] : kNA));
            h_.Element("td", PCell(std::isfinite(fst->At(i, j)) ? fst->p[j * n + i] : kNA));
            h_.Close();
          }
        h_.Close();
      }
    }
    if (global) {
      h_.Element("h3", "Global F-statistics over all populations");
      h_.Open("table", {{"class", "global"}});
      HeaderRow(h_, {"Statistic", "Value", "p-value"});
      for (const char* s : {"Fst", "Fit", "Fis", "Gst", "Gst'"}) {
        const Row* row = view_.Find("global F", s, kNone);
        if (row != nullptr) Row_(h_, s, {Cell(row->value), PCell(row->p)});
      }
      h_.Close();
      HeterogeneityTable();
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
    if (!view_.Has("heterogeneity", "Fst 95% lower")) return;
    h_.Element("h4", "Heterogeneity among loci: confidence intervals of the global Fst over loci");
    h_.Open("table", {{"class", "heterogeneity"}});
    HeaderRow(h_, {"Level", "lower", "mean", "upper"});
    const Row* l95 = view_.Find("heterogeneity", "Fst 95% lower", kNone);
    const Row* m95 = view_.Find("heterogeneity", "Fst 95% mean", kNone);
    const Row* u95 = view_.Find("heterogeneity", "Fst 95% upper", kNone);
    const Row* l99 = view_.Find("heterogeneity", "Fst 99% lower", kNone);
    const Row* m99 = view_.Find("heterogeneity", "Fst 99% mean", kNone);
    const Row* u99 = view_.Find("heterogeneity", "Fst 99% upper", kNone);
    auto v = [](const Row* r) { return r ? r->value : kNA; };
    Row_(h_, "95 %", {Cell(v(l95)), Cell(v(m95)), Cell(v(u95))});
    Row_(h_, "99 %", {Cell(v(l99)), Cell(v(m99)), Cell(v(u99))});
    h_.Close();
  }

  void HetRangeSection() {
    const Grid lo = view_.GridOf("heterozygosity range", "He minimum");
    const Grid mean = view_.GridOf("heterozygosity range", "He mean");
    const Grid hi = view_.GridOf("heterozygosity range", "He maximum");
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

  View view_;
  const Results& r_;
  const std::vector<std::string>& written_;
  std::vector<std::string> names_;
  Markup h_;
  std::vector<OutputFile> files_;
};

bool EndsWith(const std::string& s, const char* end) {
  const std::size_t n = std::strlen(end);
  return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

}  // namespace

std::string FilePart(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += keep ? c : '_';
  }
  return out;
}

FileDescription DescribeFile(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string spreadsheet = "a spreadsheet or text editor";
  struct Known {
    const char* name;
    const char* holds;
    const char* program;
  };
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
      {"GenepopRD.gen", "the data after random discarding, Genepop format", "Genepop"},
  };
  for (const Known& k : kKnown)
    if (name == k.name) return {k.holds, *k.program ? k.program : spreadsheet};
  if (name.compare(0, 7, "report_") == 0 && EndsWith(name, ".svg"))
    return {"a figure of this report", "a web browser or vector drawing program"};
  if (EndsWith(name, ".nwk"))
    return {"neighbour-joining tree, Newick format", "FigTree, R ape, Biopython, PHYLIP drawtree"};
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
  if (folder.find("IM_Format") != std::string::npos) return {"one population pair in IM format", "IM"};
  if (folder == "Resampling_data")
    return {"heterozygosity, variance or allele-number range under resampling", spreadsheet};
  if (folder == "Group_data") return {"group averages", spreadsheet};
  if (folder == "Single_data") return {"one statistic per population and locus", spreadsheet};
  if (folder == "F-Statistic") return {"F-statistics table", spreadsheet};
  if (folder == "Distance_data") return {"distance table", spreadsheet};
  return {"result file", spreadsheet};
}

std::vector<OutputFile> BuildReport(const Results& results, const std::vector<std::string>& written) {
  Builder builder(results, written);
  return builder.Build();
}

}  // namespace report
}  // namespace qvl
