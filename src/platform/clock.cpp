#include "platform/clock.h"

#include <cstdint>
#include <limits>
#include <string>

#include "platform/environment.h"

namespace {

// The C library's answer, and its reading of a moment beyond what the
// calendar can hold: the DOS epoch, Tuesday 1 January 1980.
ClockReading AskedClock(time_t moment) {
  struct tm local {};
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

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The moment as a wall clock `offset` seconds east of UTC shows it
// (days to the civil date as in Howard Hinnant's date algorithms).
ClockReading ClockAtOffset(int64_t moment, long offset) {
  int64_t local = moment + offset;
  int64_t days = FloorDiv(local, 86400);
  int64_t second = local - days * 86400;
  int64_t z = days + 719468;
  int64_t era = FloorDiv(z, 146097);
  int64_t dayOfEra = z - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t shifted = (5 * dayOfYear + 2) / 153;
  int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  ClockReading reading;
  reading.Year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  reading.Month = month;
  reading.Day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  reading.DayOfWeek = static_cast<int>(days + 4 - 7 * FloorDiv(days + 4, 7));  // 1970-01-01: a Thursday
  reading.Hour = static_cast<int>(second / 3600);
  reading.Minute = static_cast<int>(second / 60 % 60);
  reading.Second = static_cast<int>(second % 60);
  reading.UtcOffsetSeconds = offset;
  return reading;
}

bool SameReading(const ClockReading& a, const ClockReading& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day &&
         a.DayOfWeek == b.DayOfWeek && a.Hour == b.Hour && a.Minute == b.Minute &&
         a.Second == b.Second && a.UtcOffsetSeconds == b.UtcOffsetSeconds;
}

// localtime_r holds one lock of the C library for every caller, and the
// read-ahead's stats each turn a file's time into a stamp, many threads at
// once. So each thread asks for a UTC day's offset once and works out the
// calendar itself; a day in which the offset changes, or whose readings
// are not the offset's (a zone that counts leap seconds), stays the
// library's. The program never changes its zone while it runs.
struct DayOffset {
  int32_t Day = INT32_MIN;  // days since 1970 in UTC
  int32_t Offset = 0;
  bool Plain = false;  // the whole day reads as ClockAtOffset does
};
constexpr size_t kDaySlots = 2048;
thread_local DayOffset tDayOffsets[kDaySlots];

// Days that a day slot can name: 1970 to beyond 2107, the stamps' last year.
constexpr int64_t kLastCachedDay = 100000;

}  // namespace

ClockReading ClockFromTime(time_t moment) {
  int64_t day = FloorDiv(moment, 86400);
  if (day < 0 || day > kLastCachedDay) return AskedClock(moment);
  DayOffset& slot = tDayOffsets[static_cast<size_t>(day) % kDaySlots];
  if (slot.Day != day) {
    time_t first = static_cast<time_t>(day * 86400), last = first + 86399;
    ClockReading atFirst = AskedClock(first), atLast = AskedClock(last);
    long offset = atFirst.UtcOffsetSeconds;
    slot.Day = static_cast<int32_t>(day);
    slot.Offset = static_cast<int32_t>(offset);
    slot.Plain = atLast.UtcOffsetSeconds == offset &&
                 SameReading(atFirst, ClockAtOffset(first, offset)) &&
                 SameReading(atLast, ClockAtOffset(last, offset));
  }
  return slot.Plain ? ClockAtOffset(moment, slot.Offset) : AskedClock(moment);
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
