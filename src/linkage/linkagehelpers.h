// The steps of the linkage disequilibrium and private-allele analysis: free
// functions on the analysis object, used inside src/linkage and by its tests.
#pragma once

#include <string>

#include "core/analysedataobj.h"
#include "output/analysisfolders.h"
#include "output/resultfolder.h"

// The files this analysis writes into the Hardy-Weinberg sub-folder
// (output/analysisfolders.h).
constexpr char kLinkagePFile[] = "LD_genotypic_p.xls";
constexpr char kLinkageSeFile[] = "LD_genotypic_se.xls";
constexpr char kPrivateCountFile[] = "PrivateAlleles.xls";
constexpr char kPrivateRichnessFile[] = "PrivateRichness.xls";
constexpr char kPrivateListFile[] = "PrivateAlleleList.xls";
constexpr char kLinkageDetailsFile[] = "LD_private_details.txt";

// True when the tables of every pair of loci fit the memory limit;
// otherwise the limit's message is printed.
bool LinkageFitsMemory(const AnalyseDataObj& obj);
// The genotypic test of every pair of loci: the p-value and standard-error
// tables written, the tidy rows added; returns the details file's part.
std::string WriteLinkage(AnalyseDataObj& obj, const qvl::Folder& folder);
// Private alleles: the count, richness and list tables written, the tidy
// rows added; returns the details file's part.
std::string WritePrivateAlleles(AnalyseDataObj& obj, const qvl::Folder& folder);
