#include "web/web_format.h"

#include <gtest/gtest.h>

namespace {

TEST(WebFormat, SizesReadAsAPersonReadsThem) {
  const std::pair<int64_t, const char*> kCases[] = {
      {0, "0 bytes"},      {1023, "1023 bytes"},  {1024, "1.0 KB"},
      {5220, "5.1 KB"},    {10188, "9.9 KB"},     {10189, "10 KB"},
      {202574, "198 KB"},  {1048063, "1023 KB"},  {1048064, "1.0 MB"},
      {2386483, "2.3 MB"}, {1073741824, "1.0 GB"}, {int64_t{3} << 40, "3.0 TB"},
  };
  for (const auto& [bytes, text] : kCases) EXPECT_EQ(ReadableSize(bytes), text) << bytes;
}

TEST(WebFormat, DatesAndTimesInIso8601) {
  uint32_t stamp = PackDosStamp(1995, 2, 1, 13, 7, 58);
  EXPECT_EQ(IsoDate(stamp), "1995-02-01");
  EXPECT_EQ(IsoDateTime(stamp), "1995-02-01T13:07:58");
  EXPECT_EQ(IsoDate(PackDosStamp(2107, 12, 31, 0, 0, 0)), "2107-12-31");
  ClockReading now;
  now.Year = 2024, now.Month = 5, now.Day = 20, now.Hour = 14, now.Minute = 5, now.Second = 9;
  EXPECT_EQ(IsoDateTime(now), "2024-05-20T14:05:09");
}

}  // namespace
