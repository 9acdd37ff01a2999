// The descriptive-statistics tests build their data sets and runs with the
// shared test data sets.
#pragma once

#include <memory>

#include "datasets.h"

namespace statstest {

using qvltest::BuildData;
using qvltest::Ind;
using qvltest::Info;
using qvltest::Pop;
using StatsRun = qvltest::AnalysisRun;

// The small fixture of the overview and summary tests: L1 (repeat unit 2,
// rest 80) with P1 {100:3, 102:1} and a monomorphic P2 {104:4}; L2 without
// repeat unit, a single copy 50 in P1, P2 untyped.
inline std::unique_ptr<Datensatz> SmallOrdinary() {
  auto data = BuildData({"L1", "L2"}, {{"P1", {{Info(1), "100/102 50/-"}, {Info(1), "100/100 -/-"}}},
                                       {"P2", {{Info(1), "104/104 -/-"}, {Info(1), "104/104 -/-"}}}});
  data->SetLociRepeatMuster(1, 2);
  data->SetLociRepeatRest(1, 80);
  return data;
}

}  // namespace statstest
