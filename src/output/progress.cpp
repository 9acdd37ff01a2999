/*
 * Rewrites a loop's progress in place on one terminal line. The constructor decides once whether
 * the line may appear, Update draws it, and Finish erases it only if something was drawn, so a
 * second call does nothing.
 */
#include "output/progress.h"

#include <unistd.h>

#include <cstdio>

#include "output/interrupt.h"

namespace qvl {

namespace {

constexpr std::chrono::milliseconds kInterval(200);

// "m:ss" or "h:mm:ss".
void Duration(char* out, std::size_t size, double seconds) {
  // Rounds to the nearest second (59.6 gives "1:00"); a negative time, from done above total,
  // becomes 0.
  const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
  if (s >= 3600)
    std::snprintf(out, size, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(out, size, "%ld:%02ld", s / 60, s % 60);
}

}  // namespace

ProgressLine::ProgressLine(const char* label, long total, bool quiet)
    : label_(label),
      total_(total),
      quiet_(quiet),
      active_(!quiet && total > 0 && isatty(fileno(stdout)) == 1),
      start_(std::chrono::steady_clock::now()),
      lastShown_(start_) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Finish() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stdout);
  std::fflush(stdout);
  shown_ = false;
}

void ProgressLine::Update(long done) {
  // The marks this line replaces (or a quiet run leaves out) were
  // checkpoints for interrupts.
  if (quiet_) CheckInterrupt();
  if (!active_) return;
  CheckInterrupt();
  const auto now = std::chrono::steady_clock::now();
  // The first call and the last step bypass the interval.
  if (shown_ && done < total_ && now - lastShown_ < kInterval) return;
  lastShown_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
  char left[32] = "?";
  // 30 of 120 steps in 10 s give 3/s and "0:30"; a zero rate keeps "?".
  if (rate > 0) Duration(left, sizeof left, static_cast<double>(total_ - done) / rate);
  // The trailing erase removes leftovers of a longer previous text.
  std::printf("\r%s %ld/%ld, %.1f/s, %s left\x1b[K", label_, done, total_, rate, left);
  std::fflush(stdout);
  shown_ = true;
}

}  // namespace qvl
