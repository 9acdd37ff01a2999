// The settings record that steers a run: five 32-bit switch words with
// named bits, the counts of the resampling analyses, and the defaults of the
// two front ends. A front end owns one record and hands it to the analysis
// object whole before every run.
#pragma once

#include <cstdint>
#include <string>

// Switches: which analyses and outputs run.
constexpr std::uint32_t SW_ALLELE_COUNTS = 0x1;
constexpr std::uint32_t SW_ALLELE_FREQS = 0x2;
constexpr std::uint32_t SW_POP_DIST = 0x400;
constexpr std::uint32_t SW_IND_DIST = 0x800;
constexpr std::uint32_t SW_FSTAT = 0x4000;
constexpr std::uint32_t SW_DIST_LN = 0x8000;
constexpr std::uint32_t SW_FMT_MSVAR = 0x20000;
constexpr std::uint32_t SW_FMT_ARLEQUIN = 0x40000;
constexpr std::uint32_t SW_FMT_MIGRATE = 0x80000;
constexpr std::uint32_t SW_REDUCE_STEPSIZE = 0x100000;
constexpr std::uint32_t SW_HETRANGE = 0x200000;
constexpr std::uint32_t SW_FMT_IM = 0x400000;

// PopDistFlags: distance measures and options (population and individual distances).
constexpr std::uint32_t DF_CALC = 0x1;
constexpr std::uint32_t DF_DPS = 0x2;
constexpr std::uint32_t DF_DFS = 0x4;
constexpr std::uint32_t DF_DAD = 0x8;
constexpr std::uint32_t DF_DKF = 0x10;
constexpr std::uint32_t DF_DMU = 0x20;
constexpr std::uint32_t DF_D1 = 0x40;
constexpr std::uint32_t DF_DC_DA = 0x80;
constexpr std::uint32_t DF_DS = 0x100;
constexpr std::uint32_t DF_RST = 0x200;
constexpr std::uint32_t DF_PER_LOCUS = 0x400;
constexpr std::uint32_t DF_NEXUS = 0x800;
// Every distance measure.
constexpr std::uint32_t DF_ALL_MEASURES =
    DF_DPS | DF_DFS | DF_DAD | DF_DKF | DF_DMU | DF_D1 | DF_DC_DA | DF_DS | DF_RST;

// FstFlags: F-statistics options.
constexpr std::uint32_t FF_H_OBS = 0x1;
constexpr std::uint32_t FF_H_EXP = 0x2;
constexpr std::uint32_t FF_H_AUTO = 0x4;
constexpr std::uint32_t FF_RESAMPLE_GENOTYPES = 0x8;
constexpr std::uint32_t FF_LOCI_LINKED = 0x10;
constexpr std::uint32_t FF_PERMUTATION = 0x20;
constexpr std::uint32_t FF_PER_LOCUS_PAIR = 0x40;
constexpr std::uint32_t FF_RANDOM_DISCARD = 0x80;
constexpr std::uint32_t FF_JACKKNIFE = 0x100;
constexpr std::uint32_t FF_CI_TEST = 0x200;
constexpr std::uint32_t FF_CI_PERMUTED = 0x400;
constexpr std::uint32_t FF_GLOBAL = 0x800;
constexpr std::uint32_t FF_NO_PAIRWISE = 0x1000;
// Heterogeneity among loci: the file "LocusFHeterogeneity.xls" only
// (FF_HETEROGENEITY_FILE), or the file with its tables (FF_HETEROGENEITY).
constexpr std::uint32_t FF_HETEROGENEITY_FILE = 0x2000;
constexpr std::uint32_t FF_HETEROGENEITY = 0x4000;
constexpr std::uint32_t FF_BETA = 0x8000;
// Either heterogeneity bit: the per-locus values are kept for the analysis.
constexpr std::uint32_t FF_HETEROGENEITY_ANY = FF_HETEROGENEITY | FF_HETEROGENEITY_FILE;
// The kind of heterozygosity the estimator uses.
constexpr std::uint32_t FF_H_KIND = FF_H_OBS | FF_H_EXP | FF_H_AUTO;

// HetRangeFlags: heterozygosity-range options.
constexpr std::uint32_t HF_REPLICA_FILES = 0x1;
constexpr std::uint32_t HF_RESAMPLE = 0x2;
constexpr std::uint32_t HF_ZERO_CORRECT = 0x800;
constexpr std::uint32_t HF_LOCI_LINKED = 0x1000;
constexpr std::uint32_t HF_SAMPLE_INDIVIDUALS = 0x2000;
constexpr std::uint32_t HF_RANDOM_DISCARD = 0x4000;

