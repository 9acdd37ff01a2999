#include "core/analysedataobj.h"
int AnalyseDataObj::CalcPca() { return 0; }
