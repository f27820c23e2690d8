#include "platform/clock.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/environment.h"

ClockReading ClockFromTime(time_t moment) {
  struct tm local {};
  // A moment beyond what the calendar can hold reads as the DOS epoch,
  // Tuesday 1 January 1980.
  if (!localtime_r(&moment, &local)) return ClockReading{1980, 1, 1, 2, 0, 0, 0};
  ClockReading reading;
  reading.Year = local.tm_year + 1900;
  reading.Month = local.tm_mon + 1;
  reading.Day = local.tm_mday;
  reading.DayOfWeek = local.tm_wday;
  reading.Hour = local.tm_hour;
  reading.Minute = local.tm_min;
  reading.Second = local.tm_sec;
  reading.UtcOffsetSeconds = local.tm_gmtoff;
  return reading;
}

time_t ReadMoment() {
  uint64_t seconds = 0;
  if (ParseDecimal(GetEnvironment("SOURCE_DATE_EPOCH"), seconds) &&
      seconds <= static_cast<uint64_t>(std::numeric_limits<time_t>::max()))
    return static_cast<time_t>(seconds);
  return std::time(nullptr);
}

ClockReading ReadClock() { return ClockFromTime(ReadMoment()); }

uint32_t PackDosStamp(int year, int month, int day, int hour, int minute, int second) {
  uint16_t date = static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
  uint16_t time = static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
  return (static_cast<uint32_t>(date) << 16) | time;
}

uint32_t DosStampFromTime(time_t moment) {
  ClockReading t = ClockFromTime(moment);
  if (t.Year < 1980) return PackDosStamp(1980, 1, 1, 0, 0, 0);
  if (t.Year > 2107) return PackDosStamp(2107, 12, 31, 23, 59, 58);
  return PackDosStamp(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}
