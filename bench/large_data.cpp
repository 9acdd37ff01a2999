// Writes the large generated data set of the resampling benchmarks (1,350
// individuals in 79 populations at 678 loci, qvlbench::WriteLargeDataFile)
// to a path, for timed scripts that run the whole program on it.
//
// Usage: large_data PATH [individuals loci populations]
#include <cstdio>
#include <cstdlib>

#include "benchsupport.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::fprintf(stderr, "Usage: large_data PATH [individuals loci populations]\n");
    return 2;
  }
  const bool written =
      argc == 5 ? qvlbench::WriteLargeDataFile(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]))
                : qvlbench::WriteLargeDataFile(argv[1]);
  if (!written) {
    std::fprintf(stderr, "large_data: %s cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
