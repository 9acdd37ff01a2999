#!/usr/bin/env bash
# Cost of the report and tidy table on the large benchmark data set (the
# shape of the conversion benchmarks' generated data: 1,350 individuals in 79
# populations at 678 loci, sizes 100..122 in steps of 2, 3 % missing, 5 %
# inbred). Times the default command-line run with and without the report,
# alternating the two so that drifts of the machine hit both alike.
#   bash bench/report_cost.sh build/qvl [repeats]
set -eu
qvl=$(readlink -f "$1"); repeats=${2:-5}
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
run() {  # run WORDS...: seconds of one run
  local s e
  s=$(date +%s.%N); LC_ALL=C "$qvl" -i bench.dat "$@" >/dev/null </dev/null || true; e=$(date +%s.%N)
  rm -rf bench.dat_QVLresult*
  echo "$e - $s" | bc
}
on=(); off=()
for ((k = 0; k < repeats; ++k)); do
  on+=("$(run -report on)")
  off+=("$(run -report off)")
done
summary() {  # summary MODE TIMES...: median and minimum
  local mode=$1; shift
  printf '%s\n' "$@" | sort -n | awk -v m="$mode" '{a[NR]=$1} END {
    med = NR % 2 ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2
    printf "report %-3s  median %.3f s  min %.3f s  (%d runs)\n", m, med, a[1], NR }'
}
summary on "${on[@]}"
summary off "${off[@]}"
