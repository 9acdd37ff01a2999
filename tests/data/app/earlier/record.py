#!/usr/bin/env python3
"""Records the result files of an earlier build of qvl, for the test that
holds the present build to the same bits.

    python3 record.py EARLIER_QVL

runs EARLIER_QVL with fixed seeds on the bundled data sets and writes one
manifest per case beside this script (CASE.sums):

    data DATA_FILE
    args -seed SEED WORD WORD ...
    FNV-1a-64 SIZE PATH      one line per result file

The test runs the present qvl with `-i DATA_FILE` and the args, and checks
every listed file. QVL.log is checked on its first SIZE bytes only, since
newer builds add lines after the ones recorded here.

The menu has no -seed; the heterogeneity case drives the earlier build's
menu with the clock fixed at the seed (a preloaded time()), which is what
-seed gives on the command line. Only its F-Statistic files are recorded:
the menu's other defaults (conversions) differ from the command line's.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "..", "..", "data"))
SEED = "7"

SETS = ["nancycats.dat", "swallowtails.dat"]

# name, args (after -i DATA -seed 7), menu keys or None, recorded sub-folder or None (all)
CASES = [
    ("tests_and_population_bootstrap",
     "-fst pairwise global locus beta n=200 "
     "-dist p posa fss ada ksc dms asd cas dan dsg locus n=20 -hetrange n=20", None, None),
    ("discarding_genotypes",
     "-fst pairwise global locus RD=ON n=100 -hetrange individual n=20", None, None),
    ("discarding_alleles_and_loci_per_bootstrap",
     "-fst pairwise global HW RD=ON n=100 -dist p posa dsg calc=ln bl=6 n=15 "
     "-hetrange linked individual RD=ON zero=OFF n=20", None, None),
    ("alleles_resampled_and_individuals",
     "-fst pairwise global HW n=100 -dist individual posa dsg nexus n=2", None, None),
    ("heterogeneity",
     "-fst pairwise global het n=50",
     # Fst page: on, heterogeneity, F-beta off, global and pairwise, 50 permutations
     "d\ns\nc\n7\nh\ng\nn\n50\n!\nq\n", "F-Statistic/"),
]

SHIM = "#include <time.h>\ntime_t time(time_t* t) { if (t) *t = %s; return %s; }\n" % (SEED, SEED)


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001b3) & 0xffffffffffffffff
    return h


def run(qvl, work, data, args, keys, shim):
    folder = os.path.join(work, data + "_QVLresult00")
    shutil.rmtree(folder, ignore_errors=True)
    if keys is None:
        cmd = [qvl, "-i", data, "-seed", SEED] + args.split()
        subprocess.run(cmd, cwd=work, stdout=subprocess.DEVNULL, check=False)
    else:
        env = dict(os.environ, LD_PRELOAD=shim)
        subprocess.run([qvl], cwd=work, input=("i\n%s\n" % data + keys).encode(), env=env,
                       stdout=subprocess.DEVNULL, check=False)
    return folder


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: record.py EARLIER_QVL")
    qvl = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as work:
        shim = os.path.join(work, "fixedtime.so")
        with open(os.path.join(work, "fixedtime.c"), "w") as f:
            f.write(SHIM)
        subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, os.path.join(work, "fixedtime.c")], check=True)
        for data in SETS:
            shutil.copy(os.path.join(DATA, data), os.path.join(work, data))
            for name, args, keys, only in CASES:
                folder = run(qvl, work, data, args, keys, shim)
                lines = ["data %s" % data, "args -seed %s %s" % (SEED, args)]
                files = []
                for root, _, names in os.walk(folder):
                    for n in names:
                        path = os.path.relpath(os.path.join(root, n), folder)
                        if only is None or path.startswith(only):
                            files.append(path)
                if not files:
                    sys.exit("%s on %s wrote no files" % (name, data))
                for path in sorted(files):
                    with open(os.path.join(folder, path), "rb") as f:
                        content = f.read()
                    lines.append("%016x %d %s" % (fnv1a64(content), len(content), path))
                out = os.path.join(HERE, "%s_%s.sums" % (os.path.splitext(data)[0], name))
                with open(out, "w") as f:
                    f.write("\n".join(lines) + "\n")
                print("%s: %d files" % (os.path.basename(out), len(files)))


if __name__ == "__main__":
    main()
