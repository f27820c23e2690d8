#include "web/web_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Sizes and dates go into every row of the pages: written digit by digit,
// with no formatting call and no string of their own.
void AppendNumber(std::string& out, int64_t value) {
  char digits[24];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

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

void AppendReadableSize(std::string& out, int64_t bytes) {
  if (bytes < 1024) {
    AppendNumber(out, bytes);
    out += " bytes";
    return;
  }
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1024.0;
  for (size_t unit = 0;; ++unit, value /= 1024.0) {
    // Rounded; what would round up to 1024 of a unit is one of the next.
    bool decimal = value < 9.95;
    double shown = decimal ? std::round(value * 10) : std::round(value);
    if (shown < (decimal ? 10240.0 : 1024.0) || unit + 1 == std::size(kUnits)) {
      auto whole = static_cast<int64_t>(shown);
      if (decimal) {
        AppendNumber(out, whole / 10);
        out += '.';
        out += static_cast<char>('0' + whole % 10);
      } else {
        AppendNumber(out, whole);
      }
      out += ' ';
      out += kUnits[unit];
      return;
    }
  }
}

std::string ReadableSize(int64_t bytes) {
  std::string text;
  AppendReadableSize(text, bytes);
  return text;
}

void AppendIsoDate(std::string& out, uint32_t stamp) {
  unsigned date = stamp >> 16;
  AppendNumber(out, 1980 + (date >> 9));  // 1980 to 2107: always four digits
  out += '-';
  AppendTwoDigits(out, (date >> 5) & 15);
  out += '-';
  AppendTwoDigits(out, date & 31);
}

std::string IsoDate(uint32_t stamp) {
  std::string text;
  AppendIsoDate(text, stamp);
  return text;
}

std::string IsoDateTime(uint32_t stamp) {
  unsigned date = stamp >> 16, time = stamp & 0xFFFF;
  return Format(static_cast<int>(1980 + (date >> 9)), static_cast<int>((date >> 5) & 15),
                static_cast<int>(date & 31), static_cast<int>(time >> 11),
                static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2));
}

std::string IsoDateTime(const ClockReading& now) {
  return Format(now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second);
}
