#!/usr/bin/env bash
# Builds the source package of the R package quorvel: stages r/ with a copy
# of the program's src/ (the engine; its entry main.cpp left out), writes
# src/Makevars with the engine's objects, and runs R CMD build.
#   bash r/build.sh [OUTDIR]     (default: build-r/ at the top of the repository)
# The package is then installed and checked as usual:
#   R CMD INSTALL OUTDIR/quorvel_*.tar.gz
#   R CMD check --no-manual OUTDIR/quorvel_*.tar.gz
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=${1:-$top/build-r}
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

pkg=$stage/quorvel
mkdir -p "$pkg"
(cd "$here" && tar --exclude='*.o' --exclude='*.so' --exclude=src/qvl --exclude=src/Makevars -cf - .) | (cd "$pkg" && tar -xf -)
mkdir -p "$pkg/src/qvl" "$pkg/inst/extdata"
cp "$top/data/nancycats.dat" "$pkg/inst/extdata/"
(cd "$top/src" && tar --exclude=app/main.cpp -cf - .) | (cd "$pkg/src/qvl" && tar -xf -)

# The engine's sources include each other from src/ ("numeric/...", "app/..."):
# qvl/ is their include root. Each engine source is compiled through a
# one-line file in src/ itself (qvl_numeric_workers.cpp includes
# "numeric/workers.cpp"), so that every object lands in src/, where R's
# build and clean steps look for them, and the Makevars lists them without
# GNU make. QVL_LIBRARY_BUILD: the library never ends the host process.
wrappers=()
while IFS= read -r source; do
  wrapper=qvl_$(echo "${source%.cpp}" | tr '/' '_').cpp
  printf '#include "%s"\n' "$source" >"$pkg/src/$wrapper"
  wrappers+=("${wrapper%.cpp}.o")
done < <(cd "$pkg/src/qvl" && find . -name '*.cpp' | sed 's|^\./||' | LC_ALL=C sort)
objects="$(cd "$pkg/src" && ls quorvel.cpp RcppExports.cpp | sed 's|\.cpp$|.o|' | tr '\n' ' ')${wrappers[*]}"
{
  echo "# Written by build.sh: the R entry and the engine's objects."
  echo "CXX_STD = CXX17"
  echo "PKG_CPPFLAGS = -Iqvl -DQVL_LIBRARY_BUILD"
  echo "PKG_LIBS = -lpthread"
  echo "OBJECTS = $objects" | fold -s -w 100 | sed '$!s/$/\\/'
} >"$pkg/src/Makevars"

(cd "$out" && R CMD build --no-manual "$pkg")
ls "$out"/quorvel_*.tar.gz
