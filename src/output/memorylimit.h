// The memory limit of the large working tables: an analysis estimates the
// bytes its tables need before it allocates them and skips itself with a
// message when they would not fit, instead of dying half-way.
#pragma once

#include <cstddef>

namespace qvl {

// The limit in bytes: the environment variable QVL_MEMORY_LIMIT_MB (a whole
// number of megabytes, read once) when it is set to a positive number,
// otherwise half of the physical memory (or of the address-space limit of
// the process, when that is smaller).
std::size_t MemoryLimitBytes();

// The limit of QVL_MEMORY_LIMIT_MB in bytes: true with `bytes` set when
// `text` is a positive whole number of megabytes (leading blanks and a "+"
// allowed) whose bytes fit a size_t; false for anything else.
bool ParseMemoryLimit(const char* text, std::size_t& bytes);

// True when QVL_MEMORY_LIMIT_MB is unset or valid; otherwise prints a
// message naming its value and returns false (no run starts then).
bool MemoryLimitSettingValid();

// True when `bytes` fit the limit; otherwise prints that `what` needs more
// memory than the limit and is skipped, and returns false.
bool FitsMemoryLimit(double bytes, const char* what);

}  // namespace qvl
