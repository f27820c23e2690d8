#pragma once
// The calendar clock and DOS time stamps.

#include <cstdint>
#include <ctime>

struct ClockReading {
  int Year = 1980;
  int Month = 1;      // 1..12
  int Day = 1;        // 1..31
  int DayOfWeek = 0;  // 0 = Sunday
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  long UtcOffsetSeconds = 0;  // of the local time, east of UTC positive
};

// Now, or the moment SOURCE_DATE_EPOCH names when it holds a number of
// seconds since 1970 (reproducible listings, fixed test days).
time_t ReadMoment();
// The local time of ReadMoment().
ClockReading ReadClock();
ClockReading ClockFromTime(time_t moment);

// A DOS stamp: date in the high 16 bits, time in the low 16 bits. Each half
// is plain 16-bit addition, so an out-of-range day borrows or carries.
uint32_t PackDosStamp(int year, int month, int day, int hour, int minute, int second);
// The local time of a moment as a DOS stamp, clamped to 1980..2107.
uint32_t DosStampFromTime(time_t moment);