// Defaults of the switch words (the menu's; the command line starts with
// fewer analyses switched on, see CommandLineDefaultSettings).
constexpr std::uint32_t SW_DEFAULT = SW_ALLELE_COUNTS | SW_ALLELE_FREQS | SW_FMT_ARLEQUIN | SW_FMT_MIGRATE;
constexpr std::uint32_t DF_DEFAULT = DF_CALC | DF_DPS | DF_DMU | DF_DC_DA;
constexpr std::uint32_t FF_DEFAULT = FF_H_OBS | FF_RESAMPLE_GENOTYPES | FF_LOCI_LINKED | FF_PERMUTATION | FF_CI_TEST |
                                     FF_GLOBAL | FF_NO_PAIRWISE | FF_BETA;
constexpr std::uint32_t HF_DEFAULT = HF_REPLICA_FILES | HF_RESAMPLE | HF_ZERO_CORRECT;

// Everything a run is steered by.
struct RunSettings {
  std::uint32_t Switches = SW_DEFAULT;
  std::uint32_t PopDistFlags = DF_DEFAULT;
  std::uint32_t IndDistFlags = DF_DEFAULT;
  std::uint32_t FstFlags = FF_DEFAULT;
  std::uint32_t HetRangeFlags = HF_DEFAULT;
  int Bootstraps = 1;              // bootstrap replicates of the distances
  int BootstrapLoci = -1;          // loci drawn per bootstrap replicate; -1 all
  int Permutations = 10000;        // permutations of the F-statistics tests
  int HetRangeReplicas = 1000;     // replicas of the heterozygosity range
  int ReplicaLoci = -1;            // loci per replica of the heterogeneity analysis; -1 all
  int ReplicaCount = 1000;         // replicas of the heterogeneity analysis
  int RichnessSampleSize = -1;     // allelic richness sample in copies; -1 smallest sample per locus
  double ConfidenceAlpha = 0.05;   // confidence bounds after random discarding: 1 - alpha
  double JackknifeFraction = 0.1;  // share of a population's individuals one jackknife draw leaves out
  bool Report = true;              // report.html, its figures and results.tsv
  int Threads = 0;                 // threads of the resampling engines; 0 = every available core
  bool Quiet = false;              // no progress marks, replicate lines or progress line on standard output
  bool GenepopSizes = false;       // Formats&Data/Genepop_sizes.gen: the Genepop file with allele sizes
  // Linkage disequilibrium (-ld): the genotypic test of every pair of loci
  // in every population, and the words of its Markov chain.
  bool LinkageTest = false;
  int LdBatches = 100;
  int LdIterations = 5000;
  int LdDememorization = 10000;
  // Private alleles and private allelic richness (-rare private).
  bool PrivateAlleles = false;
  bool Amova = false;              // the analysis of molecular variance (-amova)
  std::string AmovaRegions;        // its regions file; empty: no regions level
  bool AmovaSizeDistance = false;  // distances between alleles from their sizes instead of identity
  int AmovaPermutations = 1000;    // permutations of each of its tests
  bool Pca = false;                // principal components of the individuals (-pca)
  bool HardyWeinberg = false;      // the Hardy-Weinberg tests, Fis and null alleles (-hwe)
  int HweBatches = 20;             // their Markov chain: batches,
  int HweIterations = 5000;        // steps per batch
  int HweDememorization = 10000;   // and steps before the first batch
  // Differentiation (Jost's D, Gst after Nei and Chesser, G''st): of every
  // population pair, over all populations, and the bootstrap replicates
  // over loci of their intervals (0: none).
  bool DiffPairwise = false;
  bool DiffGlobal = false;
  int DiffReplicates = 0;
  // Isolation by distance: the coordinates file (empty: no analysis; an
  // absolute path once the command line has read it), latitude and
  // longitude instead of x and y, the log of the distance, the Mantel
  // permutations and the bootstrap replicates over loci of the slope.
  std::string IbdCoordinates;
  bool IbdLatLon = false;
  bool IbdLog = true;
  int IbdPermutations = 10000;
  int IbdReplicates = 1000;
  int FstCiReplicates = 0;  // bootstrap replicates over loci of the Fst intervals; 0 = none
};

// Defaults of the menu (and of a fresh AnalyseDataObj).
inline RunSettings MenuDefaultSettings() { return RunSettings{}; }
// Defaults of the command line: no conversions, the distance words with
// only DF_CALC (the individual distances' word is a copy of the population
// distances' word there).
inline RunSettings CommandLineDefaultSettings() {
  RunSettings settings;
  settings.Switches = SW_ALLELE_COUNTS | SW_ALLELE_FREQS;
  settings.PopDistFlags = DF_CALC;
  settings.IndDistFlags = DF_CALC;
  return settings;
}

// Individuals one jackknife draw leaves out of a population of n: the
// integer part of n * fraction, at least one.
int JackknifeCut(int n, double fraction);

// Program version written in messages, headers and the run log.
constexpr const char* kQvlVersion = "4.05";
