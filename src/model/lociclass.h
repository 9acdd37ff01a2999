// The genotype data model: the allele counter of one locus in one sample
// (AllelCount), one locus with its per-population chromosome arrays
// (LociObj), and the data set of all loci (Datensatz).
//
// Numbering: loci and populations count from 1 in these interfaces
// (population 0 = all populations pooled where allowed); chromosome entries,
// individuals and allele rows count from 0. Individual i of a population is
// chromosomes 2i and 2i+1. A missing allele is a negative size. Every
// chromosome carries an information word = group * 2 + haploid flag.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "numeric/cfactorial.h"
#include "numeric/randsci.h"

// One row of an allele table.
struct AlleleEntry {
  std::int32_t size = 0;   // allele size (fragment length in bases)
  std::int32_t count = 0;  // copies of this size
};

// Counts the alleles of one locus in one sample and answers every
// per-sample statistic. Owns its tables; movable, never copied.
//
// `capacity` is the size of the allele table as the counter reports it: 40
// rows after construction, 40 more whenever the rows in use reach it, so one
// free row always remains. Only the rows in use are held in memory
// (alleles.size() == numAlleles): an individual's counter holds at most two
// sizes, and tables of hundreds of thousands of such counters must not pay
// for 38 empty rows each.
class AllelCount {
 public:
  AllelCount();
  AllelCount(AllelCount&&) noexcept = default;
  AllelCount& operator=(AllelCount&&) noexcept = default;
  AllelCount(const AllelCount&) = delete;
  AllelCount& operator=(const AllelCount&) = delete;

  // ---- counting (model/allelcount.cpp) ----
  // Frees the allele table and records a capacity of c rows (the table
  // grows as sizes arrive); resets every field.
  void init(int c);
  // Empties the table (capacity and memory kept), frees rdCounts, resets every field.
  void Clr();
  // Counts one chromosome; chromosomes arrive in individual pairs.
  void AddAllel(int size, int haploidFlag);
  // Random discarding: takes one of an individual's two chromosomes.
  void AddHaploidSet(int first, int second, qvl::RandomGenerator& random);
  // Sorts the rows in use ascending by size.
  void SortAllele();
  // count/numCopies of row i; -1 empty counter, -3 for i < 0, -2 for i >= numAlleles.
  long double GetFrequenz(int i) const;
  // 1-based row of size; 0 when absent.
  int GetAllelNummer(int size) const;
  // At least one copy came from a haploid-flagged chromosome.
  bool isHaploid() const;
  // Writes "%d\t%d\t" (size, count) of row i, or "\t\t" outside the rows in use.
  void AllelZahl(std::FILE* file, int i) const;
  // Writes "%d\t%f\t" (size, frequency) of row i, or "\t\t".
  void AllelFreq(std::FILE* file, int i) const;
  // Rows of the allele table (see above).
  int capacity() const { return capacity_; }
  // The two halves of AddAllel, for counting loops that know the row of a
  // size without searching: the pairing bookkeeping of one chromosome
  // (missing sizes included), then one copy of weight w (1 haploid, 2
  // ordinary) added to row `row`, or appended as a new size when row is
  // numAlleles.
  void PairChromosome(int size);
  void AddCopy(int row, int size, int w);

  // ---- statistics (stats/counterstats.cpp) ----
  // -1 when not computable: empty counter or too small a weight.
  long double CalcHet() const;
  long double CalcHetuk() const;
  long double CalcHetobs() const;
  long double CalcHsk(bool corrected) const;
  long double CalcMean() const;
  long double CalcVar(long double mean) const;
  long double CalcShannon() const;

  // ---- random discarding and allelic richness (stats/randomdiscard.cpp) ----
  // Zeroes the four sums and builds rdCounts (one row per allele row, count 0).
  void StartRD(int replicates);
  // Adds the current replicate's statistics to the sums; 0 (sums set to -1)
  // when the counter has fewer than three copies or the replicate fewer than
  // two draws, else 1.
  int CalcRDF();
  // Ends a replicate: 1 when another one is wanted, 0 when discarding is
  // done; prints the counter's progress mark unless `marks` is false.
  int RDEnd(bool marks = true);
  // Clears the draws of the current replicate.
  void DataTestRD();
  // Allelic richness for a sub-sample of g copies (rarefaction); the variance
  // goes to `variance`. -1 (variance -1) for an empty or too light counter,
  // -2 (variance -1) when g < 2 or g exceeds the copies.
  long double CalcRarefraction(int g, long double& variance, CFactorial& factorials) const;
  // The replicate means are read with qvl::RDHet ... (stats/rdvalues.h).

