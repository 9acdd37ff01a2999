/*
 * Settles one byte limit for large tables and tests estimates against it. The limit comes from the
 * environment variable if that parses, else from physical memory and the address-space limit. The
 * first query fixes it for the rest of the process, while the validity check reads the variable
 * afresh on each call. Both go through the same parser, so they agree on which values count.
 */
#include "output/memorylimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qvl {

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

constexpr char kVariable[] = "QVL_MEMORY_LIMIT_MB";

std::size_t ReadLimit() {
  std::size_t bytes = 0;
  // An invalid value is refused before any run (MemoryLimitSettingValid).
  if (const char* text = std::getenv(kVariable)) {
    if (ParseMemoryLimit(text, bytes)) return bytes;
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  std::size_t limit = static_cast<std::size_t>(1) << 31;  // 2 GB when the memory size is unknown
  // Halved before multiplying to keep the product small: 4194304 pages of 4096 bytes give 2097152
  // * 4096, which is 8 GB.
  if (pages > 0 && pageSize > 0) limit = static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize);
  // A limit on the address space (ulimit -v, batch systems) counts too.
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY &&
      static_cast<std::size_t>(space.rlim_cur / 2) < limit)
    limit = static_cast<std::size_t>(space.rlim_cur / 2);
  return limit;
}

}  // namespace

bool ParseMemoryLimit(const char* text, std::size_t& bytes) {
  char* end = nullptr;
  errno = 0;
  const long long mb = std::strtoll(text, &end, 10);
  // No digits, trailing text as in "4096MB", and a number beyond long long (errno) each fail;
  // `bytes` is then left untouched.
  if (end == text || *end != '\0' || errno != 0 || mb <= 0 ||
      static_cast<double>(mb) * kMegabyte >= static_cast<double>(static_cast<std::size_t>(-1)))
    return false;
  bytes = static_cast<std::size_t>(mb) * static_cast<std::size_t>(kMegabyte);
  return true;
}

bool MemoryLimitSettingValid() {
  const char* text = std::getenv(kVariable);
  std::size_t bytes = 0;
  if (text == nullptr || ParseMemoryLimit(text, bytes)) return true;
  std::printf(
      "\n!! ERROR %s is \"%s\", not a positive whole number of megabytes: nothing is analysed ERROR !!\n"
      "Set it to a number such as 4096, or unset it for the default limit (half of the memory).\n",
      kVariable, text);
  std::fflush(stdout);
  return false;
}

std::size_t MemoryLimitBytes() {
  static const std::size_t limit = ReadLimit();
  return limit;
}

// The estimate is a double, so a huge table size cannot wrap around to a small one; an estimate
// equal to the limit still fits.
bool FitsMemoryLimit(double bytes, const char* what) {
  const std::size_t limit = MemoryLimitBytes();
  if (bytes <= static_cast<double>(limit)) return true;
  std::printf("\n!! ERROR %s would need %.0f MB of memory, more than the limit of %.0f MB: skipped ERROR !!\n", what,
              bytes / kMegabyte, static_cast<double>(limit) / kMegabyte);
  std::fflush(stdout);
  return false;
}

}  // namespace qvl
