#!/usr/bin/env bash
# Whole-program cost of each resampling analysis, on the large generated data
# set (1,350 individuals, 79 populations, 678 loci; bench/large_data.cpp) and
# on swallowtails.dat. Each figure is the wall time of a run with the
# resampling minus that of the same run without it, per unit of work (the
# fastest of `repeats` runs each), so the load and the descriptive tables are
# left out. Peak memory (maximum resident set) is given for the individual
# distances. With a thread count the runs get "-threads N"; a program
# without that option runs as it is.
#   bash bench/resampling.sh QVL LARGE_DATA [threads [repeats]]
#   (LARGE_DATA: the large_data program of a benchmark build)
# For one core, run it under "taskset -c K".
set -eu
qvl=$(readlink -f "$1"); writer=$(readlink -f "$2"); threads=${3:-}; repeats=${4:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
"$writer" "$work/large.dat"
cp "$here/data/swallowtails.dat" "$work/swallowtails.dat"
cd "$work"
extra=()
"$qvl" -h 2>/dev/null | grep -q -- '-threads' && [[ -n $threads ]] && extra+=(-threads "$threads")
"$qvl" -h 2>/dev/null | grep -q -- '-report' && extra+=(-report off)

# best FILE WORDS...: the fastest wall time of the runs, and the largest peak
# resident set in MiB, as "seconds mib".
best() {
  local file=$1 t m bt="" bm=0; shift
  for ((k = 0; k < repeats; ++k)); do
    # The program ends a run with status 1 (255 after an error).
    local start end
    start=$(date +%s.%N)
    LC_ALL=C /usr/bin/time -o time.txt -f '%M' "$qvl" -i "$file" "$@" "${extra[@]}" -seed 1 \
      >/dev/null 2>&1 </dev/null || true
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    m=$(tail -n 1 time.txt)
    rm -rf "$file"_QVLresult*
    if [[ -z $bt ]] || awk -v a="$t" -v b="$bt" 'BEGIN { exit !(a < b) }'; then bt=$t; fi
    (( m > bm )) && bm=$m
  done
  echo "$bt $((bm / 1024))"
}
# line NAME UNITS UNIT FILE "WITH" "WITHOUT": the difference per unit.
line() {
  local name=$1 units=$2 unit=$3 file=$4 with without
  read -r with _ < <(best "$file" $5)
  read -r without _ < <(best "$file" $6)
  awk -v n="$name" -v a="$with" -v b="$without" -v u="$units" -v w="$unit" \
    'BEGIN { printf "%-44s %10.3f %s  (%.3f s - %.3f s)\n", n, (a - b) / u * (w ~ /^us/ ? 1e6 : 1e3), w, a, b }'
}
pairs_large=3081; pairs_swallow=780
echo "program: $qvl  threads: ${threads:-default}  repeats: $repeats"
# (The large pairwise test against n=4, which holds its set-up.)
line "pairwise test, large (per pair-permutation)" $((pairs_large * 20)) "us" large.dat "-fst pairwise n=24" "-fst pairwise n=4"
line "Fst intervals ci=1000, large (whole analysis)" 1 "ms" large.dat "-fst pairwise n=0 ci=1000" "-fst pairwise n=0"
line "pairwise test, large (20 permutations)" 1 "ms" large.dat "-fst pairwise n=24" "-fst pairwise n=4"
line "pairwise test, swallowtails" $((pairs_swallow * 2000)) "us" swallowtails.dat "-fst pairwise n=2000" "-fst pairwise n=0"
line "pairwise HW, swallowtails" $((pairs_swallow * 200)) "us" swallowtails.dat "-fst pairwise HW n=200" "-fst pairwise HW n=0"
line "pairwise RD=ON, swallowtails" $((pairs_swallow * 200)) "us" swallowtails.dat "-fst pairwise RD=ON n=200" "-fst pairwise RD=ON n=0"
line "global test, large (per permutation)" 20 "ms" large.dat "-fst global n=20" "-fst global n=0"
line "global test, swallowtails (per permutation)" 2000 "ms" swallowtails.dat "-fst global n=2000" "-fst global n=0"
line "heterogeneity, global, large (whole analysis)" 1 "ms" large.dat "-fst global het n=1" "-fst global n=1"
line "heterogeneity, pairwise, large (whole analysis)" 1 "ms" large.dat "-fst pairwise het n=1" "-fst pairwise n=1"
line "F-beta, large (whole analysis)" 1 "ms" large.dat "-fst global beta n=0" "-fst global n=0"
line "population bootstrap, large (per replicate)" 20 "ms" large.dat "-dist population posa dsg n=21" "-dist population posa dsg"
line "heterozygosity range, large (per replica)" 100 "ms" large.dat "-hetrange n=100" ""
if "$qvl" -h 2>/dev/null | grep -q -- '-diff'; then
  line "differentiation, ci=1000, large (whole analysis)" 1 "ms" large.dat "-diff pairwise global ci=1000" ""
fi
if "$qvl" -h 2>/dev/null | grep -q -- '-ibd'; then
  # One site per population of the large data set (names from the third line on).
  cut -f1 large.dat | tail -n +3 | awk 'NF && !seen[$1]++ { n++; printf "%s\t%d\t%d\n", $1, n, (n * 37) % 101 }' > coords.txt
  line "isolation by distance, n=10000 ci=1000, large (whole)" 1 "ms" large.dat "-ibd coords=coords.txt n=10000" ""
fi
read -r t m < <(best large.dat -dist individual posa fss ada ksc dms asd cas dan dsg)
read -r t0 m0 < <(best large.dat)
awk -v a="$t" -v b="$t0" -v m="$m" -v m0="$m0" \
  'BEGIN { printf "%-44s %10.3f s   (peak %d MiB; without: %d MiB)\n", "individual distances, nine measures, large", a - b, m, m0 }'