  // Fields read directly by the analyses.
  std::vector<AlleleEntry> alleles;  // the distinct sizes, one row each (rows in use only)
  std::int32_t numAlleles = 0;       // rows of alleles in use
  std::int32_t numCopies = -1;       // allele copies counted (N); -1 while empty
  std::int32_t weight = -1;          // sum of copy weights (2 ordinary, 1 haploid); -1 while empty
  std::int32_t rdDrawn = 0;          // random discarding: copies drawn in this replicate
  std::int32_t numHetero = 0;        // individuals counted as heterozygous
  std::int32_t numPositions = 0;     // positions of individuals with at least one typed allele
  std::int32_t pendingAllele = -1;   // first allele of the individual in progress
  std::int32_t maxAllele = -1;
  std::int32_t minAllele = -1;
  std::int32_t rdReplicates = 0;
  std::int32_t rdDone = 0;
  std::vector<AlleleEntry> rdCounts;  // empty until random discarding starts
  double rdSumHet = -1.0;
  double rdSumVar = -1.0;
  double rdSumMean = -1.0;
  double rdSumAlleles = -1.0;

 private:
  // Every field but the allele table as after construction (rdCounts freed).
  void ResetCounts();
  std::int32_t capacity_ = 40;  // reported table size; always > numAlleles
};

// Probability that a sub-sample of g copies drawn without replacement from N
// copies misses a set of N - m copies, choose(m, g) / choose(N, g) (0 when
// m < g). Rarefaction takes it from the factorial table up to N = 122 and as
// a product of ratios above; both forms are offered for comparison.
long double RareAbsentByFactorials(int n, int m, int g, CFactorial& factorials);
long double RareAbsentByProducts(int n, int m, int g);
// The form the rarefaction of allelic richness takes for a sample of n copies.
long double RareAbsent(int n, int m, int g, CFactorial& factorials);

// The counters of one sample over all loci (entry l is locus l + 1).
using CounterRow = std::vector<AllelCount>;
// A table of counter rows (row 0 pooled, row p population p; or one row per individual).
using CounterTable = std::vector<CounterRow>;

// Per-population store of one kind of 32-bit value.
struct ChromosomeArray {
  std::vector<std::int32_t> entries;  // size() is the capacity
  std::int32_t used = 0;              // entries filled
  int capacity() const { return static_cast<int>(entries.size()); }
};

// One microsatellite locus with the genotypes of every population.
class LociObj {
 public:
  LociObj() = default;

  // Appends a population with room for `capacity` chromosomes; returns its number.
  int AddPopulation(const char* name, int capacity);
  // Appends one chromosome; 0, -10 bad population, -20 full.
  int AddTier(int p, int size, int info);
  // Appends one individual (two chromosomes, same info word); 0, -10, -20.
  int AddTier(int p, int size1, int size2, int info);
  int GetAnzDatenChromosome(int p) const;
  int GetDataChromosom(int p, int k) const;
  int GetInfoChromosom(int p, int k) const;
  int isHaploid(int p, int k) const;
  int GetGroupNummer(int p, int k) const;
  int TestGroup(int g) const;
  // Copy of population p's name; empty when p is out of range.
  std::string GetPopName(int p) const;
  std::string GetLociName() const { return name; }
  // Second name; empty when none was set (HasName2 tells).
  std::string GetLociName2() const { return name2; }
  bool HasName2() const { return hasName2; }
  void SetLociName(const char* s) { name = s; }
  void SetLociName2(const char* s) {
    name2 = s;
    hasName2 = true;
  }
  int SetLociRepeatMuster(int v);
  int SetLociRepeatRest(int v);
  // Counts population p (all populations when p is 0) into counter.
  int AllelCountP(AllelCount& counter, int p) const;

