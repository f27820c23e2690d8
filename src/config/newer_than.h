#pragma once
// The new-file cut-off: files stamped later than it are new.

#include <cstdint>

#include "platform/clock.h"

// With the new-files listing made: the calendar date newDays days before
// today, at 23:59:58, so a file is new exactly when it is dated within the
// last newDays days, today included. Without it: the day after today
// (its day number raised by one, without carry), later than any file of today.
uint32_t ComputeNewerThan(bool makeNewFiles, uint8_t newDays, const ClockReading& today);
