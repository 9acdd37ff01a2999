// Writers of the distance result files: square matrices with a count line
// and row labels (PHYLIP distance-matrix layout), the NEXUS distances block
// with its PAUP command block, and the per-locus pair tables.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class Datensatz;

namespace qvl {

class WorkerPool;

namespace dist {

// Appends " %8.5f" of v to out, exactly as the C library formats it (a
// fast path for ordinary values, the library itself near rounding ties).
void AppendMatrixValue(std::string& out, double v);
// Appends "\t%f" of v (a per-locus value) with the shared "%f" cell text.
void AppendLocusValue(std::string& out, double v);

// Row label of a population: "%10.10s".
std::string PopLabel(const std::string& name);
// Row label of an individual: "%5.5s%3.3d" with the population name and the
// 1-based number of the individual within its population.
std::string IndLabel(const std::string& popName, int number);

// Labels of every population, or of every individual in population order.
std::vector<std::string> PopLabels(const Datensatz& data);
std::vector<std::string> IndLabels(const Datensatz& data);

// Writes the six head lines of a NEXUS distances block for ntax taxa; 1, or
// 0 (nothing written) for a null file.
int StartNexus(std::FILE* file, int ntax);
// Ends a NEXUS matrix row: after the last row the closing ";", "end;" and
// the PAUP block; every row then gets its line end.
void EndNexus(std::FILE* file, int row, int rows);
// The text EndNexus writes.
std::string NexusRowEnd(int row, int rows);

// Writes one matrix block: the count line (plain form), one labelled row per
// sample with the entries entry(r, c), and the separating empty line (plain
// form) or the NEXUS row ends. With a worker pool the rows are formatted on
// its threads (entry is then called from several threads at once) and
// written in order.
void WriteMatrixBlock(std::FILE* file, const std::vector<std::string>& labels, bool nexus,
                      const std::function<double(int, int)>& entry, qvl::WorkerPool* team = nullptr);

// The two header rows of a per-locus pair table: one cell per population
// pair (l, m), l < m, with the name of l (first row) and of m (second row).
void WritePairHeader(std::FILE* file, const Datensatz& data, int columnFormat);

}  // namespace dist
}  // namespace qvl
