#pragma once
// Counters of one area and of the whole run. 64-bit, so that files over
// 2 GiB and boards past 2 GiB in all are counted right.

#include <cstdint>
#include <limits>

struct AreaTally {
  int64_t AreaBytes = 0;
  int64_t AreaFiles = 0;
  int64_t NewBytes = 0;
  int64_t NewFiles = 0;
  bool LastEntryNew = false;
};

struct RunTotals {
  int64_t TotalFiles = 0;
  int64_t TotalKBytes = 0;
  int64_t TotalNewFiles = 0;
  int64_t TotalNewKBytes = 0;
};

// Adds to a byte counter, stopping at its limit instead of overflowing: a
// CD-ROM listing states its sizes as someone typed them, up to 2^63 - 1.
inline int64_t AddBytes(int64_t counter, int64_t amount) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(counter, amount, &sum)) return sum;
  return amount > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
