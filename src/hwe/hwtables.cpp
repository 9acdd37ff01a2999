/*
 * Turns the cell results of all populations and loci into combined statistics, text tables and
 * report rows. Combine reads the cells with their He and Ho and fills the combined p-values, the
 * q-values, the null-allele estimates and the Fis means with bootstrap limits. WriteTables and
 * AddRows only read these, so Combine has to run before either of them. Undefined values stay NaN
 * throughout and are left out of means and of the numbers of individuals; the tables show them as
 * n.d.
 */
#include "hwe/hwtables.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "numeric/multitest.h"
#include "output/textcells.h"

namespace qvl {
namespace hwe {

// Indexed by test number, in the same order as kStatistics and `combined`; a new order has to be
// made in all of them.
const char* const kTestFiles[kTests] = {"HW_ProbabilityTest.xls", "HW_HeterozygoteDeficit.xls",
                                        "HW_HeterozygoteExcess.xls"};
const char* const kDetailsFile = "HW_Details.txt";
const char* const kFisFile = "HW_Fis.xls";
const char* const kNullFile = "HW_NullAlleles.xls";

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const char* const kStatistics[kTests] = {"probability test", "heterozygote deficit", "heterozygote excess"};

// "%f\t" of a defined value, "n.d.\t" otherwise.
void Value(std::string& line, double v) {
  if (std::isfinite(v)) {
    AppendFixed(line, v);
    line += '\t';
  } else {
    AppendNotDefined(line);
  }
}

// Ends a line: its last tab becomes the line feed.
void EndLine(std::string& line) {
  if (!line.empty() && line.back() == '\t') line.pop_back();
  line += '\n';
}

// `last` heads a column after the populations and may be null for a table without one; EndLine
// then drops the tab that follows the last population name.
void Header(std::string& line, const Analysis& a, const char* last) {
  line += "Locus\t";
  for (const std::string& name : a.popNames) line += name + '\t';
  if (last != nullptr) line += last;
  EndLine(line);
}

// Writes `text` as the result file `name` of `folder`.
void WriteFile(ResultFolders& run, const Folder& folder, const char* name, const std::string& text) {
  FileHandle file = run.OpenResult(folder, name);
  // Without an open file the text is dropped, but CloseResult is still called, so each OpenResult
  // has its counterpart.
  if (file) std::fwrite(text.data(), 1, text.size(), file.get());
  run.CloseResult(file);
}

const char* MethodName(Method m) {
  switch (m) {
    case Method::Exact: return "exact";
    case Method::Chain: return "chain";
    default: return "n.d.";
  }
}

// `loci` may name a locus more than once, as a bootstrap replicate does, and it then weighs more.
// Values 0.1 at locus 0 and 0.4 at locus 2 with the list 0, 0, 2 give (0.1 + 0.1 + 0.4) / 3 = 0.2.
// Values that are not finite are passed over; if none is left the mean is NaN.
double Mean(const std::vector<double>& v, const std::int32_t* loci, int count) {
  double sum = 0;
  int n = 0;
  for (int k = 0; k < count; ++k) {
    const double x = v[static_cast<std::size_t>(loci[k])];
    if (std::isfinite(x)) {
      sum += x;
      ++n;
    }
  }
  return n > 0 ? sum / n : kNaN;
}

}  // namespace

// Any test number other than kProbability and kDeficit selects the excess test; Se follows the
// same rule, so a p-value and its error belong together.
double Analysis::P(int t, int p, int l) const {
  const TestValues& v = cells[Index(p, l)].tests;
  return t == kProbability ? v.p : t == kDeficit ? v.deficit : v.excess;
}

double Analysis::Se(int t, int p, int l) const {
  const TestValues& v = cells[Index(p, l)].tests;
  return t == kProbability ? v.pSe : t == kDeficit ? v.deficitSe : v.excessSe;
}

// Needs cells, he and ho filled for all populations and loci, with he and ho in the order of the
// cells. The results are assigned afresh, so the method may run again after the cells change.
void Analysis::Combine(const LocusBootstrap& boot) {
  for (int t = 0; t < kTests; ++t) {
    Combined& c = combined[t];
    std::vector<double> all;
    c.overAllN = 0;
    for (int l = 0; l < loci; ++l)
      for (int p = 0; p < pops; ++p) {
        // Loci run outside and populations inside, so the p-value of (p, l) lands at l * pops + p:
        // with 3 populations, locus 2 and population 1 are entry 7. AddRows finds the q-values by
        // the same formula.
        all.push_back(P(t, p, l));
        // Only cells with a p-value add their individuals, so the number matches the tests that
        // were combined. An individual typed at several loci is counted once for each of them.
        if (std::isfinite(all.back())) c.overAllN += cells[Index(p, l)].individuals;
      }
    c.qCells = BenjaminiHochberg(all);
    c.overAll = FisherCombined(all).p;
    c.overLoci.assign(static_cast<std::size_t>(pops), kNaN);
    c.overLociN.assign(static_cast<std::size_t>(pops), 0);
    for (int p = 0; p < pops; ++p) {
      std::vector<double> v;
      for (int l = 0; l < loci; ++l) {
        v.push_back(P(t, p, l));
        if (std::isfinite(v.back())) c.overLociN[static_cast<std::size_t>(p)] += cells[Index(p, l)].individuals;
      }
      // Fisher's method adds up -2 ln p over the loci of one population; the block below does the
      // same over the populations of one locus.
      c.overLoci[static_cast<std::size_t>(p)] = FisherCombined(v).p;
    }
    c.overPops.assign(static_cast<std::size_t>(loci), kNaN);
    c.overPopsN.assign(static_cast<std::size_t>(loci), 0);
    for (int l = 0; l < loci; ++l) {
      std::vector<double> v;
      for (int p = 0; p < pops; ++p) {
        v.push_back(P(t, p, l));
        if (std::isfinite(v.back())) c.overPopsN[static_cast<std::size_t>(l)] += cells[Index(p, l)].individuals;
      }
      c.overPops[static_cast<std::size_t>(l)] = FisherCombined(v).p;
    }
    // The two margins are corrected apart from the cells and from each other: the populations form
    // one family of tests, the loci another.
    c.qOverLoci = BenjaminiHochberg(c.overLoci);
    c.qOverPops = BenjaminiHochberg(c.overPops);
  }
  for (std::vector<double>& v : nulls) v.assign(cells.size(), kNaN);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The three estimators keep a fixed order (Chakraborty, Brookfield, EM) that the titles in
    // WriteTables and the names in AddRows repeat.
    nulls[0][i] = NullChakraborty(he[i], ho[i]);
    nulls[1][i] = NullBrookfield1(he[i], ho[i]);
    nulls[2][i] = cells[i].nullEm;
  }
  fisMean.assign(static_cast<std::size_t>(pops), kNaN);
  fisLow.assign(static_cast<std::size_t>(pops), kNaN);
  fisHigh.assign(static_cast<std::size_t>(pops), kNaN);
  fisLoci.assign(static_cast<std::size_t>(pops), 0);
  std::vector<std::int32_t> every(static_cast<std::size_t>(loci));
  // The list 0, 1, 2 ... lets the observed mean go through the same function as the replicates, so
  // both treat undefined loci alike.
  for (int l = 0; l < loci; ++l) every[static_cast<std::size_t>(l)] = l;
  for (int p = 0; p < pops; ++p) {
    std::vector<double> f(static_cast<std::size_t>(loci));
    for (int l = 0; l < loci; ++l) {
      f[static_cast<std::size_t>(l)] = cells[Index(p, l)].fis;
      if (std::isfinite(f[static_cast<std::size_t>(l)])) ++fisLoci[static_cast<std::size_t>(p)];
    }
    fisMean[static_cast<std::size_t>(p)] = Mean(f, every.data(), loci);
    // Without loci there is nothing to resample, and the limits stay NaN.
    if (loci == 0) continue;
    std::vector<double> replicates;
    replicates.reserve(static_cast<std::size_t>(boot.replicates()));
    // Whole loci are resampled, and replicate r uses the same loci in each population. A replicate
    // that draws only loci with undefined Fis has the mean NaN.
    for (int r = 0; r < boot.replicates(); ++r) replicates.push_back(Mean(f, boot.Replicate(r), boot.loci()));
    const PercentileBounds b = PercentileInterval(replicates, 0.95);
    fisLow[static_cast<std::size_t>(p)] = b.low;
    fisHigh[static_cast<std::size_t>(p)] = b.high;
  }
}

