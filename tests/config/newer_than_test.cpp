// The new-file cut-off: the calendar date NEWDAYS days back at 23:59:58, or,
// with no new-files listing, the day after today without carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/newer_than.h"
#include "platform/clock.h"
#include "support/board.h"
#include "support/case_names.h"
#include "support/scoped_variable.h"

namespace {

// The packed DOS stamp, each half by plain addition: a day of 0 or 32
// spills into the month field.
uint32_t Stamp(int year, int month, int day, int hour = 23, int minute = 59, int second = 58) {
  uint32_t date = static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
  uint32_t time = static_cast<uint16_t>(hour * 2048 + minute * 32 + second / 2);
  return date << 16 | time;
}

ClockReading Day(int year, int month, int day) {
  ClockReading today;
  today.Year = year;
  today.Month = month;
  today.Day = day;
  today.Hour = 14;
  today.Minute = 5;
  return today;
}

struct Date {
  int year, month, day;
};

struct CutOffCase {
  Date today;
  int newDays;
  Date cutOff;
};

class CutOffCases : public testing::TestWithParam<CutOffCase> {};

TEST_P(CutOffCases, IsTheCalendarDateNewDaysBack) {
  const CutOffCase& c = GetParam();
  uint32_t got = ComputeNewerThan(true, static_cast<uint8_t>(c.newDays),
                                  Day(c.today.year, c.today.month, c.today.day));
  EXPECT_EQ(got, Stamp(c.cutOff.year, c.cutOff.month, c.cutOff.day))
      << c.today.year << "-" << c.today.month << "-" << c.today.day << " less " << c.newDays
      << " days: date half " << (got >> 16) << ", time half " << (got & 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(
    NewerThan, CutOffCases,
    testing::Values(
        // Within the month, and one month back.
        CutOffCase{{2024, 5, 20}, 7, {2024, 5, 13}},
        CutOffCase{{2024, 5, 3}, 7, {2024, 4, 26}},
        CutOffCase{{2024, 1, 5}, 10, {2023, 12, 26}},
        CutOffCase{{2024, 5, 7}, 7, {2024, 4, 30}},  // all of April is before it
        CutOffCase{{2024, 5, 20}, 1, {2024, 5, 19}},
        // Month and year ends.
        CutOffCase{{2024, 8, 1}, 1, {2024, 7, 31}},
        CutOffCase{{2024, 7, 31}, 31, {2024, 6, 30}},
        CutOffCase{{2024, 5, 31}, 30, {2024, 5, 1}},
        CutOffCase{{2024, 12, 31}, 1, {2024, 12, 30}},
        CutOffCase{{2025, 1, 1}, 1, {2024, 12, 31}},
        CutOffCase{{2025, 1, 31}, 31, {2024, 12, 31}},
        // February: Gregorian leap years.
        CutOffCase{{2024, 3, 2}, 5, {2024, 2, 26}},
        CutOffCase{{2023, 3, 2}, 5, {2023, 2, 25}},
        CutOffCase{{2024, 3, 1}, 1, {2024, 2, 29}},
        CutOffCase{{2024, 2, 29}, 1, {2024, 2, 28}},
        CutOffCase{{2024, 2, 29}, 29, {2024, 1, 31}},
        CutOffCase{{2000, 3, 1}, 1, {2000, 2, 29}},
        CutOffCase{{2100, 3, 1}, 1, {2100, 2, 28}},
        CutOffCase{{2100, 3, 2}, 5, {2100, 2, 25}},
        // Further back than the month before.
        CutOffCase{{2024, 5, 5}, 40, {2024, 3, 26}},
        CutOffCase{{2024, 3, 31}, 60, {2024, 1, 31}},
        CutOffCase{{2024, 5, 20}, 255, {2023, 9, 8}},
        CutOffCase{{2000, 6, 1}, 255, {1999, 9, 20}},
        CutOffCase{{2101, 1, 10}, 255, {2100, 4, 30}},
        // The year field reaches the top bit of the date half.
        CutOffCase{{2044, 5, 20}, 7, {2044, 5, 13}}),
    CaseName());

TEST(NewerThan, NewMeansDatedWithinTheLastNewDaysTodayIncluded) {
  // 20 May with NEWDAYS 7: 14 May to 20 May are the last seven days.
  uint32_t cutOff = ComputeNewerThan(true, 7, Day(2024, 5, 20));
  EXPECT_GT(Stamp(2024, 5, 14, 0, 0, 0), cutOff);
  EXPECT_GT(Stamp(2024, 5, 20, 23, 59, 58), cutOff);
  EXPECT_FALSE(Stamp(2024, 5, 13, 23, 59, 58) > cutOff);
  EXPECT_FALSE(Stamp(2024, 5, 13, 0, 0, 0) > cutOff);
  // Unsigned: a stamp from 2044 on still lies after the years before it.
  EXPECT_GT(ComputeNewerThan(true, 7, Day(2044, 1, 20)), Stamp(2043, 12, 31));
}

struct OffCase {
  Date today;
  uint32_t expected;
};

class NoNewFilesCases : public testing::TestWithParam<OffCase> {};

TEST_P(NoNewFilesCases, IsTheDayAfterTodayWithoutCarry) {
  const OffCase& c = GetParam();
  for (int newDays : {0, 7}) {
    uint32_t got = ComputeNewerThan(false, static_cast<uint8_t>(newDays),
                                    Day(c.today.year, c.today.month, c.today.day));
    EXPECT_EQ(got, c.expected) << "NEWDAYS " << newDays;
    EXPECT_GT(got, Stamp(c.today.year, c.today.month, c.today.day, 23, 59, 58));
  }
}

INSTANTIATE_TEST_SUITE_P(
    NewerThan, NoNewFilesCases,
    testing::Values(OffCase{{2024, 5, 20}, Stamp(2024, 5, 21)},
                    // Day 32 of January packs as day 0 of February.
                    OffCase{{2024, 1, 31}, Stamp(2024, 2, 0)},
                    OffCase{{2023, 2, 28}, Stamp(2023, 2, 29)},
                    // Day 32 of December: month 13, day 0 (no carry into the year).
                    OffCase{{2024, 12, 31}, Stamp(2024, 13, 0)}),
    CaseName());

// "Now" is the moment SOURCE_DATE_EPOCH names, when it holds a number.
TEST(NewerThan, TodayComesFromSourceDateEpoch) {
  ScopedVariable epoch("SOURCE_DATE_EPOCH", EpochOf(2024, 5, 3, 14, 5));
  ClockReading now = ReadClock();
  EXPECT_EQ(now.Year, 2024);
  EXPECT_EQ(now.Month, 5);
  EXPECT_EQ(now.Day, 3);
  EXPECT_EQ(now.DayOfWeek, 5);  // a Friday
  EXPECT_EQ(now.Hour, 14);
  EXPECT_EQ(now.Minute, 5);
  EXPECT_EQ(ComputeNewerThan(true, 7, now), Stamp(2024, 4, 26));

  // Anything but a number of seconds leaves the real clock in charge.
  for (const char* notSeconds : {"12abc", "-5", " 12", "soon"}) {
    epoch.Set(notSeconds);
    EXPECT_GE(ReadClock().Year, 2024) << notSeconds;
  }
}

}  // namespace
