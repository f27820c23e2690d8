#pragma once
// Counters of one area and of the whole run. 64-bit, so that files over
// 2 GiB and boards past 2 GiB in all are counted right.

#include <cstdint>

struct AreaTally {
  int64_t AreaBytes = 0;
  int64_t AreaFiles = 0;
  int64_t NewBytes = 0;
  int64_t NewFiles = 0;
  bool NewHeaderWritten = false;
  bool LastEntryNew = false;
};

struct RunTotals {
  int64_t TotalFiles = 0;
  int64_t TotalKBytes = 0;
  int64_t TotalNewFiles = 0;
  int64_t TotalNewKBytes = 0;
};
