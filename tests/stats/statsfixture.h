// The descriptive-statistics tests build their data sets and runs with the
// shared test data sets.
#pragma once

#include "datasets.h"

namespace statstest {

using qvltest::BuildData;
using qvltest::Ind;
using qvltest::Info;
using qvltest::Pop;
using StatsRun = qvltest::AnalysisRun;

}  // namespace statstest
