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
# qvl/ is their include root. Every object is listed, so that the Makevars
# needs no GNU make.
objects=$(cd "$pkg/src" && { ls ./*.cpp; find qvl -name '*.cpp' | LC_ALL=C sort; } | sed 's|^\./||; s|\.cpp$|.o|' | tr '\n' ' ')
{
  echo "# Written by build.sh: the engine's objects from qvl/ and the R entry."
  echo "CXX_STD = CXX17"
  echo "PKG_CPPFLAGS = -Iqvl"
  echo "PKG_LIBS = -lpthread"
  echo "OBJECTS = $objects" | fold -s -w 100 | sed '$!s/$/\\/'
} >"$pkg/src/Makevars"

(cd "$out" && R CMD build --no-manual "$pkg")
ls "$out"/quorvel_*.tar.gz
