#include "platform/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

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

}  // namespace