  // ---- group averages (stats/groupstats.cpp) ----
  // Each averages a statistic over the populations of group g at this locus
  // (counters: the population counter table, row 0 pooled; locus 1-based):
  // the mean of the non-negative per-population values, -1 when no
  // population of the group has one, -1.5 when the locus has no populations.
  // The random-discarding forms read the replicates the counters already
  // hold and never start discarding.
  long double CalcHet(const CounterTable& counters, int locus, int g) const;
  long double CalcVar(const CounterTable& counters, int locus, int g) const;
  long double CalcMean(const CounterTable& counters, int locus, int g) const;
  long double CalcRDHet(const CounterTable& counters, int locus, int g) const;
  long double CalcRDVar(const CounterTable& counters, int locus, int g) const;
  // Smallest minAllele (largest maxAllele) of the group's populations; -1
  // when none has data, -2 when the locus has no populations.
  long double CalcMin(const CounterTable& counters, int locus, int g) const;
  long double CalcMax(const CounterTable& counters, int locus, int g) const;

  std::vector<ChromosomeArray> popData;  // allele sizes, one array per population
  std::vector<ChromosomeArray> popInfo;  // information words, same shape
  std::int32_t numPops = 0;
  std::vector<std::string> popNames;
  std::string name;
  std::string name2;
  bool hasName2 = false;
  std::int32_t repeatMotif = -1;    // repeat unit in bases; -1 not given
  std::int32_t repeatRest = -1;     // non-repeat part of the size; -1 not given
  double inheritanceScalar = -1.0;  // IM format; -1 unset
  double mutationRate = -1.0;       // IM format; -1 unset
};

// The data set: one LociObj per locus, in the column order of the data file.
class Datensatz {
 public:
  Datensatz() = default;
  Datensatz(const Datensatz&) = delete;
  Datensatz& operator=(const Datensatz&) = delete;

  // ---- building (model/datensatz.cpp) ----
  int init(int n);
  int AddPopulation(const char* name, int capacity);
  int AddTier(int locus, int p, int size, int info);
  int AddTier(int locus, int p, int size1, int size2, int info);
  int SetLociName(int i, const char* s);
  int SetLociName2(int i, const char* s);
  int SetLociRepeatMuster(int i, int v);
  int SetLociRepeatRest(int i, int v);

  // ---- queries ----
  int GetPopAnzahl() const;
  std::string GetPopName(int p) const;
  int GetAnzDatenChromosome(int p) const;
  std::string GetLociName(int i) const;
  std::string GetLociName2(int i) const;
  int GetLociRepeatMuster(int i) const;
  int GetLociRepeatRest(int i) const;
  // The IM values of locus i; for a bad locus number the data set's
  // stand-by value, reset to -2 on every such call, so that writing through
  // it changes no locus.
  double& AccessInheritanceScalar(int i);
  double& AccessMutationRate(int i);
  int GetChromosomDaten(int locus, int p, int k, int& out) const;
  int GetChromosomInfo(int locus, int p, int k, int& out) const;
  int TestGroup(int g) const;
  int GetGroupNummer(int p, int k, int locus) const;
  int GetLociAnzahl() const { return numLoci; }
  // The locus object (1-based), for analyses that walk chromosome arrays.
  const LociObj& Locus(int i) const { return loci[static_cast<std::size_t>(i - 1)]; }

  // ---- the individuals' names ----
  // The display name of individual j (0-based, in data-file order) of
  // population p (1-based): its own ID when the input file gave one (the
  // name before the comma of a Genepop file, the label column of a
  // Structure file), else the row label of the individual distance
  // matrices (IndividualLabel). New outputs that name individuals use it;
  // the files laid out by the program's own rules keep their labels.
  std::string IndividualName(int p, int j) const;
  // The own ID of individual j of population p; empty when it has none.
  std::string IndividualId(int p, int j) const;
  // True when some individual has an own ID.
  bool HasIndividualIds() const { return !individualIds_.empty(); }
  // The own IDs of the individuals, per population in data-file order; an
  // empty name (or a missing population or individual) has none.
  void SetIndividualIds(std::vector<std::vector<std::string>> ids);

  // ---- header lines shared by the result tables ----
  // "\t" then "%s\t" per locus name, then "\n".
  void LociNamenK(std::FILE* file) const;
  // The same with the second names.
  void LociNamenK2(std::FILE* file) const;
  // flag != 0: "\t%s\t%s" (name, second name) per locus; else "\t%s\t"; then "\n".
  void LociNamen(std::FILE* file, int flag) const;

