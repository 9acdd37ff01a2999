#!/usr/bin/env bash
# Builds qvl in build/ and runs its main job on the bundled example data:
# population distances (POSA) with 100 bootstrap replicates over loci,
# pairwise F-statistics with 10000 permutations and the report
# (report.html, results.tsv) on data/nancycats.dat. When CMake, make or a C++
# compiler is missing it first installs the build's Debian packages (as
# root), or names them and stops. Ends with status 0 once the job has
# completed and names its result folder.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh

build_tools_present() {
  command -v cmake && command -v make &&
    { [[ -n ${CXX:-} ]] || command -v c++ || command -v g++ || command -v clang++; }
} >/dev/null

if ! build_tools_present; then
  if ! qvl_install_packages build; then
    echo "run-example.sh: the build needs CMake, make and a C++17 compiler; stopped." >&2
    exit 1
  fi
  hash -r
  if ! build_tools_present; then
    echo "run-example.sh: CMake, make or a C++ compiler is still not on PATH; stopped." >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build
cmake --build build --target qvl -j"$jobs"

results_before=$(cd data && ls -d nancycats.dat_QVLresult* 2>/dev/null || true)
status=0
(cd data && ../build/qvl -i nancycats.dat -dist population POSA n=100 -fst pairwise n=10000) || status=$?
results_after=$(cd data && ls -d nancycats.dat_QVLresult* 2>/dev/null || true)
# A completed command-line run of qvl ends with status 1, an error with 255.
if ((status != 1)); then
  echo "run-example.sh: qvl ended with status $status (an error; 1 means completed)." >&2
  exit 1
fi
new_result=$(comm -13 <(echo "$results_before") <(echo "$results_after") | tail -n 1)
echo
echo "Results: data/$new_result (QVL.log there lists the settings and analyses of the run)"
echo "Open data/$new_result/report.html first; data/$new_result/results.tsv holds every statistic for R or Python."
