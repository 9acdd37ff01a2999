// Linkage disequilibrium between pairs of loci and private alleles: the
// tables and the details file in the sub-folder "Hardy-Weinberg" (shared
// with the Hardy-Weinberg tests of the same run: whichever analysis comes
// first makes it, the other enters it), and the rows of the tidy table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "linkage/ldrun.h"
#include "linkage/linkagehelpers.h"
#include "linkage/privatealleles.h"
#include "numeric/workers.h"
#include "output/ausgabe.h"
#include "output/interrupt.h"
#include "output/memorylimit.h"
#include "output/progress.h"
#include "output/textcells.h"
#include "report/results.h"

namespace {

using qvl::report::kAll;
using qvl::report::kNA;
using qvl::report::kNone;

// These strings key the tidy rows: each call of Add below passes one analysis name and one test
// name, so the locus rows and the summary rows of one analysis share the same pair.
constexpr char kLinkageAnalysis[] = "linkage disequilibrium";
constexpr char kGenotypicTest[] = "genotypic test";
constexpr char kPrivateAnalysis[] = "private alleles";
constexpr char kPrivateCount[] = "count";
constexpr char kPrivateRichness[] = "private allelic richness";

// A tab, then the value as "%f", or "n.d." when it is not finite.
void AppendValue(std::string& out, double value) {
  out += '\t';
  // The check catches NaN as well as both infinities, so a test that was not done, whose p is NaN,
  // becomes a readable cell and the columns stay aligned.
  if (std::isfinite(value))
    qvl::AppendFixed(out, value);
  else
    out += "n.d.";
}

// Writes the text into the result file `name` of the folder; false when
// the file could not be made (reported by OpenResult).
bool WriteWhole(AnalyseDataObj& obj, const qvl::Folder& folder, const char* name, const std::string& text) {
  FileHandle file = obj.OpenResult(folder, name);
  if (!file) return false;
  std::fwrite(text.data(), 1, text.size(), file.get());
  return obj.CloseResult(file);
}

// Gives the Method cell of the details file. Exact and Chain return from inside the switch with
// their own counter, for example "exact (12 tables)"; NotDone leaves the switch and reaches the
// last line, which gives the reason or, when the pointer is null, "not tested".
std::string MethodText(const qvl::linkage::TestResult& t) {
  char text[160];
  switch (t.method) {
    case qvl::linkage::Method::Exact: std::snprintf(text, sizeof text, "exact (%ld tables)", t.tables); return text;
    case qvl::linkage::Method::Chain:
      std::snprintf(text, sizeof text, "chain (%ld switches accepted)", t.accepted);
      return text;
    case qvl::linkage::Method::NotDone: break;
  }
  return std::string("n.d.: ") + (t.reason != nullptr ? t.reason : "not tested");
}

}  // namespace

bool LinkageFitsMemory(const AnalyseDataObj& obj) {
  // The counts are taken as double so that the product cannot overflow an integer with many loci;
  // negative counts are treated as 0.
  const double loci = std::max(0, obj.DataSet->GetLociAnzahl());
  // Pairs of loci times populations: 100 loci and 5 populations give 100 * 99 / 2 * 5 = 24750
  // tables. With no locus or a single one the product is zero.
  const double tables = loci * (loci - 1) / 2 * std::max(0, obj.DataSet->GetPopAnzahl());
  // Per table its result, its tidy row and its lines in the tables and the
  // details file.
  const double perTable = sizeof(qvl::linkage::TestResult) + sizeof(qvl::report::Row) + 160;
  return qvl::FitsMemoryLimit(tables * perTable, "The linkage disequilibrium test");
}

