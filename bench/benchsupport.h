// Shared pieces of the benchmarks.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace qvlbench {

// Sends standard output to /dev/null while it lives: the analyses print
// progress marks and messages that would bury the timing output.
class QuietStdout {
 public:
  QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace qvlbench
