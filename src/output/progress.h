// One progress line for a long loop when standard output is a terminal:
// the loop's name, done/total, the rate and the time left, rewritten in
// place at most five times a second and cleared when the loop ends. When
// standard output is no terminal the line is never shown and active() is
// false, so that the loop prints its usual progress marks instead. A quiet
// run shows neither the line nor the marks.
#pragma once

#include <chrono>

namespace qvl {

class ProgressLine {
 public:
  // `label` must outlive the object (a literal). `quiet`: no line and no marks.
  ProgressLine(const char* label, long total, bool quiet = false);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // True when the line is shown (standard output is a terminal).
  bool active() const { return active_; }
  // True when the loop prints its progress marks (no line, not quiet).
  bool marks() const { return !active_ && !quiet_; }
  // `done` of the total steps are done.
  void Update(long done);
  // Clears the line (also done on destruction).
  void Finish();

 private:
  const char* label_;
  long total_;
  bool quiet_;
  bool active_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastShown_;
};

}  // namespace qvl
