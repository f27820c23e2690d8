#include "platform/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/temp_dir.h"
#include "support/scoped_variable.h"

namespace {

// Sets an environment variable for one test and unsets it afterwards.

// Stamps worked out by hand: date (year - 1980) * 512 + month * 32 + day,
// time hour * 2048 + minute * 32 + second / 2.
constexpr uint32_t kFirstStamp = 0x00210000;  // 1980-01-01 00:00:00
constexpr uint32_t kLastStamp = 0xFF9FBF7D;   // 2107-12-31 23:59:58

TEST(DosStampFromTimeTest, ClampsToTheYearsAStampCanHold) {
  const struct {
    time_t moment;
    uint32_t stamp;
  } cases[] = {
      {LocalMoment(1970, 1, 1, 0, 0, 0), kFirstStamp},
      {LocalMoment(1979, 12, 31, 23, 59, 59), kFirstStamp},
      {LocalMoment(1960, 6, 1), kFirstStamp},
      {LocalMoment(1980, 1, 1, 0, 0, 0), kFirstStamp},
      {LocalMoment(1980, 1, 1, 0, 0, 3), 0x00210001},
      {LocalMoment(2024, 2, 29, 13, 45, 31), 0x585D6DAF},
      {LocalMoment(2107, 12, 31, 23, 59, 59), kLastStamp},
      {LocalMoment(2108, 1, 1, 0, 0, 0), kLastStamp},
      {LocalMoment(2200, 7, 4), kLastStamp},
  };
  for (const auto& test : cases)
    EXPECT_EQ(DosStampFromTime(test.moment), test.stamp) << std::hex << test.stamp;
}

TEST(PackDosStampTest, OutOfRangeDayBorrowsFromTheMonth) {
  EXPECT_EQ(PackDosStamp(2024, 3, 0, 0, 0, 0), PackDosStamp(2024, 2, 32, 0, 0, 0));
  EXPECT_EQ(PackDosStamp(2024, 3, -1, 23, 59, 58) >> 16, (44u << 9) | (2u << 5) | 31u);
}

TEST(ReadClockTest, SourceDateEpochFixesNow) {
  ScopedVariable epoch("SOURCE_DATE_EPOCH", EpochOf(2024, 2, 29, 13, 45));
  ClockReading now = ReadClock();
  EXPECT_EQ(now.Year, 2024);
  EXPECT_EQ(now.Month, 2);
  EXPECT_EQ(now.Day, 29);
  EXPECT_EQ(now.DayOfWeek, 4);  // a Thursday
  EXPECT_EQ(now.Hour, 13);
  EXPECT_EQ(now.Minute, 45);
}

// The moment itself, for what stores one (the packed listings' members).
TEST(ReadClockTest, ReadMomentIsTheSameMoment) {
  {
    ScopedVariable epoch("SOURCE_DATE_EPOCH", "1000000000");
    EXPECT_EQ(ReadMoment(), 1000000000);
  }
  ScopedVariable epoch("SOURCE_DATE_EPOCH", "soon");
  time_t before = std::time(nullptr);
  time_t now = ReadMoment();
  EXPECT_GE(now, before);
  EXPECT_LE(now, std::time(nullptr));
}

TEST(ReadClockTest, AnythingButSecondsIsTheRealTime) {
  for (const char* value : {"", "soon", "-86400", "1e9", "99999999999999999999999"}) {
    ScopedVariable epoch("SOURCE_DATE_EPOCH", value);
    time_t before = std::time(nullptr);
    ClockReading now = ReadClock();
    ClockReading expected = ClockFromTime(before);
    EXPECT_EQ(now.Year, expected.Year) << value;
    EXPECT_EQ(now.Month, expected.Month) << value;
    EXPECT_EQ(now.Day, expected.Day) << value;
  }
}

// The calendar is worked out from each day's offset, not asked of the C
// library for every moment: it must read as localtime_r does, in zones
// with summer time either side of the equator, a half-hour change, an odd
// offset and the leap seconds of a "right/" zone, around every change and
// on the days the stamps begin and end.
TEST(ClockFromTimeTest, ReadsAsTheCLibraryInEveryZone) {
  const char* zones[] = {"UTC", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                         "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "<+0545>-5:45",
                         "<-03>3", "right/UTC", "Europe/Berlin"};
  std::vector<time_t> moments;
  for (time_t day = 0; day < time_t{4} * 365 * 86400; day += 86400 * 7 - 3600)
    for (time_t within : {0, 1, 3599, 3600, 7199, 7200, 43210, 86399})
      moments.push_back(day + within + 315532800 * (day % 2));  // 1970s and 1980s
  for (time_t edge : {time_t{0}, time_t{86399}, time_t{315532800}, time_t{4354819199}})
    moments.push_back(edge);
  for (const char* zone : zones) {
    ScopedVariable tz("TZ", zone);
    tzset();
    // A thread of its own: the days already read on this one are of
    // another zone.
    std::thread([&] {
      std::vector<time_t> around = moments;
      // Each change of the offset in 2023 and 2024, to the second, and
      // either side of it.
      auto offsetAt = [](time_t moment) {
        struct tm local {};
        localtime_r(&moment, &local);
        return local.tm_gmtoff;
      };
      for (time_t hour = 1672531200; hour < 1735689600; hour += 3600) {
        if (offsetAt(hour) == offsetAt(hour + 3600)) continue;
        time_t low = hour, high = hour + 3600;
        while (high - low > 1) {
          time_t middle = low + (high - low) / 2;
          (offsetAt(middle) == offsetAt(low) ? low : high) = middle;
        }
        for (time_t near = high - 2; near <= high + 2; ++near) around.push_back(near);
      }
      for (time_t moment : around) {
        struct tm local {};
        ASSERT_TRUE(localtime_r(&moment, &local));
        ClockReading reading = ClockFromTime(moment);
        ASSERT_EQ(reading.Year, local.tm_year + 1900) << zone << " " << moment;
        ASSERT_EQ(reading.Month, local.tm_mon + 1) << zone << " " << moment;
        ASSERT_EQ(reading.Day, local.tm_mday) << zone << " " << moment;
        ASSERT_EQ(reading.DayOfWeek, local.tm_wday) << zone << " " << moment;
        ASSERT_EQ(reading.Hour, local.tm_hour) << zone << " " << moment;
        ASSERT_EQ(reading.Minute, local.tm_min) << zone << " " << moment;
        ASSERT_EQ(reading.Second, local.tm_sec) << zone << " " << moment;
        ASSERT_EQ(reading.UtcOffsetSeconds, local.tm_gmtoff) << zone << " " << moment;
      }
    }).join();
  }
  tzset();
}

}  // namespace
