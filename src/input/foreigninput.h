// Genepop and Structure files as input.
//
// A data file in either format is read whole, checked, and converted into a
// text in the program's own two-column layout (two header lines, repeat
// units unknown, group 1, ploidy mark "d" or "h"), which the ordinary check
// and reader then take in from memory. So every analysis sees the same data
// model whatever the file's format, and the program's own format keeps its
// reading rules: a file in that format is never converted.
//
// A rejected file gets one message `Error in data file "NAME": line N:
// reason` (the line part only where a line is to blame), like the
// program's own format, and the load ends.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "output/resultfiles.h"

namespace qvl {

enum class InputFormat { Detect, Qvl, Genepop, Structure };

// The layout words of a Structure file; a value of kDecide leaves it to be
// decided from the file.
struct StructureLayout {
  static constexpr int kDecide = -1;
  int rows = kDecide;     // rows per individual: 1 or 2
  int label = kDecide;    // 1-based column of the individual label, 0 none
  int pop = kDecide;      // 1-based column of the population, 0 none
  int loci = kDecide;     // number of loci: the last columns of each row
  int markers = kDecide;  // 1: the first line holds the marker names, 0: it does not
  int popLabel = 0;       // > 0: the population is the label without its last popLabel characters
  std::string missing = "-9";
};

struct InputChoice {
  InputFormat format = InputFormat::Detect;
  StructureLayout layout;
};

// Reads the words of -informat: "qvl", "genepop" or "structure", the latter
// optionally followed by rows=, label=, pop=, loci=, markers=, missing= and
// poplabel= words. False, with `error` saying why, for anything else.
bool ParseInputWords(const std::string& words, InputChoice& choice, std::string& error);

// The format of a file's content: the program's own format when it begins
// like one (a "1" or "2" followed by a tab or line end, and a second line
// that is missing or begins with a tab), else Genepop when a line is a
// "Pop" line or an individual line "name, genotypes", else Structure when
// every row (after a possible marker-name row) has two or more fields and
// ends in a number, else the program's own format (whose check then says
// what is wrong).
InputFormat DetectInputFormat(const std::string& text);

// A data set read from a Genepop or Structure file, in the terms of the
// data model: populations in order, each individual with two alleles per
// locus (-1 missing) and its ploidy.
struct GenotypeTable {
  struct Individual {
    int population = 0;  // 0-based index into populations
    bool haploid = false;
    std::vector<int> alleles;  // 2 per locus
    std::string name;          // the file's name of the individual; empty when it has none
    long line = 0;             // the line of the file it was read from (its first row)
  };
  std::vector<std::string> loci;
  std::vector<std::string> populations;
  std::vector<Individual> individuals;
};

// Where a file was rejected: its 1-based line (0 when no one line is to
// blame) and what was expected there.
struct InputError {
  long line = 0;
  std::string reason;
};

// Summary of how a file was read, for the console line that says so.
struct ReadNote {
  std::string text;
};

// Genepop: a title line; locus names one per line or several on a line
// separated by commas (or blanks); one or more "Pop" lines (any case), each
// followed by individual lines "name, genotype genotype ...". Genotypes of
// 4 or 6 digits are diploid (2 or 3 digits per allele), of 2 or 3 digits
// haploid; a code of zeros is missing. A population is named after its
// last individual, or "PopN" (N its number) where that name is empty,
// longer than a population name may be, or the previous population's name.
// A title line that holds kGenepopPopulationNames followed by one tab and
// a name per population (as Genepop_sizes.gen has) names the populations
// instead, when the count is right and every name is one the rule above
// would keep.
bool ReadGenepop(const std::string& text, GenotypeTable& table, InputError& error, ReadNote& note);
// The text after which a Genepop title line lists the population names,
// each after a tab.
constexpr char kGenepopPopulationNames[] = "\tPopulation names:";
// Structure: whitespace-separated rows, one or two per individual, an
// optional label and population column, an optional marker-name row, the
// loci in the last columns; what the file does not decide comes from
// `layout`, and a file whose layout stays open is rejected with the words
// to give.
bool ReadStructure(const std::string& text, const StructureLayout& layout, GenotypeTable& table, InputError& error,
                   ReadNote& note);

// The table as a data file in the program's own two-column layout; with
// `lines`, the line of the file that each line of the text stands for (the
// header lines stand for line 1).
std::string OwnLayoutText(const GenotypeTable& table, std::vector<long>* lines = nullptr);
// The individuals' names of the table per population, in the order
// OwnLayoutText writes the individuals (empty names where it has none).
std::vector<std::vector<std::string>> IndividualNames(const GenotypeTable& table);

// The data file of a load as the check and the reader take it in: the file
// itself when it is in the program's own format, else its converted text,
// read from memory. Owns the converted text and its stream.
class LoadSource {
 public:
  LoadSource() = default;
  LoadSource(const LoadSource&) = delete;
  LoadSource& operator=(const LoadSource&) = delete;

  // Decides the format of `file` (opened for binary reading; `name` is the
  // data file's name for messages) and, for Genepop and Structure, converts
  // it. False after printing why the file is rejected.
  bool Prepare(std::FILE* file, const std::string& name, const InputChoice& choice);
  // The stream to check and read: the converted text (or, for a file in
  // the program's own format that cannot be read again from its start, its
  // bytes), or `file` itself.
  std::FILE* Stream(std::FILE* file) const { return converted_ ? converted_.get() : file; }
  // The names the converted file gave its individuals, per population in
  // the order of the data set (empty for a file in the program's own format).
  const std::vector<std::vector<std::string>>& Names() const { return names_; }
  // For a converted file, the line of the file that each line of the
  // converted text stands for; empty otherwise.
  const std::vector<long>& SourceLines() const { return sourceLines_; }

 private:
  // Makes `text` the stream to read; false after a message when it cannot.
  bool HoldInMemory(std::string text, const std::string& name);

  std::string text_;  // must outlive converted_, which reads from it
  FileHandle converted_;
  std::vector<std::vector<std::string>> names_;
  std::vector<long> sourceLines_;
};

}  // namespace qvl
