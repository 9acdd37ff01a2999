// The load sequence shared by the command line and the menu, and the number
// readers of both front ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/analysedataobj.h"
#include "input/foreigninput.h"
#include "output/resultfiles.h"

// Opens an input file (the data file or the IM locus information file) for
// binary reading. Only a regular file is opened: a folder, a device such as
// /dev/urandom or a pipe gives an empty handle, as does a file that cannot
// be opened; `reason` then says why. Opening never waits for a writer.
FileHandle OpenInputFile(const std::string& name, std::string& reason);

// Loads the data file `name`, used as given, at any length: a new analysis
// object with the name, the data file opened (OpenInputFile), checked and
// read (which makes and enters the numbered result folder). When imName is
// not empty the IM locus information file is opened beside it, into
// *imFile (an empty handle when it cannot be opened, with the reason in
// *imReason when that is given; the caller reports it).
// Returns the loaded object, or null after printing why: the data file
// cannot be opened ("Wrong Filename or Path!" and the reason), the check
// rejected it, no result folder could be made, or the data could not be
// read. Nothing of a rejected data set is analysed. `input` says the
// file's format (detected from its content unless forced); Genepop and
// Structure files are converted in memory before the check.
// `resultParent`, when not empty, is the folder of the numbered result
// folders instead of the data file's.
// What a front end adds to a load: a quiet run (no progress marks while
// reading), the warnings about its settings, written to "Warnings.txt"
// with the data file's, and `beforeRead`, which (when given) sees the
// checked data set (its populations and loci, no genotypes yet) before the
// result folder is made; false from it ends the load (it prints why).
struct LoadExtras {
  bool quiet = false;
  std::vector<std::string> settingWarnings;
  std::function<bool(const Datensatz&)> beforeRead;
};

std::unique_ptr<AnalyseDataObj> LoadDataSet(const std::string& name, const std::string& imName, FileHandle* imFile,
                                            std::string* imReason = nullptr,
                                            const qvl::InputChoice& input = qvl::InputChoice(),
                                            const std::string& resultParent = std::string(),
                                            const LoadExtras& extras = LoadExtras());

// Creates and enters the result folder, opens the run log and reads the
// checked data file. 0 when both worked; 1 no result folder (nothing read,
// also for an invalid QVL_MEMORY_LIMIT_MB); -1 the data could not be read
// (the new result folder is removed again, also after an interrupt).
int ReadDataFile(AnalyseDataObj& data, std::FILE* file);
// New result folder and run log for a second run on loaded data; 1 when
// no data are loaded or no new folder could be made (do not run then).
int LinkResultNew(AnalyseDataObj& data);

// Reads a decimal integer at the front of `text` the way strtol does
// (leading white space, a sign, digits up to the first non-digit), clamped
// to the int range. False, with `value` untouched, when no digit follows.
// `end`, when given, receives the position after the number.
bool ParseLeadingInt(const char* text, int& value, const char** end = nullptr);
// Reads a decimal real number at the front of `text` (leading white space,
// sign, digits, a decimal point, an exponent); no hexadecimal forms, no
// "inf" or "nan". False, with `value` untouched, when there is no number.
// `end`, when given, receives the position after the number.
bool ParseLeadingReal(const char* text, double& value, const char** end = nullptr);
// x + x truncated toward zero, clamped to the int range: a number of
// individuals as a number of allele copies.
int DoubleToCopies(double x);