void Analysis::WriteTables(ResultFolders& run, const Folder& folder) const {
  std::string text;
  for (int t = 0; t < kTests; ++t) {
    const Combined& c = combined[t];
    text.clear();
    Header(text, *this, "All populations");
    for (int l = 0; l < loci; ++l) {
      text += locusNames[static_cast<std::size_t>(l)] + '\t';
      for (int p = 0; p < pops; ++p) Value(text, P(t, p, l));
      // The column over populations closes each row, and the row over loci closes the table, so
      // overAll ends up in the lower right corner.
      Value(text, c.overPops[static_cast<std::size_t>(l)]);
      EndLine(text);
    }
    text += "All loci\t";
    for (int p = 0; p < pops; ++p) Value(text, c.overLoci[static_cast<std::size_t>(p)]);
    Value(text, c.overAll);
    EndLine(text);
    WriteFile(run, folder, kTestFiles[t], text);
  }

  text.clear();
  Header(text, *this, nullptr);
  for (int l = 0; l < loci; ++l) {
    text += locusNames[static_cast<std::size_t>(l)] + '\t';
    for (int p = 0; p < pops; ++p) Value(text, cells[Index(p, l)].fis);
    EndLine(text);
  }
  // Pointers and labels are matched by position, so a row added to one needs its label in the
  // other.
  const std::vector<double>* rows[] = {&fisMean, &fisLow, &fisHigh};
  const char* labels[] = {"Mean over loci\t", "95% low\t", "95% high\t"};
  for (int k = 0; k < 3; ++k) {
    text += labels[k];
    for (int p = 0; p < pops; ++p) Value(text, (*rows[k])[static_cast<std::size_t>(p)]);
    EndLine(text);
  }
  text += "Loci in the mean\t";
  for (int p = 0; p < pops; ++p) {
    AppendInt(text, fisLoci[static_cast<std::size_t>(p)]);
    text += '\t';
  }
  EndLine(text);
  WriteFile(run, folder, kFisFile, text);

  text.clear();
  const char* titles[] = {"Chakraborty et al. (1992): (He - Ho) / (He + Ho)\n",
                          "Brookfield (1996) estimator 1: (He - Ho) / (1 + He)\n",
                          "EM under Hardy-Weinberg (Dempster et al. 1977), untyped individuals as null homozygotes\n"};
  for (int k = 0; k < 3; ++k) {
    // A blank line separates the three blocks, each of which has its own title and header.
    if (k > 0) text += '\n';
    text += titles[k];
    Header(text, *this, nullptr);
    for (int l = 0; l < loci; ++l) {
      text += locusNames[static_cast<std::size_t>(l)] + '\t';
      for (int p = 0; p < pops; ++p) {
        const std::size_t i = Index(p, l);
        Value(text, nulls[k][i]);
      }
      EndLine(text);
    }
  }
  WriteFile(run, folder, kNullFile, text);

  // Assigning replaces the text of the previous file, which has been written by now.
  text =
      "Locus\tPopulation\tIndividuals\tAlleles\tHaploid-marked\tOne allele missing\tUntyped\tMethod\tTables or "
      "steps\tP\tP SE\tDeficit P\tDeficit SE\tExcess P\tExcess SE\tReason\n";
  for (int l = 0; l < loci; ++l)
    for (int p = 0; p < pops; ++p) {
      const CellResult& c = cells[Index(p, l)];
      text += locusNames[static_cast<std::size_t>(l)] + '\t' + popNames[static_cast<std::size_t>(p)] + '\t';
      for (long v : {static_cast<long>(c.individuals), static_cast<long>(c.alleles), static_cast<long>(c.haploid),
                     static_cast<long>(c.halfTyped), static_cast<long>(c.untyped)}) {
        AppendInt(text, v);
        text += '\t';
      }
      text += MethodName(c.method);
      text += '\t';
      AppendInt(text, c.work);
      text += '\t';
      for (double v : {c.tests.p, c.tests.pSe, c.tests.deficit, c.tests.deficitSe, c.tests.excess, c.tests.excessSe})
        Value(text, v);
      // The reason is empty when the test was done. The line feed is added directly, as EndLine
      // would remove the tab before an empty reason and leave the row one column short of the
      // header.
      text += c.reason;
      text += '\n';
    }
  char settings[200];
  // snprintf cuts the text at 199 characters, so a longer message needs a larger buffer.
  std::snprintf(settings, sizeof settings,
                "\nExact where at most %ld tables exist (and at most %d alleles); else the Markov chain: %d batches "
                "of %d steps after %d dememorization steps.\n",
                kEnumerationBudget, kEnumerationAlleles, chain.batches, chain.iterations, chain.dememorization);
  text += settings;
  WriteFile(run, folder, kDetailsFile, text);
}

