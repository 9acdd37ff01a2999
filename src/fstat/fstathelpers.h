// The steps of the F-statistics runs: free functions on the analysis
// object, used inside src/fstat and by its tests.
#pragma once

#include <cstdio>

#include "core/analysedataobj.h"
#include "fstat/pair_mix.h"
#include "model/cmatrix.h"
#include "output/resultfolder.h"

// Pairwise estimator of one pair (fstat/wc84.cpp); used by the permutation
// tests and the heterogeneity analysis.
int FST_SINGLE_WC84(AnalyseDataObj& obj, int pA, int pB, CMatrix* matrices, CounterTable& counters, int nLoci, int rowA,
                    int rowB, std::FILE* file, CMatrix& perLocus);
// The estimator over every pair of the loaded data set (fstat/wc84.cpp).
int FST_PAIR_WC84(AnalyseDataObj& obj, const qvl::Folder& folder, CMatrix* matrices, CounterTable& counters,
                  CMatrix& perLocus);
// Pairwise F-statistics run (fstat/pairwise.cpp).
int FST_ALLG(AnalyseDataObj& obj, const qvl::Folder& folder);
// Global F-statistics run (fstat/globalfst.cpp).
int FST_ALLGGLOBAL(AnalyseDataObj& obj, const qvl::Folder& folder);
// Bootstrap confidence intervals over loci of the pairwise Fst and the
// global Fst, Fit and Fis, with Settings.FstCiReplicates replicates
// (fstat/fst_cirun.cpp): "FST_WC84-CI.xls", and the 95 % intervals onto the
// tidy rows over loci. Runs for the parts (pairwise, global) the flags select.
int FST_CI_WC84(AnalyseDataObj& obj, const qvl::Folder& folder);
// F-beta (fstat/fbeta.cpp).
int F_BETA_ALLG(AnalyseDataObj& obj, const qvl::Folder& folder);
// Heterogeneity among loci for every pair, from the per-locus Fst matrix
// (loci x pairs); appends to "LocusFHeterogeneity.xls" (fstat/heterogeneity.cpp).
int LocusHeterogeneityPairs(AnalyseDataObj& obj, const qvl::Folder& folder, CMatrix& perLocus);
// Permutation test of every pair (fstat/permutation.cpp): p-values of the
// observed Fst, Fit, Fis into pValues (upper triangle p, lower triangle p
// times the number of pairs). 0, or -1 without working storage.
int FST_P_WC84(AnalyseDataObj& obj, CMatrix* pValues, CMatrix* observed, CounterTable& counts, CMatrix& perLocus);
// Permutation test after random discarding or jackknifing
// (fstat/rdpermutation.cpp): results become means over the draws; bounds
// with FF_CI_TEST. 0, or -1 without working storage.
int FST_RD_WC84(AnalyseDataObj& obj, CMatrix* pValues, CMatrix* results, CounterTable& counts, CMatrix& lowerBound,
                CMatrix& upperBound, CMatrix& perLocus);
// Draws a new slot map of random discarding and jackknifing (fstat/rdpermutation.cpp).
int CreateNewDataSheetMix(AnalyseDataObj& obj, PairSlotMap& slotMap);
// The same draws from `random` instead of the session's generator.
int CreateNewDataSheetMix(const AnalyseDataObj& obj, PairSlotMap& slotMap, qvl::RandomGenerator& random);
// Global estimator over all populations (fstat/globalfst.cpp): Fst, Fit,
// Fis, Gst and Gst' over loci, the same per locus in the 5-row matrix
// (one column per locus). counters: pooled row first, population k at k.
int FST_GLOBAL_WC84(AnalyseDataObj& obj, double& fst, double& fit, double& fis, double& gst, double& gstPrime,
                    CMatrix* perLocus, const CounterTable& counters, int nLoci, int nPops);
// Global permutation test (fstat/globalpermutation.cpp): p-values of the
// observed global Fst, Gst, Gst', over loci and per locus (3-row matrix).
int FST_GLOBAL_P_WC84(AnalyseDataObj& obj, double& fst, double& gst, double& gstPrime, CMatrix& perLocus, double& pFst,
                      double& pGst, double& pGstPrime, CMatrix& pPerLocus);
// Heterogeneity among loci over all populations, from the 5-row per-locus
// matrix; appends to "LocusFHeterogeneity.xls" (fstat/heterogeneity.cpp).
int LocusHeterogeneityGlobal(AnalyseDataObj& obj, const qvl::Folder& folder, CMatrix& perLocus);
// F-beta (fstat/fbeta.cpp): per-locus n, A and S columns; the
// population-specific and the pairwise coefficient into B.
int F_HELPER(AnalyseDataObj& obj, CMatrix& n, CMatrix& a, CMatrix& s);
int F_Betai_SINGLE(AnalyseDataObj& obj, int i, CMatrix& b, CMatrix& n, CMatrix& a, CMatrix& s, bool perLocusMean);
int F_Betaij_SINGLE(AnalyseDataObj& obj, int i, int j, CMatrix& b, CMatrix& n, CMatrix& a, CMatrix& s,
                    bool perLocusMean);
// Every pairwise coefficient (ratio of sums) into B, the values of
// F_Betaij_SINGLE from frequency tables laid out once, rows of pairs on
// `threads` threads.
void F_BETA_PAIRS(AnalyseDataObj& obj, CMatrix& b, const CMatrix& a, const CMatrix& s, int threads);