// Returns -4 without a data set, 0 when neither analysis is selected or when the work is done, and
// otherwise the non-zero status of the sub-folder. A linkage test skipped for memory does not
// change the return value; it is recorded in WriteFailed and Skipped.
int AnalyseDataObj::CalcLinkage() {
  if (!DataSet) return -4;
  if (!Settings.LinkageTest && !Settings.PrivateAlleles) return 0;
  // WritePrivateAlleles indexes PopCounts directly, so the counters must be filled before it runs;
  // counts that are already there are used again.
  if (PopCounts.empty()) CountAllels();
  const qvl::SubFolder sub = qvl::HardyWeinbergFolder(*this);
  if (sub.status() != 0) return sub.status();
  std::string details;
  // Too little memory drops the linkage part alone: control goes on to the private alleles, and
  // the details file is still written.
  if (Settings.LinkageTest && !LinkageFitsMemory(*this)) {
    WriteFailed = true;  // the run's results are incomplete
    Skipped.push_back("linkage disequilibrium: its tables need more memory than the limit");
  } else if (Settings.LinkageTest) {
    AUSGABE(130, nullptr);
    details += WriteLinkage(*this, sub.folder());
    LogStep("Test linkage disequilibrium between pairs of loci (genotypic test)");
    AUSGABE(131, nullptr);
  }
  if (Settings.PrivateAlleles) {
    AUSGABE(132, nullptr);
    details += WritePrivateAlleles(*this, sub.folder());
    LogStep("Count private alleles and private allelic richness");
  }
  // Both parts share this one file, so it is written once, after they have been appended with
  // linkage first.
  WriteWhole(*this, sub.folder(), kLinkageDetailsFile, details);
  return 0;
}

// Runs all tests first, then builds the two wide tables and the details text in one pass over the
// pairs and writes the tables at the end. The details part is returned, because CalcLinkage joins
// it with that of the private alleles.
std::string WriteLinkage(AnalyseDataObj& obj, const qvl::Folder& folder) {
  const Datensatz& data = *obj.DataSet;
  const int pops = std::max(0, data.GetPopAnzahl());
  qvl::linkage::ChainSettings chain;
  chain.batches = obj.Settings.LdBatches;
  chain.iterations = obj.Settings.LdIterations;
  chain.dememorization = obj.Settings.LdDememorization;
  // A long here makes the progress total below a long product too. That total counts tables, not
  // pairs: 10 loci in 3 populations give 45 * 3 = 135.
  const long loci = std::max(0, data.GetLociAnzahl());
  qvl::ProgressLine progress("Linkage disequilibrium tables", loci * (loci - 1) / 2 * pops);
  const qvl::linkage::LinkageResults ld = qvl::linkage::TestAllPairs(
      qvl::linkage::ViewOf(data), chain, obj.SeedUsed, qvl::ThreadCount(obj.Settings.Threads),
      qvl::linkage::kEnumerationBudget, [&progress](long done) {
        qvl::CheckInterrupt();
        progress.Update(done);
      });
  progress.Finish();

  // The order of these column titles must match the order in which the loop appends its cells: the
  // populations, then statistic, degrees of freedom, combined p and q.
  std::string header = "Locus 1\tLocus 2";
  for (int p = 1; p <= pops; ++p) header += "\t" + data.GetPopName(p);
  std::string pTable = header + "\tChi2\tdf\tAll\tq\n";
  std::string seTable = header + "\tAll\n";
  std::string details;
  // The buffer has to hold the whole paragraph with its numbers filled in. snprintf cuts longer
  // text at the end of the buffer, so enlarge it when the paragraph grows.
  char line[1024];
  std::snprintf(line, sizeof line,
                "Linkage disequilibrium: the genotypic test of every pair of loci in every population\n"
                "Individuals: those typed at both loci, diploid (haploid-marked individuals and genotypes with a "
                "missing allele are left out)\n"
                "Method: exact where at most %ld tables have the margins of the observed one, else the Markov chain "
                "of Raymond and Rousset (1995) with %d batches of %d steps after %d steps of dememorization (seed "
                "%ld)\n"
                "Combined: Fisher's method over the populations; q: Benjamini-Hochberg over all pairs (per "
                "population over that population's pairs in results.tsv)\n\n",
                qvl::linkage::kEnumerationBudget, chain.batches, chain.iterations, chain.dememorization, obj.SeedUsed);
  details += line;
  details += "Locus 1\tLocus 2\tPopulation\tIndividuals\tGenotypes 1\tGenotypes 2\tMethod\tp\tSE\n";
  qvl::report::Results* report = obj.Report.get();
  for (std::size_t k = 0; k < ld.pairs.size(); ++k) {
    const int a = ld.pairs[k].first;
    const int b = ld.pairs[k].second;
    // The pairs hold locus indices from 0, while the name getters count from 1; the same shift
    // applies to the populations.
    const std::string names = data.GetLociName(a + 1) + "\t" + data.GetLociName(b + 1);
    pTable += names;
    seTable += names;
    for (int p = 0; p < pops; ++p) {
      const qvl::linkage::TestResult& t = ld.Table(k, p);
      AppendValue(pTable, t.p);
      AppendValue(seTable, t.se);
      details += names + "\t" + data.GetPopName(p + 1) + "\t";
      qvl::AppendInt(details, t.n);
      details += '\t';
      qvl::AppendInt(details, t.rows);
      details += '\t';
      qvl::AppendInt(details, t.cols);
      details += "\t" + MethodText(t);
      AppendValue(details, t.p);
      AppendValue(details, t.se);
      details += '\n';
      // Without a report object the text files are still written in full and just the tidy rows
      // are left out.
      if (report != nullptr) {
        qvl::report::Row& row = report->Add(kLinkageAnalysis, kGenotypicTest, p, kNone, a, kNA, t.p, t.n);
        row.locus2 = b;
        row.pSe = t.se;
        // tableQ is a flat array with the populations of one pair side by side: with 3
        // populations, pair 2 and population 1 are at 2 * 3 + 1 = 7.
        row.q = ld.tableQ[k * static_cast<std::size_t>(pops) + static_cast<std::size_t>(p)];
      }
    }
    const qvl::FisherResult& f = ld.combined[k];
    // With no test to combine, the statistic is shown as n.d. instead of a number that would look
    // like a result.
    AppendValue(pTable, f.tests > 0 ? f.statistic : kNA);
    pTable += '\t';
    // Fisher's method has two degrees of freedom for each p-value combined, so 4 tests give 8, and
    // none gives 0.
    qvl::AppendInt(pTable, 2L * f.tests);
    AppendValue(pTable, f.p);
    AppendValue(pTable, ld.combinedQ[k]);
    pTable += '\n';
    // The combined p gets a standard error of 0 if it is finite and flagged as exact, otherwise
    // n.d.; no error is carried over from the chains. The tidy row below follows the same rule.
    AppendValue(seTable, std::isfinite(f.p) && ld.combinedExact[k] ? 0.0 : kNA);
    seTable += '\n';
    if (report != nullptr) {
      qvl::report::Row& row = report->Add(kLinkageAnalysis, kGenotypicTest, kAll, kNone, a, kNA, f.p, ld.combinedN[k]);
      row.locus2 = b;
      row.pSe = std::isfinite(f.p) && ld.combinedExact[k] ? 0.0 : kNA;
      row.q = ld.combinedQ[k];
    }
  }
  WriteWhole(obj, folder, kLinkagePFile, pTable);
  WriteWhole(obj, folder, kLinkageSeFile, seTable);
  // The added line break leaves a blank line before the private-allele part.
  return details + "\n";
}

