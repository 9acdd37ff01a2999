// The settings record that steers a run: five 32-bit switch words with
// named bits, and the defaults of the two front ends.
#pragma once

#include <cstdint>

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
constexpr std::uint32_t FF_HETEROGENEITY = 0x4000;
constexpr std::uint32_t FF_BETA = 0x8000;

// HetRangeFlags: heterozygosity-range options.
constexpr std::uint32_t HF_REPLICA_FILES = 0x1;
constexpr std::uint32_t HF_RESAMPLE = 0x2;
constexpr std::uint32_t HF_ZERO_CORRECT = 0x800;
constexpr std::uint32_t HF_LOCI_LINKED = 0x1000;
constexpr std::uint32_t HF_SAMPLE_INDIVIDUALS = 0x2000;
constexpr std::uint32_t HF_RANDOM_DISCARD = 0x4000;

// The five switch words, in this order.
struct AnalyseSettings {
  std::uint32_t Switches = 0xC31FF;
  std::uint32_t PopDistFlags = 0xA3;
  std::uint32_t IndDistFlags = 0xA3;
  std::uint32_t FstFlags = 0x9A39;
  std::uint32_t HetRangeFlags = 0x803;
};

// Defaults of the menu (and of a fresh AnalyseDataObj).
inline AnalyseSettings MenuDefaultSettings() { return AnalyseSettings{}; }
// Defaults of the command line (word 2 is a copy of word 1 there).
inline AnalyseSettings CommandLineDefaultSettings() {
  return AnalyseSettings{0x31FF, 0x1, 0x1, 0x9A39, 0x803};
}

// Program version written in messages, headers and the run log.
constexpr const char* kQvlVersion = "4.05";