  // ---- allele counting (stats/allelecount.cpp) ----
  // Pooled counters of every locus; writes the "Total" block to the open files.
  CounterRow AllelCountLT(std::FILE* file1, std::FILE* file2) const;
  // Counters of population p; writes its block to the open files.
  CounterRow AllelCountPop(std::FILE* file1, std::FILE* file2, int p) const;
  // Counters of individual i (0-based) of population p.
  CounterRow AllelCountInd(int p, int i) const;

  // ---- descriptive statistics (stats/) ----
  // Group averages of locus i (1-based) over the populations of group g
  // (LociObj's group averages); -2 when i exceeds the number of loci.
  long double CalcHet(const CounterTable& counters, int i, int g) const;
  long double CalcVar(const CounterTable& counters, int i, int g) const;
  long double CalcMean(const CounterTable& counters, int i, int g) const;
  long double CalcRDHetG(const CounterTable& counters, int i, int g) const;
  long double CalcRDVarG(const CounterTable& counters, int i, int g) const;
  // Group extremes of locus i; -3 when i exceeds the number of loci.
  long double CalcMin(const CounterTable& counters, int i, int g) const;
  long double CalcMax(const CounterTable& counters, int i, int g) const;
  // True when i is not a locus number (1 ... numLoci).
  bool BadLocus(int i) const;

  // ---- random discarding (stats/randomdiscard.cpp) ----
  // Random-discarding-aware expected heterozygosity of the counter of row p
  // (0 pooled) at the locus (1-based); runs the discarding with `replicates`
  // replicates the first time it is asked for a counter with haploid-flagged
  // copies, and reads the stored sums on every later call. -2 for a locus or
  // row outside the table. Without `marks` the discarding prints no progress
  // marks (the caller shows its own progress).
  long double CalcRDHet(CounterTable& counters, int p, int locus, int replicates, qvl::RandomGenerator& random,
                        bool marks = true) const;
  // The same for the number of alleles.
  long double CalcRDAllele(CounterTable& counters, int p, int locus, int replicates,
                           qvl::RandomGenerator& random) const;
  // Runs the discarding replicates on counter c of row p at the locus when it
  // has haploid-flagged copies and has not been discarded yet.
  void RunRandomDiscarding(AllelCount& c, int p, int locus, int replicates, qvl::RandomGenerator& random,
                           bool marks = true) const;

  // ---- conversions (convert/) ----
  // The other lines of one individual that MakeGenePopLine builds besides
  // the Genepop line of the data as read.
  struct GenePopLines {
    std::string genepopRD;   // Genepop line after random discarding
    std::string twoColumn;   // two-column data line after random discarding
    std::string oneColumn1;  // one-column data lines (first and second chromosome)
    std::string oneColumn2;
    std::string struct1;  // the two rows of the two-rows-per-individual layout
    std::string struct2;
  };
  // Lines of individual j (0-based) of population p (1-based) over all loci;
  // `pooled` are the sorted pooled counters that number the Genepop codes,
  // written with `codeDigits` digits each. Returns the Genepop line of the
  // data as read. An inbred (haploid-marked) individual keeps one allele per
  // locus in the random-discarding lines, drawn from `random` when both
  // are typed.
  std::string MakeGenePopLine(int p, int j, const CounterRow& pooled, GenePopLines& lines, qvl::RandomGenerator& random,
                              int codeDigits = 2) const;
  // Migrate and Arlequin allele texts of individual j (0-based) of population
  // k (0-based). reduce = 1 divides by the repeat unit where it is positive,
  // else by the locus step; steps holds one positive step per locus. The
  // three texts are cleared first. Returns 0.
  int MakeMigrateLine(int k, int j, int reduce, std::string& migrate, std::string& arlequin1, std::string& arlequin2,
                      const std::vector<int>& steps) const;

  std::vector<LociObj> loci;
  std::int32_t numLoci = 0;

 private:
  double standBy_ = -2.0;                                // target of the IM accessors for a bad locus number
  std::vector<std::vector<std::string>> individualIds_;  // per population; empty: none
};

// The row label of an individual in the individual distance matrices:
// "%5.5s%3.3d" with the population name and the individual's 1-based
// number within its population.
std::string IndividualLabel(const std::string& popName, int number);
