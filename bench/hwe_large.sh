#!/usr/bin/env bash
# Wall time of -hwe (default chain) on the large generated data set (1,350
# individuals, 79 populations, 678 loci; bench/large_data.cpp): the run with
# it minus the run without it, the faster of two each.
#   bash bench/hwe_large.sh QVL LARGE_DATA [threads]
set -eu
qvl=$(readlink -f "$1"); writer=$(readlink -f "$2"); threads=${3:-16}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
"$writer" "$work/large.dat"
cd "$work"
best() {
  local b=""
  for k in 1 2; do
    local s e
    s=$(date +%s.%N); "$qvl" -ilarge.dat -seed 1 -threads "$threads" -report off "$@" >/dev/null || true; e=$(date +%s.%N)
    local t; t=$(echo "$e - $s" | bc)
    if [[ -z $b ]] || (( $(echo "$t < $b" | bc) )); then b=$t; fi
    rm -rf large.dat_QVLresult*
  done
  echo "$b"
}
base=$(best); with=$(best -hwe)
echo "-hwe on large.dat, $threads threads: $(echo "$with - $base" | bc) s (run $with s, without -hwe $base s)"
