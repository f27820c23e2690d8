/*
 * Packs a day's last DOS time, 23:59:58, into the cut-off stamp, stepping back through month
 * lengths when the day count falls below 1.
 */
#include "config/newer_than.h"

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

uint32_t ComputeNewerThan(bool makeNewFiles, uint8_t newDays, const ClockReading& today) {
  int year = today.Year, month = today.Month, day = today.Day;
  if (!makeNewFiles) return PackDosStamp(year, month, day + 1, 23, 59, 58);
  day -= newDays;
  while (day < 1) {
    if (--month < 1) {
      month = 12;
      --year;
    }
    // 3 March 2023 less 7 days gives day -4; February's 28 make it the 24th.
    day += DaysInMonth(year, month);
  }
  return PackDosStamp(year, month, day, 23, 59, 58);
}
