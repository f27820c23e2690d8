/*
 * Checks the web formatters against fixed input and output pairs, covering readable sizes, ISO
 * 8601 dates and times, and sortable CD-ROM date keys. Formatters that append go through one
 * helper that starts from an empty string, while the others are compared directly. Table rows use
 * EXPECT checks that print the input, so one failing row doesn't hide the rest.
 */
#include "web/web_format.h"

#include <gtest/gtest.h>

namespace {

// Value is deduced from both arguments, so the value's type must match the formatter's parameter
// exactly; a plain int won't convert to int64_t here.
template <typename Value>
std::string Appended(void (*append)(std::string&, Value), Value value) {
  std::string text;
  append(text, value);
  return text;
}

// As the text listing counts them: "%5dK" of bytes / 1024, cut.
TEST(WebFormat, SizesAsTheListingCountsThem) {
  // KB holds while the cut count is at most 1024: 1049599 / 1024 cuts to 1024, but 1049600 gives
  // 1025 and turns to MB. Tenths are cut too, so 2386483 bytes, about 2.276 MB, reads 2.2.
  const std::pair<int64_t, const char*> kCases[] = {
      {0, "0 KB"},           {1023, "0 KB"},           {1024, "1 KB"},
      {269160, "262 KB"},    {1048575, "1023 KB"},     {1049599, "1024 KB"},
      {1049600, "1.0 MB"},   {2386483, "2.2 MB"},      {int64_t{5} << 30, "5120.0 MB"},
      {(int64_t{5} << 30) - 1, "5119.9 MB"},
  };
  for (const auto& [bytes, text] : kCases) EXPECT_EQ(Appended(AppendReadableSize, bytes), text) << bytes;
}

TEST(WebFormat, DatesAndTimesInIso8601) {
  // DOS stamps store seconds in steps of two, so an even second comes back unchanged.
  uint32_t stamp = PackDosStamp(1995, 2, 1, 13, 7, 58);
  EXPECT_EQ(Appended(AppendIsoDate, stamp), "1995-02-01");
  EXPECT_EQ(IsoDateTime(stamp), "1995-02-01T13:07:58");
  // 2107 is the last year a DOS stamp can hold: seven bits counted from 1980.
  EXPECT_EQ(Appended(AppendIsoDate, PackDosStamp(2107, 12, 31, 0, 0, 0)), "2107-12-31");
  ClockReading now;
  now.Year = 2024, now.Month = 5, now.Day = 20, now.Hour = 14, now.Minute = 5, now.Second = 9;
  EXPECT_EQ(IsoDateTime(now), "2024-05-20T14:05:09");
  // The sign covers hours and minutes together: -9000 seconds is minus two and a half hours, so
  // -02:30, not -03:30.
  const std::pair<long, const char*> kOffsets[] = {
      {0, "Z"}, {7200, "+02:00"}, {-18000, "-05:00"}, {19800, "+05:30"}, {-9000, "-02:30"}};
  for (const auto& [seconds, text] : kOffsets) {
    now.UtcOffsetSeconds = seconds;
    EXPECT_EQ(IsoDateTimeWithOffset(now), std::string("2024-05-20T14:05:09") + text);
  }
}

// CD-ROM dates by their value, in the order the sysop names.
TEST(WebFormat, CdRomDatesSortByValue) {
  struct Case {
    const char* field;
    CdRomDateOrder order;
    const char* key;  // "" when it is no date
  };
  // Two-digit years 86 to 99 here fall in the 1900s and 05 in the 2000s. 30-01-91 fails as month
  // first, since 30 is no month.
  const Case kCases[] = {
      {"01-30-91", CdRomDateOrder::MonthDayYear, "1991-01-30"},
      {"02-07-86", CdRomDateOrder::MonthDayYear, "1986-02-07"},
      {"12-31-99", CdRomDateOrder::MonthDayYear, "1999-12-31"},
      {"01-01-05", CdRomDateOrder::MonthDayYear, "2005-01-01"},
      {"30.01.1991", CdRomDateOrder::DayMonthYear, "1991-01-30"},
      {"91/01/30", CdRomDateOrder::YearMonthDay, "1991-01-30"},
      {"2001-12-24", CdRomDateOrder::YearMonthDay, "2001-12-24"},
      {"30-01-91", CdRomDateOrder::MonthDayYear, ""},
      {"01-30", CdRomDateOrder::MonthDayYear, ""},
      {"no date", CdRomDateOrder::MonthDayYear, ""},
      {"01--91", CdRomDateOrder::MonthDayYear, ""},
      {"", CdRomDateOrder::MonthDayYear, ""},
  };
  for (const Case& c : kCases) {
    std::string key;
    // The key is compared only for valid dates; what a rejected field leaves in it is not pinned
    // down.
    EXPECT_EQ(CdRomDateKey(c.field, c.order, key), *c.key != '\0') << c.field;
    if (*c.key) {
      EXPECT_EQ(key, c.key) << c.field;
    }
  }
}

}  // namespace