// Needs PopCounts filled. For each locus it copies the allele tables of the populations, has
// PrivateAllelesAt evaluate them together, and adds the result to three texts and to the sums
// behind the last row.
std::string WritePrivateAlleles(AnalyseDataObj& obj, const qvl::Folder& folder) {
  const Datensatz& data = *obj.DataSet;
  const int pops = std::max(0, data.GetPopAnzahl());
  const int loci = std::max(0, data.GetLociAnzahl());
  std::string header = "Locus";
  for (int p = 1; p <= pops; ++p) header += "\t" + data.GetPopName(p);
  std::string counts = header + "\tAll\n";
  // substr(5) drops the word "Locus" and keeps the tab and the population names, so that the g
  // column fits in between.
  std::string richness = "Locus\tg" + header.substr(5) + "\n";
  std::string list = "Population\tLocus\tAllele\tCopies\n";
  std::string details =
      "Private alleles: the alleles of a population that no other population carries, counted over its allele "
      "copies (Allelecount.xls)\n"
      "Private allelic richness: rarefied to g copies, the smallest sample of a population at the locus "
      "(Kalinowski 2004); populations without copies at a locus are left out of it\n\n"
      "Locus\tPopulation\tNot defined\n";
  std::vector<long> totals(static_cast<std::size_t>(pops), 0), totalCopies(static_cast<std::size_t>(pops), 0);
  std::vector<double> richnessSum(static_cast<std::size_t>(pops), 0);
  std::vector<int> richnessLoci(static_cast<std::size_t>(pops), 0);
  qvl::report::Results* report = obj.Report.get();
  for (int l = 0; l < loci; ++l) {
    std::vector<std::vector<AlleleEntry>> tables;
    for (int p = 1; p <= pops; ++p) {
      // Populations start at index 1 in PopCounts and loci at 0. The tables are pushed in order,
      // so population p lands at p - 1, the index j used for the results.
      const AllelCount& c = obj.PopCounts[static_cast<std::size_t>(p)][static_cast<std::size_t>(l)];
      // Just the first numAlleles entries are taken; a negative number gives an empty table.
      tables.emplace_back(c.alleles.begin(), c.alleles.begin() + std::max(0, c.numAlleles));
    }
    const qvl::linkage::PrivateLocus at = qvl::linkage::PrivateAllelesAt(tables, obj.Factorials());
    const std::string locus = data.GetLociName(l + 1);
    counts += locus;
    richness += locus + "\t";
    qvl::AppendInt(richness, at.g);
    long all = 0;
    for (int p = 0; p < pops; ++p) {
      const std::size_t j = static_cast<std::size_t>(p);
      // A count of -1 marks a population without copies here. It becomes NA in the tidy row and is
      // kept out of the sums, whereas a true 0 is reported as 0.
      const double count = at.count[j] < 0 ? kNA : at.count[j];
      AppendValue(richness, at.richness[j]);
      counts += '\t';
      if (at.count[j] < 0) {
        counts += "n.d.";
        details += locus + "\t" + data.GetPopName(p + 1) + "\tn.d.: no allele copies at this locus\n";
      } else {
        qvl::AppendInt(counts, at.count[j]);
        // A private allele has exactly one carrier, so adding over the populations counts no
        // allele twice.
        all += at.count[j];
        totals[j] += at.count[j];
      }
      totalCopies[j] += at.copies[j];
      // One NaN would spoil the whole sum, so the mean covers the defined loci alone: 1.2, n.d.
      // and 0.8 give 2.0 / 2 = 1.0.
      if (std::isfinite(at.richness[j])) {
        richnessSum[j] += at.richness[j];
        ++richnessLoci[j];
      }
      for (const AlleleEntry& e : at.list[j]) {
        list += data.GetPopName(p + 1) + "\t" + locus + "\t";
        qvl::AppendInt(list, e.size);
        list += '\t';
        qvl::AppendInt(list, e.count);
        list += '\n';
      }
      if (report != nullptr) {
        report->Add(kPrivateAnalysis, kPrivateCount, p, kNone, l, count, kNA, at.copies[j]);
        report->Add(kPrivateAnalysis, kPrivateRichness, p, kNone, l, at.richness[j], kNA, at.g >= 2 ? at.g : -1);
      }
    }
    if (at.g < 2)
      details += locus + "\tall\tprivate allelic richness n.d.: the smallest sample has fewer than 2 copies\n";
    counts += '\t';
    qvl::AppendInt(counts, all);
    counts += '\n';
    richness += '\n';
  }
  counts += "Total";
  // The tab here and the one AppendValue puts first leave the g cell empty, since g differs
  // between loci.
  richness += "Mean\t";
  long all = 0;
  for (int p = 0; p < pops; ++p) {
    const std::size_t j = static_cast<std::size_t>(p);
    counts += '\t';
    qvl::AppendInt(counts, totals[j]);
    all += totals[j];
    const double mean = richnessLoci[j] > 0 ? richnessSum[j] / richnessLoci[j] : kNA;
    AppendValue(richness, mean);
    if (report != nullptr) {
      report->Add(kPrivateAnalysis, kPrivateCount, p, kNone, kAll, static_cast<double>(totals[j]), kNA, totalCopies[j]);
      // No single g belongs to a mean over loci, so -1 is passed, as for a locus with g below 2.
      report->Add(kPrivateAnalysis, kPrivateRichness, p, kNone, kAll, mean, kNA, -1);
    }
  }
  counts += '\t';
  qvl::AppendInt(counts, all);
  counts += '\n';
  richness += '\n';
  WriteWhole(obj, folder, kPrivateCountFile, counts);
  WriteWhole(obj, folder, kPrivateRichnessFile, richness);
  WriteWhole(obj, folder, kPrivateListFile, list);
  return details;
}