// Adds tests first, each with its cells, the populations over loci, the loci over populations and
// the overall value, then Fis and the null alleles. Each returned row is completed before the next
// Add, so no reference has to outlive one.
void Analysis::AddRows(report::Results& results) const {
  const char* const kAnalysis = "hardy-weinberg";
  for (int t = 0; t < kTests; ++t) {
    const Combined& c = combined[t];
    for (int l = 0; l < loci; ++l)
      for (int p = 0; p < pops; ++p) {
        const std::size_t i = Index(p, l);
        report::Row& row =
            results.Add(kAnalysis, kStatistics[t], p, report::kNone, l, report::kNA, P(t, p, l), cells[i].individuals);
        row.pSe = Se(t, p, l);
        row.q = c.qCells[static_cast<std::size_t>(l) * pops + p];
      }
    for (int p = 0; p < pops; ++p) {
      report::Row& row = results.Add(kAnalysis, kStatistics[t], p, report::kNone, report::kAll, report::kNA,
                                     c.overLoci[static_cast<std::size_t>(p)], c.overLociN[static_cast<std::size_t>(p)]);
      row.q = c.qOverLoci[static_cast<std::size_t>(p)];
    }
    for (int l = 0; l < loci; ++l) {
      report::Row& row = results.Add(kAnalysis, kStatistics[t], report::kAll, report::kNone, l, report::kNA,
                                     c.overPops[static_cast<std::size_t>(l)], c.overPopsN[static_cast<std::size_t>(l)]);
      row.q = c.qOverPops[static_cast<std::size_t>(l)];
    }
    report::Row& all = results.Add(kAnalysis, kStatistics[t], report::kAll, report::kNone, report::kAll, report::kNA,
                                   c.overAll, c.overAllN);
    // A single overall test has nothing to be corrected for, so its q-value is the p-value itself.
    all.q = c.overAll;
  }
  for (int l = 0; l < loci; ++l)
    for (int p = 0; p < pops; ++p) {
      const CellResult& c = cells[Index(p, l)];
      // Fis goes into the place of the statistic and the p-value is marked as not applicable; the
      // test rows above do the reverse.
      results.Add(kAnalysis, "Fis (W&C)", p, report::kNone, l, c.fis, report::kNA, c.individuals);
    }
  for (int p = 0; p < pops; ++p) {
    // Only loci with a defined Fis add their individuals, the same loci that entered the mean.
    long n = 0;
    for (int l = 0; l < loci; ++l)
      if (std::isfinite(cells[Index(p, l)].fis)) n += cells[Index(p, l)].individuals;
    report::Row& row = results.Add(kAnalysis, "Fis (W&C)", p, report::kNone, report::kAll,
                                   fisMean[static_cast<std::size_t>(p)], report::kNA, n);
    row.ciLow = fisLow[static_cast<std::size_t>(p)];
    row.ciHigh = fisHigh[static_cast<std::size_t>(p)];
  }
  const char* nullNames[] = {"null alleles (Chakraborty)", "null alleles (Brookfield 1)", "null alleles (EM)"};
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < loci; ++l)
      for (int p = 0; p < pops; ++p) {
        const std::size_t i = Index(p, l);
        results.Add(kAnalysis, nullNames[k], p, report::kNone, l, nulls[k][i], report::kNA, cells[i].individuals);
      }
}

}  // namespace hwe
}  // namespace qvl
