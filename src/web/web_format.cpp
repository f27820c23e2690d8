/*
 * Turns numbers, file sizes, packed date stamps and clock readings into the text that the site's
 * pages, links and search rows carry. The appending functions add to the caller's string and leave
 * what is already there, so a row can be built in one buffer. Packed stamps and clock readings
 * meet in one date-time layout, to which a UTC offset can be added. The functions share no state,
 * but finding the local offset depends on the process's time zone.
 */
#include "web/web_format.h"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

void AppendTwoDigits(std::string& out, unsigned value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

std::string Format(int year, int month, int day, int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour,
                minute, second);
  return text;
}

}  // namespace

void AppendNumber(std::string& out, int64_t value) {
  // Room for the longest int64_t, 20 characters with its sign; to_chars writes no terminator, so
  // the end pointer gives the length.
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

// Rounds down at each step: under 1,024 bytes is "0 KB", and exactly 1 MB still reads "1024 KB".
// 1,600,000 bytes are 1,562 KB, which makes 10 + 5 tenths, "1.5 MB".
void AppendReadableSize(std::string& out, int64_t bytes) {
  int64_t kilobytes = bytes / 1024;
  if (kilobytes <= 1024) {
    AppendNumber(out, kilobytes);
    out += " KB";
    return;
  }
  int64_t tenths = kilobytes / 1024 * 10 + kilobytes % 1024 * 10 / 1024;
  AppendNumber(out, tenths / 10);
  out += '.';
  out += static_cast<char>('0' + tenths % 10);
  out += " MB";
}

void AppendIsoDate(std::string& out, uint32_t stamp) {
  unsigned date = stamp >> 16;
  AppendNumber(out, 1980 + (date >> 9));  // 1980 to 2107: always four digits
  out += '-';
  AppendTwoDigits(out, (date >> 5) & 15);
  out += '-';
  AppendTwoDigits(out, date & 31);
}

// The high half holds year from 1980, month and day, the low half hour, minute and second halved,
// so odd seconds can't occur: 0x1E6E6DAF gives 1995-03-14T13:45:30.
std::string IsoDateTime(uint32_t stamp) {
  unsigned date = stamp >> 16, time = stamp & 0xFFFF;
  return Format(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
                static_cast<int>(date & 31), static_cast<int>(time >> 11),
                static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2));
}

std::string IsoDateTime(const ClockReading& now) {
  return Format(now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second);
}

std::string IsoDateTimeWithOffset(const ClockReading& now) {
  std::string text = IsoDateTime(now);
  AppendUtcOffset(text, now.UtcOffsetSeconds);
  return text;
}

void AppendUtcOffset(std::string& out, long seconds) {
  if (seconds == 0) {
    out += 'Z';
    return;
  }
  out += seconds < 0 ? '-' : '+';
  // The sign is already written, so the magnitude is split: -12600 gives 210 minutes, "-03:30".
  long minutes = (seconds < 0 ? -seconds : seconds) / 60;
  AppendTwoDigits(out, static_cast<unsigned>(minutes / 60));
  out += ':';
  AppendTwoDigits(out, static_cast<unsigned>(minutes % 60));
}

long LocalUtcOffset(uint32_t stamp) {
  unsigned date = stamp >> 16, time = stamp & 0xFFFF;
  struct tm local {};
  local.tm_year = static_cast<int>(80 + (date >> 9));
  local.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
  local.tm_mday = static_cast<int>(date & 31);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 63);
  local.tm_sec = static_cast<int>((time & 31) * 2);
  // Negative lets mktime decide whether summer time held at that date.
  local.tm_isdst = -1;
  time_t moment = mktime(&local);
  struct tm back {};
  if (moment == static_cast<time_t>(-1) || !localtime_r(&moment, &back)) return 0;
  return back.tm_gmtoff;
}

std::string Rfc3339(uint32_t stamp, long offset) {
  std::string text = IsoDateTime(stamp);
  AppendUtcOffset(text, offset);
  return text;
}

// The first page has no page number: area 5 gives area-5.html, then area-5-2.html.
std::string AreaPageName(int16_t number, int page) {
  std::string name = "area-" + std::to_string(number);
  if (page > 1) name += "-" + std::to_string(page);
  return name + ".html";
}

// Under MonthDayYear, "3/14/95" gives "1995-03-14". On false, key is untouched.
bool CdRomDateKey(std::string_view field, CdRomDateOrder order, std::string& key) {
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int part = 0;
  for (char c : field) {
    if (c >= '0' && c <= '9') {
      if (digits[part] == 4) return false;
      parts[part] = parts[part] * 10 + (c - '0');
      digits[part] += 1;
    } else if ((c == '-' || c == '/' || c == '.') && digits[part] > 0 && part < 2) {
      part += 1;
    } else {
      return false;
    }
  }
  // Refuses an empty field too; the separator test has already ensured digits in the first two
  // parts.
  if (part != 2 || digits[2] == 0) return false;
  int year = 0, month = 0, day = 0, yearDigits = 0;
  switch (order) {
    case CdRomDateOrder::MonthDayYear:
      month = parts[0], day = parts[1], year = parts[2], yearDigits = digits[2];
      break;
    case CdRomDateOrder::DayMonthYear:
      day = parts[0], month = parts[1], year = parts[2], yearDigits = digits[2];
      break;
    case CdRomDateOrder::YearMonthDay:
      year = parts[0], month = parts[1], day = parts[2], yearDigits = digits[0];
      break;
  }
  // Short years run from 1980 to 2079: 80 is 1980, 79 is 2079.
  if (yearDigits <= 2) year += year >= 80 ? 1900 : 2000;
  // The day isn't checked against its month, so February 31 passes.
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  key.clear();
  AppendNumber(key, year);
  key += '-';
  AppendTwoDigits(key, static_cast<unsigned>(month));
  key += '-';
  AppendTwoDigits(key, static_cast<unsigned>(day));
  return true;
}
