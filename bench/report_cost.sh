#!/usr/bin/env bash
# Cost of the report and tidy table on the large benchmark data set (the
# shape of the conversion benchmarks' generated data: 1,350 individuals in 79
# populations at 678 loci, sizes 100..122 in steps of 2, 3 % missing, 5 %
# inbred). Times the default command-line run with and without the report,
# alternating the two so that drifts of the machine hit both alike; prints
# medians and minima of the wall time and of the CPU time (user + system),
# which other work on the machine disturbs less.
# Further words after the repeat count are the run's options, e.g. the cost
# of the distance estimate and tree support with bootstrap replicates:
#   bash bench/report_cost.sh build/qvl 5 -dist population POSA n=1000 -threads 3
#   bash bench/report_cost.sh build/qvl [repeats] [options...]
set -eu
qvl=$(readlink -f "$1"); repeats=${2:-5}
words=("${@:3}")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
python3 - "$work/bench.dat" <<'PY'
import random, sys
random.seed(2024)
pops, inds, loci = 79, 1350, 678
with open(sys.argv[1], "w") as f:
    f.write("2\t\t" + "\t2\t" * loci + "\n")
    f.write("\t\t" + "\t0\t" * loci + "\n")
    f.write("\t\t" + "".join("\tL%d\tL%db" % (l + 1, l + 1) for l in range(loci)) + "\n")
    for p in range(pops):
        n = inds // pops + (1 if p < inds % pops else 0)
        for i in range(n):
            cells = ["Pop%02d" % (p + 1), "h" if random.random() < 0.05 else "d", str(p % 4)]
            for l in range(loci):
                for c in range(2):
                    cells.append("" if random.random() < 0.03 else str(100 + 2 * random.randrange(12)))
            f.write("\t".join(cells) + "\n")
PY
cd "$work"
run() {  # run WORDS...: wall, then user + system CPU seconds of one run
  local TIMEFORMAT='%R %U %S' t
  t=$( { time LC_ALL=C "$qvl" -i bench.dat "$@" >/dev/null 2>&1 </dev/null; } 2>&1 ) || true
  rm -rf bench.dat_QVLresult*
  echo "$t" | awk '{printf "%s %.3f\n", $1, $2 + $3}'
}
on=(); off=()
for ((k = 0; k < repeats; ++k)); do
  on+=("$(run "${words[@]}" -report on)")
  off+=("$(run "${words[@]}" -report off)")
done
summary() {  # summary MODE COLUMN NAME TIMES...: median and minimum of one column
  local mode=$1 column=$2 name=$3; shift 3
  printf '%s\n' "$@" | awk -v c="$column" '{print $c}' | sort -n | awk -v m="$mode" -v n="$name" '{a[NR]=$1} END {
    med = NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2
    printf "report %-3s  %-4s median %.3f s  min %.3f s  (%d runs)\n", m, n, med, a[1], NR }'
}
summary on 1 wall "${on[@]}"
summary off 1 wall "${off[@]}"
summary on 2 cpu "${on[@]}"
summary off 2 cpu "${off[@]}"
