# The Debian packages that Quorvel needs, in one place for the example run
# (run-example.sh) and the test script (.ci/run).
#
# Sourced, it defines the lists and qvl_install_packages:
#   source tools/packages.sh && qvl_install_packages build test
# Run, it installs the named lists (both when none is named):
#   bash tools/packages.sh [build] [test]
# Missing packages are installed when run as root; otherwise they are named
# and the call fails.

# To build the program: CMake, a C++17 compiler, and make for CMake's
# default generator; Eigen 3 (header-only) for the principal components,
# which a build without it leaves out.
QVL_BUILD_PACKAGES=(
  cmake
  g++
  make
  libeigen3-dev
)

# To build and run every test, benchmark and fuzz target. The tests that feed
# result files to outside programs (Biopython, PHYLIP, R, a headless
# Chromium) skip when those are absent; git makes the fresh clone that
# .ci/run builds the example in. The R package in r/ (bash r/build.sh)
# builds with r-base-dev and Rcpp, and its tests, examples and vignette
# use testthat, adegenet, ape, knitr, rmarkdown with pandoc, and ggplot2.
QVL_TEST_PACKAGES=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  clang
  clang-format
  libclang-rt-14-dev
  python3-biopython
  phylip
  r-base-core
  chromium-headless-shell
  python3-pil
  git
  libxml2-dev
  r-base-dev
  r-cran-rcpp
  r-cran-testthat
  r-cran-adegenet
  r-cran-ade4
  r-cran-vegan
  r-cran-ape
  r-cran-knitr
  r-cran-rmarkdown
  r-cran-ggplot2
  pandoc
)

# Prints the packages of the named lists (build, test) that are not
# installed, one a line. Without dpkg-query every package counts as missing.
qvl_missing_packages() {
  local list p
  local -a packages=()
  for list in "$@"; do
    case $list in
      build) packages+=("${QVL_BUILD_PACKAGES[@]}") ;;
      test) packages+=("${QVL_TEST_PACKAGES[@]}") ;;
      *) echo "tools/packages.sh: unknown package list '$list' (build, test)" >&2; return 2 ;;
    esac
  done
  for p in "${packages[@]}"; do
    if [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) != *'install ok installed'* ]]; then
      echo "$p"
    fi
  done
}

# Installs the missing packages of the named lists when run as root with
# apt-get; otherwise names them on standard error and returns 1.
qvl_install_packages() {
  local missing
  missing=$(qvl_missing_packages "$@") || return
  [[ -z $missing ]] && return 0
  local -a names
  mapfile -t names <<<"$missing"
  if [[ $(id -u) -eq 0 ]] && command -v apt-get >/dev/null; then
    echo "Installing the Debian packages ${names[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get update </dev/null &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${names[@]}" </dev/null
    return
  fi
  echo "These Debian packages are not installed: ${names[*]}" >&2
  if [[ $(id -u) -ne 0 ]]; then
    echo "Install them as root (apt-get install ${names[*]}), or run this again as root." >&2
  else
    echo "apt-get is not on PATH: install them, or their equivalents, by hand." >&2
  fi
  return 1
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  if (($# == 0)); then
    set -- build test
  fi
  qvl_install_packages "$@"
fi
